/*
 * Does the calendar arithmetic for Gantt charts on times counted in milliseconds from 1970-01-01,
 * with no time zone or daylight saving. Conversion between such a time and its calendar fields is
 * the base for the rest: parsing and formatting dates, adding durations and placing axis ticks.
 * Fixed units are added as plain milliseconds, while months and years go through the calendar
 * fields because their length varies. Divisions that can meet times before 1970 round down, so
 * negative times fall on the right day. The parsers report bad input with an empty optional.
 */
#include "gantt_time.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace mermaid {

namespace {

constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};
constexpr std::array<const char*, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};

// Days from 1970-01-01 to a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // January and February belong to the year that began the March before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and 719468 moves day 0 to 1970-01-01. For that date the era
    // is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of days_from_civil. Day 59 gives era 4, doe 135139, yoe 370 and doy 0, which is 1
// March 1970.
void civil_from_days(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    // Shifts a negative z first because integer division rounds towards zero, and the era must
    // round down.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// Rounds down where plain division rounds towards zero: -1 divided by a day is -1, not 0. That
// puts the last millisecond of 1969 on 31 December.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Takes digits greedily up to max_digits, so with "MMDD" the text "0105" splits into 01 and 05. On
// failure pos may already have moved, so callers have to give up and not try another reading.
bool read_number(std::string_view text, std::size_t& pos, std::size_t min_digits,
                 std::size_t max_digits, int& value) {
    std::size_t start = pos;
    while (pos < text.size() && pos - start < max_digits &&
           std::isdigit(static_cast<unsigned char>(text[pos])))
        ++pos;
    if (pos - start < min_digits)
        return false;
    std::from_chars(text.data() + start, text.data() + pos, value);
    return true;
}

// Compares without regard to case and moves pos past the name on a match. It needs pos <=
// text.size(), since the subtraction is unsigned and would wrap.
bool read_name(std::string_view text, std::size_t& pos, bool abbreviated, int& month) {
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        std::string_view name = kMonths[i];
        if (abbreviated)
            name = name.substr(0, 3);
        if (text.size() - pos >= name.size()) {
            bool same = true;
            for (std::size_t k = 0; k < name.size() && same; ++k)
                same = std::tolower(static_cast<unsigned char>(text[pos + k])) ==
                       std::tolower(static_cast<unsigned char>(name[k]));
            if (same) {
                pos += name.size();
                month = int(i) + 1;
                return true;
            }
        }
    }
    return false;
}

} // namespace

// Doesn't check its fields: a day beyond the month's end gives a time in the next month.
GanttTime to_time(const CivilTime& c) {
    return days_from_civil(c.year, unsigned(c.month), unsigned(c.day)) * kMillisPerDay +
           ((std::int64_t(c.hour) * 60 + c.minute) * 60 + c.second) * 1000 + c.millisecond;
}

