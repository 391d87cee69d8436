#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mermaid {

// Gantt times are milliseconds since 1970-01-01 00:00 on a clock without time zones, so a chart
// is drawn the same everywhere and at any time.
using GanttTime = std::int64_t;

inline constexpr GanttTime kMillisPerDay = 86'400'000;

struct CivilTime {
    int year = 1970, month = 1, day = 1; // month 1..12
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

GanttTime to_time(const CivilTime& civil);
CivilTime to_civil(GanttTime time);
int weekday(GanttTime time); // 0 = Sunday
GanttTime add_months(GanttTime time, int months);
GanttTime start_of_day(GanttTime time);

// Reads `text` as written by a dateFormat such as "YYYY-MM-DD HH:mm" (the tokens YYYY YY MMMM
// MMM MM M DD D Do HH H hh h mm m ss s SSS A a X x, [literal]).
std::optional<GanttTime> parse_date(std::string_view text, std::string_view format);

// Writes a time with strftime-style directives as axisFormat uses them (%Y %y %m %d %e %H %I %M
// %S %L %p %b %B %a %A %j %%).
std::string format_time(GanttTime time, std::string_view format);

// A duration such as "3d", "1.5h", "2w", "45m", "1M". Months and years are calendar steps.
struct GanttDuration {
    double amount = 0;
    enum class Unit { Millisecond, Second, Minute, Hour, Day, Week, Month, Year } unit = Unit::Day;
};
std::optional<GanttDuration> parse_duration(std::string_view text);
GanttTime add_duration(GanttTime time, const GanttDuration& duration);

// Tick positions between `from` and `to` as a time axis picks them for about ten ticks (whole
// seconds, minutes, hours, days, Sunday weeks, months or years), or every `interval` when given
// ("1day", "2week", ...). At most `limit` ticks.
std::vector<GanttTime> axis_ticks(GanttTime from, GanttTime to,
                                  const std::optional<std::string>& interval,
                                  std::size_t limit = 200);

} // namespace mermaid
