/*
 * Places a parsed timeline on a grid of 200-unit columns and can print the result as text.
 * layout_timeline() first measures all section and period labels to fix the row heights, then sets
 * the periods and stacks their events downwards, then draws section bands over the columns they
 * cover, and finally the axis, title and bounds. A period's column comes from its position in the
 * list plus the empty sections before it, so periods must be listed in section order to sit under
 * their own band.
 */
#include "timeline_diagram.h"

#include "svg_writer.h"

#include <algorithm>
#include <sstream>

namespace mermaid {

namespace {

constexpr double kLeft = 200;       // x of the first column
constexpr double kTop = 50;         // y of the first row
constexpr double kColumn = 200;     // distance between period columns
constexpr double kNodeWidth = 190;  // a period's box
constexpr double kWrapWidth = 150;  // text width inside a box
constexpr double kRowGap = 50;      // between the section row and the period row
constexpr double kEventsDrop = 200; // from a period's top to its first event
constexpr double kEventGap = 10;
constexpr double kPadding = 50; // around the drawing
constexpr double kTitleSize = 33;

// Label height plus a fixed allowance: a label 20 high needs a box of 67.4.
double node_height(const LabelBlock& label) {
    return label.height + 47.4;
}
double event_height(const LabelBlock& label) {
    return label.height + 31.6;
}

} // namespace

TimelineLayout layout_timeline(const TimelineDiagram& diagram, double font_size) {
    TimelineLayout layout;
    const FontStyle font{font_size, false, false};
    // Wraps at kWrapWidth; the title is laid out separately, without that limit.
    auto label = [&](const std::string& text) {
        return layout_label(text, LabelSyntax::Markdown, font, kWrapWidth);
    };
    const bool has_sections = !diagram.sections.empty();

    // Every box of a row has the height of the row's tallest.
    double section_height = 0, period_height = 0;
    std::vector<LabelBlock> section_labels, period_labels;
    for (const std::string& s : diagram.sections) {
        section_labels.push_back(label(s));
        section_height = std::max(section_height, node_height(section_labels.back()));
    }
    for (const TimelinePeriod& p : diagram.periods) {
        period_labels.push_back(label(p.text));
        period_height = std::max(period_height, node_height(period_labels.back()));
    }
    // With a section row 67.4 high, periods start at 50 + 67.4 + 50 = 167.4; without sections they
    // take the first row at 50.
    const double period_top = has_sections ? kTop + section_height + kRowGap : kTop;

    // Colours: by section when there are sections, otherwise one per period.
    auto color_of = [&](std::size_t period) {
        const TimelinePeriod& p = diagram.periods[period];
        // Periods ahead of the first section have section -1 and share colour 0 with it.
        return has_sections ? std::max(p.section, 0) : int(period);
    };

    // A section without periods keeps an empty column, so later periods move right.
    std::vector<int> empty_before(diagram.sections.size() + 1, 0);
    // Makes empty_before[s] the number of empty sections ahead of section s. With A, an empty B
    // and C this gives 0, 0, 1, 1, so the second period, in C, lands in column 1 + 1 = 2, at x =
    // 600. The extra element keeps index 0 valid when there are no sections.
    for (std::size_t s = 0; s < diagram.sections.size(); ++s) {
        bool empty = std::none_of(diagram.periods.begin(), diagram.periods.end(),
                                  [&](const TimelinePeriod& p) { return p.section == int(s); });
        empty_before[s + 1] = empty_before[s] + (empty ? 1 : 0);
    }

    double events_bottom = period_top + period_height;
    for (std::size_t i = 0; i < diagram.periods.size(); ++i) {
        int section = diagram.periods[i].section;
        double x =
            kLeft +
            double(i + std::size_t(empty_before[std::size_t(std::max(section, 0))])) * kColumn;
        int color = color_of(i) % 12;
        layout.periods.push_back(
            {Rect{x, period_top, kNodeWidth, period_height}, period_labels[i], color});
        // The usual drop is 200, but a period row taller than 100 pushes the events further down:
        // a height of 130 gives 230.
        double y = period_top + std::max(kEventsDrop, period_height + kRowGap * 2);
        for (const std::string& e : diagram.periods[i].events) {
            LabelBlock block = label(e);
            // Taken before the block is moved into its box.
            double h = event_height(block);
            layout.events.push_back({Rect{x, y, kNodeWidth, h}, std::move(block), color});
            y += h + kEventGap;
        }
        // `y` is already past the last event by one gap. For a period without events it is still
        // where the first would go, so the dashed line reaches at least that far.
        events_bottom = std::max(events_bottom, y);
    }
    const double line_bottom = events_bottom + 47.5;
    // Needs its own loop because all lines end at the same depth, known only after every period's
    // events are stacked.
    for (const TimelineBox& p : layout.periods)
        layout.event_lines.push_back(
            {{p.box.center().x, p.box.bottom()}, {p.box.center().x, line_bottom}});

    // Sections span their periods; a section without periods keeps one column's width.
    double column = 0;
    for (std::size_t s = 0; s < diagram.sections.size(); ++s) {
        std::size_t count =
            std::count_if(diagram.periods.begin(), diagram.periods.end(),
                          [&](const TimelinePeriod& p) { return p.section == int(s); });
        // The last column gives up its 10-unit gap: three periods span 590, and none or one span
        // 190.
        double width = double(std::max<std::size_t>(count, 1)) * kColumn - (kColumn - kNodeWidth);
        layout.sections.push_back({Rect{kLeft + column * kColumn, kTop, width, section_height},
                                   section_labels[s], int(s % 12)});
        column += double(std::max<std::size_t>(count, 1));
    }
    // Periods before the first section start the columns; sections follow them.
    std::size_t leading = std::count_if(diagram.periods.begin(), diagram.periods.end(),
                                        [](const TimelinePeriod& p) { return p.section < 0; });
    // The bands were placed from column 0, so they shift right here by the number of leading
    // periods.
    for (TimelineBox& s : layout.sections)
        s.box.x += double(leading) * kColumn;

    // Empty sections add columns that have no period, so the period count alone can fall short.
    // The minimum of one column keeps the axis a sensible length for an empty diagram.
    double columns = std::max<double>(double(diagram.periods.size()), column + double(leading));
    double right = kLeft + std::max(columns, 1.0) * kColumn - (kColumn - kNodeWidth);
    layout.axis_start = {kLeft - 50, period_top + period_height + kRowGap};
    layout.axis_end = {right + 250, layout.axis_start.y};

    double top = kTop;
    if (diagram.title && !diagram.title->empty()) {
        layout.title =
            layout_label(*diagram.title, LabelSyntax::Markdown, FontStyle{kTitleSize, true, false});
        layout.title_baseline = Point{kLeft + 45, 20};
        // The baseline sits at y = 20, so the drawing's top rises to the title's ascent above
        // that. A missing or empty title leaves the top at kTop.
        top = 20 - layout.title.ascent;
    }
    double left = layout.axis_start.x;
    // A long title can run past the end of the axis, in which case it decides the width.
    double width =
        std::max(layout.axis_end.x,
                 layout.title_baseline ? layout.title_baseline->x + layout.title.width : 0) -
        left;
    layout.bounds = {left - kPadding, top - kPadding, width + 2 * kPadding,
                     line_bottom - top + 2 * kPadding};
    return layout;
}

std::string dump_timeline_layout(const TimelineDiagram& diagram, const TimelineLayout& layout) {
    std::ostringstream out;
    auto n = [](double v) { return SvgWriter::number(v); };
    auto box = [&](const char* kind, const std::string& text, const TimelineBox& b) {
        out << kind << " \"" << text << "\" " << n(b.box.x) << ',' << n(b.box.y) << ' '
            << n(b.box.width) << 'x' << n(b.box.height) << " color " << b.color << '\n';
    };
    out << "bounds " << n(layout.bounds.x) << ',' << n(layout.bounds.y) << ' '
        << n(layout.bounds.width) << 'x' << n(layout.bounds.height) << '\n';
    for (std::size_t i = 0; i < layout.sections.size(); ++i)
        box("section", diagram.sections[i], layout.sections[i]);
    // Events lie in one flat list in the order layout_timeline() stacked them, so a running index
    // pairs them with their texts. `layout` must therefore have been made from this same
    // `diagram`.
    std::size_t event = 0;
    for (std::size_t i = 0; i < layout.periods.size(); ++i) {
        box("period", diagram.periods[i].text, layout.periods[i]);
        for (const std::string& e : diagram.periods[i].events)
            box("  event", e, layout.events[event++]);
    }
    out << "axis " << n(layout.axis_start.x) << ',' << n(layout.axis_start.y) << " -> "
        << n(layout.axis_end.x) << ',' << n(layout.axis_end.y) << '\n';
    return out.str();
}

} // namespace mermaid
