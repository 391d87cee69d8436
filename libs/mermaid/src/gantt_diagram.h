#pragma once

#include "diagnostics.h"
#include "gantt_time.h"
#include "geometry.h"
#include "label_text.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mermaid {

struct Palette;

struct GanttTask {
    std::string text;
    std::string id;
    bool done = false, active = false, crit = false, milestone = false;
    int section = -1; // index into GanttDiagram::sections
    GanttTime start = 0;
    GanttTime end = 0; // after excluded days are added
};

struct GanttDiagram {
    std::optional<std::string> title;
    std::string date_format = "YYYY-MM-DD";
    std::string axis_format = "%Y-%m-%d";
    std::optional<std::string> tick_interval;
    bool exclude_weekends = false;
    std::set<int> excluded_weekdays;      // 0 = Sunday
    std::set<std::int64_t> excluded_days; // days since 1970-01-01
    std::set<std::int64_t> included_days; // working days even when excluded otherwise
    bool weekend_from_friday = false;     // "weekend friday": Friday and Saturday
    std::vector<std::string> sections;
    std::vector<GanttTask> tasks;

    bool excluded(GanttTime day) const;
    bool has_excludes() const {
        return exclude_weekends || !excluded_weekdays.empty() || !excluded_days.empty();
    }
};

inline constexpr std::size_t kMaxGanttTasks = 2000;

std::variant<GanttDiagram, ParseError> parse_gantt(std::string_view body, std::size_t offset);

struct PlacedGanttTask {
    Rect bar;          // a milestone's square before it is turned into a diamond
    Point text_anchor; // on the baseline
    enum class Anchor { Inside, Right, Left } placement = Anchor::Inside;
};

struct GanttLayout {
    double width = 0, height = 0;
    GanttTime from = 0, to = 0;
    std::vector<PlacedGanttTask> tasks;
    std::vector<std::pair<double, std::string>> ticks;        // x and label
    std::vector<Rect> excluded;                               // shaded day ranges
    std::vector<std::pair<Rect, int>> rows;                   // row backgrounds and their section
    std::vector<std::pair<Point, LabelBlock>> section_titles; // left-aligned at the point
    double grid_top = 0, grid_bottom = 0;
    Rect bounds;
};

GanttLayout layout_gantt(const GanttDiagram& diagram, double width);
std::string dump_gantt_layout(const GanttDiagram& diagram, const GanttLayout& layout);
std::string write_gantt_svg(const GanttDiagram& diagram, const GanttLayout& layout,
                            const Palette& palette);

} // namespace mermaid
