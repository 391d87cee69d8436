/*
 * Converts a Gantt chart's tasks into positions for drawing and can print the result as text. The
 * layout first finds the time range covered by the tasks, because bars, ticks and excluded-day
 * shading all pass through one mapping from time to x that depends on it. Vertically, each task
 * takes one row in list order. Placed tasks share their index with the diagram's tasks, and the
 * text dump relies on that to pair them.
 */
#include "gantt_diagram.h"

#include "svg_writer.h"
#include "text_measure.h"

#include <algorithm>
#include <sstream>

namespace mermaid {

namespace {

constexpr double kSidePadding = 75; // left and right of the time axis
constexpr double kTopPadding = 50;
constexpr double kGridStart = 35; // where tick lines start
constexpr double kBarHeight = 20;
constexpr double kRowHeight = 24; // bar and gap
constexpr double kFontSize = 11;
constexpr double kTextGap = 5; // between a bar and text beside it
constexpr double kMilestoneSize = 20;

} // namespace

GanttLayout layout_gantt(const GanttDiagram& diagram, double width) {
    GanttLayout layout;
    layout.width = width;
    const double rows = double(diagram.tasks.size());
    // Three tasks give 3 * 24 + 100 = 172, and the grid then ends at 122, just where the last row
    // does.
    layout.height = rows * kRowHeight + 2 * kTopPadding;
    layout.grid_top = kGridStart;
    layout.grid_bottom = layout.height - kTopPadding;
    if (!diagram.tasks.empty()) {
        // The range starts from the first task because the zero default would otherwise count as a
        // time of its own. Without tasks it stays 0 to 0.
        layout.from = diagram.tasks.front().start;
        layout.to = diagram.tasks.front().end;
        for (const GanttTask& t : diagram.tasks) {
            layout.from = std::min(layout.from, t.start);
            layout.to = std::max(layout.to, t.end);
        }
    }
    // A range of at least 1 avoids dividing by zero when all tasks share a single instant.
    const double span = double(std::max<GanttTime>(layout.to - layout.from, 1));
    const double axis = width - 2 * kSidePadding;
    // Maps the earliest start to 75 and the latest end to width - 75, so from and to must be final
    // before it is called.
    auto x_of = [&](GanttTime t) { return kSidePadding + double(t - layout.from) / span * axis; };

    const FontStyle font{kFontSize, false, false};
    for (std::size_t i = 0; i < diagram.tasks.size(); ++i) {
        const GanttTask& task = diagram.tasks[i];
        PlacedGanttTask placed;
        double y = double(i) * kRowHeight + kTopPadding;
        double x0 = x_of(task.start), x1 = x_of(task.end);
        if (task.milestone) {
            // A milestone has a fixed size, centred halfway between its start and end whatever its
            // duration.
            double mid = (x0 + x1) / 2;
            placed.bar = {mid - kMilestoneSize / 2, y, kMilestoneSize, kMilestoneSize};
        } else {
            placed.bar = {x0, y, x1 - x0, kBarHeight};
        }
        FontStyle style = font;
        // Milestone text is measured in italics, which changes its width and so may change its
        // placement.
        style.italic = task.milestone;
        double text = text_width(decode_entities(task.text), style);
        double baseline = y + kBarHeight / 2 + (kFontSize / 2 - 2);
        // Text wider than its bar goes to the right, or to the left if it would pass the chart's
        // edge. At width 800, text of 120 beside a bar ending at 650 reaches 775 and stays right,
        // but after a bar ending at 700 it would reach 825 and moves left.
        if (text > placed.bar.width) {
            if (placed.bar.right() + kTextGap + text > width) {
                placed.placement = PlacedGanttTask::Anchor::Left;
                placed.text_anchor = {placed.bar.x - kTextGap, baseline};
            } else {
                placed.placement = PlacedGanttTask::Anchor::Right;
                placed.text_anchor = {placed.bar.right() + kTextGap, baseline};
            }
        } else {
            placed.text_anchor = {placed.bar.center().x, baseline};
        }
        layout.tasks.push_back(placed);
        // The band starts 2 above the bar, splitting the 4 pixel gap evenly. A task without a
        // section, index -1, is given section 0.
        layout.rows.push_back(
            {Rect{0, y - 2, width - kSidePadding / 2, kRowHeight}, std::max(task.section, 0)});
    }

    for (GanttTime t : axis_ticks(layout.from, layout.to, diagram.tick_interval))
        layout.ticks.push_back({x_of(t), format_time(t, diagram.axis_format)});

    // Excluded days as runs of whole days.
    if (diagram.has_excludes() && layout.to > layout.from &&
        (layout.to - layout.from) / kMillisPerDay < 20000) {
        // The condition above keeps the range under 20000 days, which bounds this day-by-day loop.
        bool in_run = false;
        GanttTime run = 0;
        // The first day may begin before the range, and the last may end after it, so runs are
        // clamped when drawn. Including a day equal to the range's end closes a run still open
        // when the range stops at midnight.
        for (GanttTime day = start_of_day(layout.from); day <= layout.to; day += kMillisPerDay) {
            bool out = diagram.excluded(day);
            if (out && !in_run) {
                in_run = true;
                run = day;
            }
            if (in_run && (!out || day + kMillisPerDay > layout.to)) {
                // A working day ends the run at its own start, while an excluded last day ends it
                // at the following midnight. With Saturday and Sunday excluded, reaching Monday
                // yields one rectangle two days wide.
                GanttTime stop = out ? day + kMillisPerDay : day;
                double a = x_of(std::max(run, layout.from)), b = x_of(std::min(stop, layout.to));
                layout.excluded.push_back({a, kGridStart, b - a, layout.grid_bottom - kGridStart});
                in_run = false;
            }
        }
    }

    // Section titles at the middle of their rows, two pixels below their bands' middle as in
    // the reference.
    std::size_t row = 0;
    for (std::size_t s = 0; s < diagram.sections.size() || (s == 0 && row < diagram.tasks.size());
         ++s) {
        std::size_t count = 0;
        std::size_t first = row;
        // Rows are consumed in a single forward walk, so tasks must be ordered by section index.
        // Those without a section count towards section 0, as in the row bands.
        while (row < diagram.tasks.size() && std::max(diagram.tasks[row].section, 0) == int(s)) {
            ++row;
            ++count;
        }
        // A section without tasks gets no title. The index check also covers a diagram with no
        // sections, where the loop still runs once.
        if (s >= diagram.sections.size() || count == 0)
            continue;
        LabelBlock label = layout_label(diagram.sections[s], LabelSyntax::Plain, font);
        // With two rows before it and three of its own, a section's title sits at 50 + 3.5 * 24 =
        // 134.
        double middle = kTopPadding + (double(first) + double(count) / 2) * kRowHeight;
        layout.section_titles.push_back({Point{10, middle}, std::move(label)});
    }
    layout.bounds = {0, 0, width, layout.height};
    return layout;
}

// Writes one line per task, with times in a fixed format that does not depend on the diagram's
// axis format.
std::string dump_gantt_layout(const GanttDiagram& diagram, const GanttLayout& layout) {
    std::ostringstream out;
    auto n = [](double v) { return SvgWriter::number(v); };
    out << "size " << n(layout.width) << 'x' << n(layout.height) << " from "
        << format_time(layout.from, "%Y-%m-%d %H:%M") << " to "
        << format_time(layout.to, "%Y-%m-%d %H:%M") << '\n';
    for (std::size_t i = 0; i < layout.tasks.size(); ++i) {
        const GanttTask& t = diagram.tasks[i];
        const PlacedGanttTask& p = layout.tasks[i];
        out << "task " << t.id << " \"" << t.text << "\" " << format_time(t.start, "%Y-%m-%d %H:%M")
            << " .. " << format_time(t.end, "%Y-%m-%d %H:%M") << " bar " << n(p.bar.x) << ','
            << n(p.bar.y) << ' ' << n(p.bar.width) << 'x' << n(p.bar.height) << " text "
            << (p.placement == PlacedGanttTask::Anchor::Inside  ? "inside"
                : p.placement == PlacedGanttTask::Anchor::Right ? "right"
                                                                : "left")
            << (t.done ? " done" : "") << (t.active ? " active" : "") << (t.crit ? " crit" : "")
            << (t.milestone ? " milestone" : "") << '\n';
    }
    out << "ticks";
    for (const auto& [x, text] : layout.ticks)
        out << ' ' << text << '@' << n(x);
    out << "\nexcluded";
    for (const Rect& r : layout.excluded)
        out << ' ' << n(r.x) << '+' << n(r.width);
    out << '\n';
    // Section titles are listed by position alone, without their text.
    for (const auto& [at, label] : layout.section_titles)
        out << "section at " << n(at.x) << ',' << n(at.y) << '\n';
    return out.str();
}

} // namespace mermaid