CivilTime to_civil(GanttTime time) {
    CivilTime c;
    std::int64_t days = floor_div(time, kMillisPerDay);
    // Because days was rounded down, rest lies between 0 and one day even for times before 1970,
    // so the fields below can't be negative.
    std::int64_t rest = time - days * kMillisPerDay;
    civil_from_days(days, c.year, c.month, c.day);
    c.hour = int(rest / 3'600'000);
    c.minute = int(rest / 60'000 % 60);
    c.second = int(rest / 1000 % 60);
    c.millisecond = int(rest % 1000);
    return c;
}

int weekday(GanttTime time) {
    std::int64_t days = floor_div(time, kMillisPerDay);
    // Adding 11 is 4 for Thursday plus 7 to keep the sum positive: day 0 gives 4, and day -1 gives
    // 10 % 7 = 3, a Wednesday.
    return int(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
}

GanttTime start_of_day(GanttTime time) {
    return floor_div(time, kMillisPerDay) * kMillisPerDay;
}

// Keeps the time of day and cuts the day to the length of the target month: 31 January 2024 plus
// one month is 29 February. months may be negative.
GanttTime add_months(GanttTime time, int months) {
    CivilTime c = to_civil(time);
    // Months are counted from year 0 so that the carry into the year is one division. January 2024
    // plus one is 24289, which splits into 2024 and a remainder of 1, February.
    int index = c.year * 12 + (c.month - 1) + months;
    c.year = int(floor_div(index, 12));
    c.month = index - c.year * 12 + 1;
    static constexpr int kLength[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (c.year % 4 == 0 && c.year % 100 != 0) || c.year % 400 == 0;
    int last = c.month == 2 && !leap ? 28 : kLength[c.month - 1];
    c.day = std::min(c.day, last);
    return to_time(c);
}

// Walks through format and text together: each format token reads its field, and any other
// character must match exactly. Both have to be used up at the end, so trailing text makes the
// date invalid.
std::optional<GanttTime> parse_date(std::string_view text, std::string_view format) {
    CivilTime c;
    std::size_t pos = 0, f = 0;
    int hour12 = -1;
    bool pm = false;
    // Consumes t from the format when it comes next. The order of the tests below matters for that
    // reason: a longer token must be tried before its own prefix, or "YYYY" would be read as two
    // "YY" and "Do" as "D" and a literal "o".
    auto token = [&](std::string_view t) {
        if (format.substr(f).starts_with(t)) {
            f += t.size();
            return true;
        }
        return false;
    };
    while (f < format.size()) {
        int v = 0;
        // Text in brackets is matched literally, so it can contain letters that would otherwise be
        // tokens.
        if (format[f] == '[') {
            std::size_t close = format.find(']', f);
            if (close == std::string_view::npos)
                return std::nullopt;
            std::string_view literal = format.substr(f + 1, close - f - 1);
            if (text.substr(pos, literal.size()) != literal)
                return std::nullopt;
            pos += literal.size();
            f = close + 1;
        } else if (token("YYYY")) {
            if (!read_number(text, pos, 4, 4, c.year))
                return std::nullopt;
        } else if (token("YY")) {
            if (!read_number(text, pos, 2, 2, v))
                return std::nullopt;
            // Two-digit years run from 1969 to 2068: 68 gives 2068 and 69 gives 1969.
            c.year = v < 69 ? 2000 + v : 1900 + v;
        } else if (token("MMMM")) {
            if (!read_name(text, pos, false, c.month))
                return std::nullopt;
        } else if (token("MMM")) {
            if (!read_name(text, pos, true, c.month))
                return std::nullopt;
        } else if (token("MM") || token("M")) {
            if (!read_number(text, pos, 1, 2, c.month))
                return std::nullopt;
        } else if (token("Do")) {
            if (!read_number(text, pos, 1, 2, c.day))
                return std::nullopt;
            if (text.size() - pos >= 2)
                pos += 2; // st, nd, rd, th
        } else if (token("DD") || token("D")) {
            if (!read_number(text, pos, 1, 2, c.day))
                return std::nullopt;
        } else if (token("HH") || token("H")) {
            if (!read_number(text, pos, 1, 2, c.hour))
                return std::nullopt;
        } else if (token("hh") || token("h")) {
            if (!read_number(text, pos, 1, 2, hour12))
                return std::nullopt;
        } else if (token("mm") || token("m")) {
            if (!read_number(text, pos, 1, 2, c.minute))
                return std::nullopt;
        } else if (token("ss") || token("s")) {
            if (!read_number(text, pos, 1, 2, c.second))
                return std::nullopt;
        } else if (token("SSS") || token("SS") || token("S")) {
            if (!read_number(text, pos, 1, 3, c.millisecond))
                return std::nullopt;
        } else if (token("A") || token("a")) {
            std::string_view marker = text.substr(pos, 2);
            if (marker.size() < 2)
                return std::nullopt;
            char first = char(std::tolower(static_cast<unsigned char>(marker[0])));
            if ((first != 'a' && first != 'p') ||
                std::tolower(static_cast<unsigned char>(marker[1])) != 'm')
                return std::nullopt;
            // Only noted here, since the hour may come later in the format; the two are joined
            // after the loop.
            pm = first == 'p';
            pos += 2;
        } else if (token("X") || token("x")) {
            // token has already moved f past the letter, so the one that matched is at f - 1.
            bool seconds = format[f - 1] == 'X';
            std::size_t start = pos;
            if (pos < text.size() && text[pos] == '-')
                ++pos;
            while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
                ++pos;
            std::int64_t value = 0;
            auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + pos, value);
            // A timestamp must be the last thing in both text and format, because it is returned
            // at once without the field checks below.
            if (ec != std::errc() || pos != text.size() || f != format.size())
                return std::nullopt;
            // Both limits are the same moment, 10^14 ms, and keep the multiplication by 1000 far
            // from overflow.
            if (std::llabs(value) > (seconds ? 100'000'000'000LL : 100'000'000'000'000LL))
                return std::nullopt;
            return seconds ? value * 1000 : value;
        } else {
            if (pos >= text.size() || text[pos] != format[f])
                return std::nullopt;
            ++pos;
            ++f;
        }
    }
    if (pos != text.size())
        return std::nullopt;
    // The remainder turns 12 into 0, so 12 AM is hour 0 and 12 PM is hour 12. A 12-hour field
    // replaces any 24-hour one read before.
    if (hour12 >= 0)
        c.hour = hour12 % 12 + (pm ? 12 : 0);
    // Hours, minutes and seconds need no lower bound, as read_number accepts no sign.
    if (c.year < 1 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31 ||
        c.hour > 23 || c.minute > 59 || c.second > 59)
        return std::nullopt;
    GanttTime time = to_time(c);
    if (to_civil(time).day != c.day) // 31 April and the like
        return std::nullopt;
    return time;
}

// Replaces % directives with fields of the time and copies other characters. An unknown directive
// is written out unchanged, as is a single % at the end.
std::string format_time(GanttTime time, std::string_view format) {
    CivilTime c = to_civil(time);
    std::string out;
    char buffer[16];
    auto two = [&](int v) {
        std::snprintf(buffer, sizeof buffer, "%02d", v);
        out += buffer;
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        char directive = format[++i];
        // d3 allows a padding modifier: %-d, %_d, %0d.
        bool pad = true;
        if ((directive == '-' || directive == '_' || directive == '0') && i + 1 < format.size()) {
            // Both "-" and "_" turn padding off, so the 5th is "5" with %-d and "05" with %d. Only
            // directives that go through padded heed this.
            pad = directive == '0';
            directive = format[++i];
        }
        auto padded = [&](int v) {
            if (pad)
                two(v);
            else
                out += std::to_string(v);
        };
        switch (directive) {
        case 'Y':
            out += std::to_string(c.year);
            break;
        case 'y':
            two(c.year % 100);
            break;
        case 'm':
            padded(c.month);
            break;
        case 'd':
            padded(c.day);
            break;
        case 'e':
            std::snprintf(buffer, sizeof buffer, "%2d", c.day);
            out += buffer;
            break;
        case 'H':
            padded(c.hour);
            break;
        case 'I':
            // Hours 0 and 12 both show as 12.
            padded(c.hour % 12 == 0 ? 12 : c.hour % 12);
            break;
        case 'M':
            padded(c.minute);
            break;
        case 'S':
            padded(c.second);
            break;
        case 'L':
            std::snprintf(buffer, sizeof buffer, "%03d", c.millisecond);
            out += buffer;
            break;
        case 'p':
            out += c.hour < 12 ? "AM" : "PM";
            break;
        case 'b':
            out += std::string_view(kMonths[std::size_t(c.month - 1)]).substr(0, 3);
            break;
        case 'B':
            out += kMonths[std::size_t(c.month - 1)];
            break;
        case 'a':
            out += std::string_view(kDays[std::size_t(weekday(time))]).substr(0, 3);
            break;
        case 'A':
            out += kDays[std::size_t(weekday(time))];
            break;
        case 'j': {
            CivilTime first{c.year, 1, 1};
            // Counts whole days since 1 January, plus one: 1 March 2024 is 31 + 29 + 1 = 61.
            int day = int((start_of_day(time) - to_time(first)) / kMillisPerDay) + 1;
            std::snprintf(buffer, sizeof buffer, "%03d", day);
            out += buffer;
            break;
        }
        case 'U': {
            CivilTime first{c.year, 1, 1};
            GanttTime jan1 = to_time(first);
            int day = int((start_of_day(time) - jan1) / kMillisPerDay);
            two((day + weekday(jan1)) / 7);
            break;
        }
        case '%':
            out += '%';
            break;
        default:
            out += '%';
            out += directive;
        }
    }
    return out;
}

// Reads an amount and a unit, such as "3d", "1.5 h" or "2w". The unit must match exactly, so "3
// days" is no duration, and a sign is refused because the text has to start with a digit or a
// point.
std::optional<GanttDuration> parse_duration(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
        ++end;
    if (end == 0)
        return std::nullopt;
    GanttDuration d;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + end, d.amount);
    // The pointer test refuses amounts such as "1.2.3", where reading stops early. The upper limit
    // keeps the later conversion to int and the products in add_duration in range.
    if (ec != std::errc() || ptr != text.data() + end || !std::isfinite(d.amount) || d.amount > 1e6)
        return std::nullopt;
    std::string_view unit = text.substr(end);
    while (!unit.empty() && unit.front() == ' ')
        unit.remove_prefix(1);
    using U = GanttDuration::Unit;
    // Case matters: "m" is minutes and "M" is months.
    if (unit == "ms")
        d.unit = U::Millisecond;
    else if (unit == "s")
        d.unit = U::Second;
    else if (unit == "m")
        d.unit = U::Minute;
    else if (unit == "h")
        d.unit = U::Hour;
    else if (unit == "d")
        d.unit = U::Day;
    else if (unit == "w")
        d.unit = U::Week;
    else if (unit == "M")
        d.unit = U::Month;
    else if (unit == "y")
        d.unit = U::Year;
    else
        return std::nullopt;
    return d;
}

// Units up to a week have a fixed length, so fractions work: 1.5d adds 36 hours. Months and years
// use the calendar instead and return early.
GanttTime add_duration(GanttTime time, const GanttDuration& d) {
    using U = GanttDuration::Unit;
    double ms = 0;
    switch (d.unit) {
    case U::Millisecond:
        ms = 1;
        break;
    case U::Second:
        ms = 1000;
        break;
    case U::Minute:
        ms = 60'000;
        break;
    case U::Hour:
        ms = 3'600'000;
        break;
    case U::Day:
        ms = double(kMillisPerDay);
        break;
    case U::Week:
        ms = 7.0 * double(kMillisPerDay);
        break;
    case U::Month:
        // Only whole months are added: 1.5M moves the time by one month.
        return add_months(time, int(d.amount));
    case U::Year:
        return add_months(time, int(d.amount) * 12);
    }
    return time + static_cast<GanttTime>(std::llround(d.amount * ms));
}

namespace {

enum class Step { Second, Minute, Hour, Day, Week, Month, Year };

struct Interval {
    Step step;
    int every;
    // Used only to compare intervals when one is picked automatically. The ticks are stepped by
    // step and every, so 30 days for a month is close enough.
    double approx_ms;
};

// Rounds t down to a point where a tick may stand. Apart from seconds, counting starts again in
// the next larger unit, so 15-minute ticks fall on 0, 15, 30 and 45 of each hour.
GanttTime floor_to(GanttTime t, Step step, int every) {
    CivilTime c = to_civil(t);
    switch (step) {
    case Step::Second:
        return floor_div(t, 1000LL * every) * 1000LL * every;
    case Step::Minute:
        return to_time({c.year, c.month, c.day, c.hour, c.minute - c.minute % every, 0, 0});
    case Step::Hour:
        return to_time({c.year, c.month, c.day, c.hour - c.hour % every, 0, 0, 0});
    case Step::Day:
        // Counted from the first of each month, so the ticks restart every month.
        return to_time({c.year, c.month, c.day - (c.day - 1) % every, 0, 0, 0, 0});
    case Step::Week: {
        GanttTime day = start_of_day(t);
        // Goes back to Sunday, as weekday is 0 there. every plays no part, so steps of several
        // weeks count from the Sunday at or before the start.
        return day - weekday(day) * kMillisPerDay;
    }
    case Step::Month:
        // Quarters start in January, April, July and October: with every = 3, May gives 5 - 4 % 3
        // = 4.
        return to_time({c.year, c.month - (c.month - 1) % every, 1, 0, 0, 0, 0});
    case Step::Year:
        return to_time({c.year - c.year % every, 1, 1, 0, 0, 0, 0});
    }
    return t;
}

// Expects a time that already stands on a tick, as floor_to or an earlier call returns it, and
// gives the following one.
GanttTime next(GanttTime t, Step step, int every) {
    switch (step) {
    case Step::Second:
        return t + 1000LL * every;
    case Step::Minute:
        return t + 60'000LL * every;
    case Step::Hour:
        return t + 3'600'000LL * every;
    case Step::Day: {
        GanttTime n = t + kMillisPerDay * every;
        // A step that runs into the next month starts again at its first day.
        CivilTime a = to_civil(t), b = to_civil(n);
        // With steps of two days, 31 January would lead to 2 February; it goes to the 1st instead,
        // in line with floor_to.
        if (a.month != b.month && b.day != 1)
            return to_time({b.year, b.month, 1, 0, 0, 0, 0});
        return n;
    }
    case Step::Week:
        return t + 7 * kMillisPerDay * every;
    case Step::Month:
        return add_months(t, every);
    case Step::Year:
        return add_months(t, 12 * every);
    }
    return t + 1;
}

// Reads intervals such as "1day" or "2week", with the unit directly after the number. An empty
// result makes axis_ticks choose an interval itself.
std::optional<Interval> named_interval(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    int every = 0;
    // A missing or overflowing number leaves every at 0, which the range check refuses.
    std::from_chars(text.data(), text.data() + end, every);
    if (every < 1 || every > 1000)
        return std::nullopt;
    std::string_view unit = text.substr(end);
    if (unit == "second")
        return Interval{Step::Second, every, 1000.0 * every};
    if (unit == "minute")
        return Interval{Step::Minute, every, 60'000.0 * every};
    if (unit == "hour")
        return Interval{Step::Hour, every, 3'600'000.0 * every};
    if (unit == "day")
        return Interval{Step::Day, every, 86'400'000.0 * every};
    if (unit == "week")
        return Interval{Step::Week, every, 7 * 86'400'000.0 * every};
    if (unit == "month")
        return Interval{Step::Month, every, 30 * 86'400'000.0 * every};
    return std::nullopt;
}

} // namespace

// Returns rising tick times within from and to, both included, and none when the range is empty.
// With limit reached the list just stops, so a small named interval on a long chart covers only
// its beginning.
std::vector<GanttTime> axis_ticks(GanttTime from, GanttTime to,
                                  const std::optional<std::string>& interval, std::size_t limit) {
    std::vector<GanttTime> ticks;
    if (to <= from)
        return ticks;
    std::optional<Interval> chosen = interval ? named_interval(*interval) : std::nullopt;
    if (!chosen) {
        static constexpr double kS = 1000, kM = 60 * kS, kH = 60 * kM, kD = 24 * kH;
        static const Interval kIntervals[] = {
            {Step::Second, 1, kS},       {Step::Second, 5, 5 * kS},   {Step::Second, 15, 15 * kS},
            {Step::Second, 30, 30 * kS}, {Step::Minute, 1, kM},       {Step::Minute, 5, 5 * kM},
            {Step::Minute, 15, 15 * kM}, {Step::Minute, 30, 30 * kM}, {Step::Hour, 1, kH},
            {Step::Hour, 3, 3 * kH},     {Step::Hour, 6, 6 * kH},     {Step::Hour, 12, 12 * kH},
            {Step::Day, 1, kD},          {Step::Day, 2, 2 * kD},      {Step::Week, 1, 7 * kD},
            {Step::Month, 1, 30 * kD},   {Step::Month, 3, 90 * kD},   {Step::Year, 1, 365 * kD}};
        // Aims at about ten ticks.
        const double target = double(to - from) / 10;
        std::size_t i = 0;
        // Stops at the first interval longer than the target, so entry i - 1, if there is one, is
        // not longer than it. This needs the table sorted by length.
        while (i < std::size(kIntervals) && kIntervals[i].approx_ms <= target)
            ++i;
        if (i == std::size(kIntervals)) {
            // Years in steps of 1, 2 or 5 times a power of ten.
            double years = target / (365 * kD);
            double power = std::pow(10, std::floor(std::log10(years)));
            double error = years / power;
            // The limits are the square roots of 50, 10 and 2, the points halfway by ratio between
            // 1, 2, 5 and 10. A target of 30 years has power 10 and error 3, which gives steps of
            // 20 years.
            int every = int(power * (error >= 7.07   ? 10
                                     : error >= 3.16 ? 5
                                     : error >= 1.41 ? 2
                                                     : 1));
            chosen = Interval{Step::Year, std::max(every, 1), every * 365 * kD};
        } else if (i == 0) {
            chosen = kIntervals[0];
        } else {
            // Takes the neighbour that is closer by ratio. For 30 days the target is 3 days: 3 / 2
            // = 1.5 is less than 7 / 3 = 2.33, so ticks come every 2 days rather than weekly.
            chosen = target / kIntervals[i - 1].approx_ms < kIntervals[i].approx_ms / target
                         ? kIntervals[i - 1]
                         : kIntervals[i];
        }
    }
    GanttTime t = floor_to(from, chosen->step, chosen->every);
    // Rounding down can land before the range, and such a tick would lie outside the chart.
    if (t < from)
        t = next(t, chosen->step, chosen->every);
    while (t <= to && ticks.size() < limit) {
        ticks.push_back(t);
        GanttTime n = next(t, chosen->step, chosen->every);
        // Leaves the loop if a step makes no progress, which would otherwise fill the list with
        // repeated times.
        if (n <= t)
            break;
        t = n;
    }
    return ticks;
}

} // namespace mermaid
