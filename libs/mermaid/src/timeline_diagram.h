#pragma once

#include "diagnostics.h"
#include "geometry.h"
#include "label_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mermaid {

struct Palette;

struct TimelinePeriod {
    std::string text;
    std::vector<std::string> events;
    int section = -1; // index into TimelineDiagram::sections, -1 before any section
};

struct TimelineDiagram {
    std::optional<std::string> title;
    std::vector<std::string> sections;
    std::vector<TimelinePeriod> periods;
};

inline constexpr std::size_t kMaxTimelineItems = 2000; // periods and events together

std::variant<TimelineDiagram, ParseError> parse_timeline(std::string_view body, std::size_t offset);

// A box with rounded top corners and a coloured line along its foot.
struct TimelineBox {
    Rect box;
    LabelBlock label;
    int color = 0; // index into the palette's colour scale
};

struct TimelineLayout {
    std::vector<TimelineBox> sections;
    std::vector<TimelineBox> periods;
    std::vector<TimelineBox> events;
    std::vector<std::pair<Point, Point>> event_lines; // dashed, from each period downwards
    Point axis_start, axis_end;
    std::optional<Point> title_baseline; // start of the title's baseline
    LabelBlock title;
    Rect bounds;
};

TimelineLayout layout_timeline(const TimelineDiagram& diagram, double font_size);
std::string dump_timeline_layout(const TimelineDiagram& diagram, const TimelineLayout& layout);
std::string write_timeline_svg(const TimelineLayout& layout, const Palette& palette);

} // namespace mermaid
