#pragma once

#include "diagnostics.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mermaid {

// An axis is either a list of categories or a numeric range; with neither, the range comes from
// the data.
struct XyAxis {
    std::string title;
    std::vector<std::string> categories;
    std::optional<double> min, max;

    bool is_band() const { return !categories.empty(); }
};

enum class XySeriesKind { Bar, Line };

struct XySeries {
    XySeriesKind kind = XySeriesKind::Bar;
    std::string name;
    std::vector<double> values;
};

struct XyChart {
    std::string title;
    bool horizontal = false;
    XyAxis x, y;
    std::vector<XySeries> series;
};

inline constexpr std::size_t kMaxXyValues = 10000;

// Parses "xychart-beta [horizontal|vertical]" and its statements: title, x-axis, y-axis, bar,
// line.
std::variant<XyChart, ParseError> parse_xychart(std::string_view body, std::size_t offset);

} // namespace mermaid
