/*
 * Computes where everything in a journey diagram goes, and can write those positions out as text.
 * The actors' legend is measured first, because its width decides where the first task starts.
 * Tasks are then set out in equal steps from left to right, and section boxes are derived from the
 * placed tasks. The axis and the overall bounds come last, as they depend on the number of tasks,
 * the title and the length of the legend.
 */
#include "journey_diagram.h"

#include "svg_writer.h"
#include "text_measure.h"

#include <algorithm>
#include <sstream>

namespace mermaid {

namespace {

constexpr double kLeftMargin = 150;
constexpr double kTaskWidth = 150;
// Distance between the left edges of neighbouring tasks, so with a box width of 150 the gap is 50.
constexpr double kTaskStep = 200;
constexpr double kBoxHeight = 50;
constexpr double kSectionTop = 50;
constexpr double kTaskTop = 110;
constexpr double kLineBottom = 450;
constexpr double kHappiest = 300; // y of a face with score 5
constexpr double kScoreStep = 30;
constexpr double kTextSize = 16; // the page font, as the reference shows its labels
constexpr double kLegendSize = 16;

} // namespace

JourneyLayout layout_journey(const JourneyDiagram& diagram) {
    JourneyLayout layout;
    const FontStyle task_font{kTextSize, false, false};

    // The legend of actors on the left; long names push the tasks to the right.
    double widest = 0;
    for (std::size_t i = 0; i < diagram.actors.size(); ++i) {
        double y = 60 + 20 * double(i);
        layout.legend_dots.push_back({20, y});
        layout.legend_text.push_back({50, y + 7});
        widest = std::max(widest, text_width(decode_entities(diagram.actors[i]),
                                             FontStyle{kLegendSize, false, false}));
    }
    // Names up to 70 wide leave the margin at 150. One 100 wide moves the tasks to 180.
    const double left = std::max(kLeftMargin, 50 + widest + 30);

    for (std::size_t i = 0; i < diagram.tasks.size(); ++i) {
        const JourneyTask& task = diagram.tasks[i];
        PlacedJourneyTask placed;
        double x = left + double(i) * kTaskStep;
        // A task that precedes any section has index -1 and takes colour 0. Section 9 wraps to
        // colour 1.
        int fill = std::max(task.section, 0) % 8;
        placed.box = {Rect{x, kTaskTop, kTaskWidth, kBoxHeight},
                      layout_label(task.text, LabelSyntax::Plain, task_font, kTaskWidth - 10),
                      fill};
        placed.line_top = kTaskTop;
        placed.line_bottom = kLineBottom;
        // A lower score puts the face further down: 5 gives 300, 3 gives 360 and 1 gives 420,
        // still above the line's end.
        placed.face = {x + kTaskWidth / 2, kHappiest + (5 - task.score) * kScoreStep};
        for (std::size_t a = 0; a < task.actors.size(); ++a)
            placed.actor_dots.push_back({x + 14 + 10 * double(a), kTaskTop});
        layout.tasks.push_back(std::move(placed));
    }
    // A section spans its tasks.
    for (std::size_t s = 0; s < diagram.sections.size(); ++s) {
        // The pointer into layout.tasks stays valid because that vector is complete by now.
        const PlacedJourneyTask* first = nullptr;
        std::size_t count = 0;
        for (std::size_t i = 0; i < diagram.tasks.size(); ++i)
            if (diagram.tasks[i].section == int(s)) {
                first = first ? first : &layout.tasks[i];
                ++count;
            }
        // A section without tasks gets no box, so layout.sections can be shorter than
        // diagram.sections.
        if (!first)
            continue;
        // Takes away the gap after the last task: three tasks give 600 - 50 = 550. This relies on
        // a section's tasks being adjacent, which holds for the parser's output since its section
        // index never goes down.
        double width = double(count) * kTaskStep - (kTaskStep - kTaskWidth);
        layout.sections.push_back(
            {Rect{first->box.box.x, kSectionTop, width, kBoxHeight},
             layout_label(diagram.sections[s], LabelSyntax::Plain, task_font, width - 10),
             int(s % 8)});
    }
    // Counts at least one task, so an empty diagram still has an axis of some length.
    double right = left + double(std::max<std::size_t>(diagram.tasks.size(), 1)) * kTaskStep -
                   (kTaskStep - kTaskWidth);
    layout.axis_start = {left, 200};
    layout.axis_end = {right + 46, 200};
    if (diagram.title && !diagram.title->empty())
        layout.title_baseline = Point{left, 25};
    double width = right + 200;
    if (layout.title_baseline)
        width = std::max(width, left + text_width(*diagram.title, FontStyle{33, true, false}) + 50);
    // The legend sets the height from 22 actors on, when 80 + 440 exceeds 515.
    double bottom = std::max(kLineBottom + 65, 60 + 20 * double(diagram.actors.size()) + 20);
    // The top lies at -25, so 25 is added to the height to keep the lower edge at bottom.
    layout.bounds = {0, -25, width, bottom + 25};
    return layout;
}

// Expects the diagram the layout was made from, since actors and tasks are matched by index.
std::string dump_journey_layout(const JourneyDiagram& diagram, const JourneyLayout& layout) {
    std::ostringstream out;
    auto n = [](double v) { return SvgWriter::number(v); };
    out << "bounds " << n(layout.bounds.x) << ',' << n(layout.bounds.y) << ' '
        << n(layout.bounds.width) << 'x' << n(layout.bounds.height) << '\n';
    for (std::size_t i = 0; i < diagram.actors.size(); ++i)
        out << "actor \"" << diagram.actors[i] << "\" dot " << n(layout.legend_dots[i].x) << ','
            << n(layout.legend_dots[i].y) << '\n';
    // Sections are written without names, as their index here need not match the diagram's.
    for (const JourneyBox& s : layout.sections)
        out << "section " << n(s.box.x) << ',' << n(s.box.y) << ' ' << n(s.box.width) << 'x'
            << n(s.box.height) << " fill " << s.fill << '\n';
    for (std::size_t i = 0; i < layout.tasks.size(); ++i) {
        const PlacedJourneyTask& t = layout.tasks[i];
        out << "task \"" << diagram.tasks[i].text << "\" " << n(t.box.box.x) << ','
            << n(t.box.box.y) << ' ' << n(t.box.box.width) << 'x' << n(t.box.box.height) << " face "
            << n(t.face.x) << ',' << n(t.face.y) << " actors " << t.actor_dots.size() << '\n';
    }
    out << "axis " << n(layout.axis_start.x) << ',' << n(layout.axis_start.y) << " -> "
        << n(layout.axis_end.x) << '\n';
    return out.str();
}

} // namespace mermaid
