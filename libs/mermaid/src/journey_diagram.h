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

struct JourneyTask {
    std::string text;
    int score = 3;                   // 1 (unhappy) to 5 (happy)
    std::vector<std::size_t> actors; // indices into JourneyDiagram::actors
    int section = -1;                // index into JourneyDiagram::sections
};

struct JourneyDiagram {
    std::optional<std::string> title;
    std::vector<std::string> sections;
    std::vector<JourneyTask> tasks;
    std::vector<std::string> actors; // in name order, which sets their colours
};

inline constexpr std::size_t kMaxJourneyTasks = 1000;
inline constexpr std::size_t kMaxJourneyActors = 100;

std::variant<JourneyDiagram, ParseError> parse_journey(std::string_view body, std::size_t offset);

struct JourneyBox {
    Rect box;
    LabelBlock label;
    int fill = 0; // the section's colour, 0..7
};

struct PlacedJourneyTask {
    JourneyBox box;
    Point face; // centre of the face, by score
    double line_top = 0, line_bottom = 0;
    std::vector<Point> actor_dots; // along the box's top edge
};

struct JourneyLayout {
    std::vector<JourneyBox> sections;
    std::vector<PlacedJourneyTask> tasks;
    std::vector<Point> legend_dots; // one per actor
    std::vector<Point> legend_text; // start of each name's baseline
    Point axis_start, axis_end;
    std::optional<Point> title_baseline;
    Rect bounds;
};

JourneyLayout layout_journey(const JourneyDiagram& diagram);
std::string dump_journey_layout(const JourneyDiagram& diagram, const JourneyLayout& layout);
std::string write_journey_svg(const JourneyDiagram& diagram, const JourneyLayout& layout,
                              const Palette& palette);

} // namespace mermaid
