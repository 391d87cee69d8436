/*
 * Turns the text of a Gantt chart into a GanttDiagram in three stages. The first walks the body
 * line by line, stores settings and sections as it meets them, and keeps each task's start and end
 * as raw strings. The second turns the exclude and include lists into day numbers. The third
 * resolves tasks to times, following references to other tasks by recursion. Lists and task times
 * wait for the end of the body because a dateFormat line, an exclusion or the task named by an
 * "after" may stand further down. The first error ends the parse.
 */
#include "gantt_diagram.h"

#include "source_preamble.h"
#include "text_scan.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

namespace mermaid {

namespace {

// Works byte by byte through unsigned char, because std::tolower is undefined for the negative
// values a plain char can hold.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A task as written, resolved once every id is known (an "after" may name a later task).
struct RawTask {
    std::size_t line_at = 0; // offset of the task's data, for errors
    std::string start;       // empty: after the previous task
    std::string end;         // date, duration or "until id"
};

} // namespace

// An included day wins over any exclusion, so it is tested first. Both day sets hold whole days
// since 1970-01-01, so the time is cut to its day before the lookup: any hour of 1970-01-03 looks
// up 2.
bool GanttDiagram::excluded(GanttTime day) const {
    if (included_days.count(start_of_day(day) / kMillisPerDay) > 0)
        return false;
    int wd = weekday(day);
    // Weekday 0 is Sunday, so the weekend is Friday and Saturday (5, 6) or Saturday and Sunday (6,
    // 0).
    if (exclude_weekends && (weekend_from_friday ? wd == 5 || wd == 6 : wd == 0 || wd == 6))
        return true;
    return excluded_weekdays.count(wd) > 0 ||
           excluded_days.count(start_of_day(day) / kMillisPerDay) > 0;
}

// The line that holds offset is skipped and reading starts on the one after it. Error positions
// are counted from the start of body, not from offset.
std::variant<GanttDiagram, ParseError> parse_gantt(std::string_view body, std::size_t offset) {
    GanttDiagram diagram;
    auto fail = [&](std::size_t at, std::string what) {
        auto [line, column] = line_and_column(body, at);
        return ParseError{std::move(what), line, column};
    };
    // Finds the offset by pointer difference, so it needs a view into body; a copied string would
    // give a meaningless number.
    auto at_of = [&](std::string_view part) {
        return static_cast<std::size_t>(part.data() - body.data());
    };
    std::size_t end = body.find('\n', offset);
    if (end == std::string_view::npos)
        end = body.size();
    // Runs parallel to diagram.tasks: raw[i] holds the unresolved start and end of
    // diagram.tasks[i].
    std::vector<RawTask> raw;
    std::vector<std::pair<std::string_view, std::size_t>> exclude_lines, include_lines;
    bool inclusive_end = false;
    // pos rests on the newline that ended the previous line. A last line without a newline ends at
    // body.size(), which also ends the loop.
    for (std::size_t pos = end; pos < body.size();) {
        std::size_t start = pos + 1;
        end = body.find('\n', start);
        if (end == std::string_view::npos)
            end = body.size();
        pos = end;
        std::string_view line = trim(body.substr(start, end - start));
        if (line.empty() || line.starts_with("%%") || line.starts_with("#"))
            continue;
        std::size_t at = at_of(line);
        std::size_t space = line.find_first_of(" \t");
        std::string_view word = line.substr(0, space);
        std::string_view rest = space == std::string_view::npos ? "" : trim(line.substr(space));
        // Keywords are compared with the whole first word and before any colon is looked for. A
        // line "title x :3d" therefore sets the title, while "titles :3d" is a task.
        if (word == "title") {
            diagram.title = std::string(rest);
            continue;
        }
        if (word == "dateFormat") {
            if (rest.empty())
                return fail(at + line.size(), "unexpected end of line, expected a date format");
            diagram.date_format = std::string(rest);
            continue;
        }
        if (word == "axisFormat") {
            diagram.axis_format = std::string(rest);
            continue;
        }
        if (word == "tickInterval") {
            diagram.tick_interval = std::string(rest);
            continue;
        }
        // Only the text is kept here, since its dates can't be read until the final date format is
        // known.
        if (word == "excludes" || word == "includes") {
            (word == "excludes" ? exclude_lines : include_lines).push_back({rest, at_of(rest)});
            continue;
        }
        if (word == "weekend") {
            diagram.weekend_from_friday = lower(rest) == "friday";
            continue;
        }
        if (word == "inclusiveEndDates") {
            inclusive_end = true;
            continue;
        }
        // These are accepted and ignored so that charts using them still parse. The accessibility
        // words are matched by prefix because a colon may follow them directly, as in "accTitle:".
        if (word == "todayMarker" || word == "topAxis" || word == "displayMode" ||
            word == "weekday" || word == "click" || word.starts_with("accTitle") ||
            word.starts_with("accDescr"))
            continue;
        if (word == "section") {
            if (rest.empty())
                return fail(at + line.size(), "unexpected end of line, expected a section name");
            diagram.sections.emplace_back(rest);
            continue;
        }
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return fail(at, unexpected(word) +
                                ", expected a task such as \"Name :a1, 2024-01-01, 3d\"");
        GanttTask task;
        task.text = std::string(trim(line.substr(0, colon)));
        // Index of the latest section, or -1 for a task that comes before the first one.
        task.section = int(diagram.sections.size()) - 1;
        std::vector<std::string_view> parts;
        std::string_view data = line.substr(colon + 1);
        // Splits at commas and gives at least one part, which is empty when nothing follows the
        // colon.
        while (true) {
            std::size_t comma = data.find(',');
            parts.push_back(trim(data.substr(0, comma)));
            if (comma == std::string_view::npos)
                break;
            data.remove_prefix(comma + 1);
        }
        // Tags come first.
        std::size_t first = 0;
        // Only leading tags count: the first part that is no tag ends the loop, and a tag word
        // after it is read as a value.
        for (; first < parts.size(); ++first) {
            std::string_view p = parts[first];
            if (p == "done")
                task.done = true;
            else if (p == "active")
                task.active = true;
            else if (p == "crit")
                task.crit = true;
            else if (p == "milestone")
                task.milestone = true;
            else
                break;
        }
        // The remaining values are read from the back: end, then start, then id. "crit, a1,
        // 2024-01-01, 3d" leaves three values, "2024-01-01, 3d" has no id, and "3d" alone has no
        // start either.
        std::vector<std::string_view> values(parts.begin() + long(first), parts.end());
        RawTask r;
        r.line_at = at + colon + 1;
        if (values.empty() || values.back().empty())
            return fail(at + line.size(),
                        "unexpected end of line, expected an end date or a duration");
        if (values.size() > 3)
            return fail(at_of(values[3]), unexpected(values[3]) + ", expected the end of the task");
        if (values.size() == 3)
            task.id = std::string(values[0]);
        if (values.size() >= 2)
            r.start = std::string(values[values.size() - 2]);
        r.end = std::string(values.back());
        // Numbered by position, so a third task without an id becomes "task3" and can be named by
        // others like a written id.
        if (task.id.empty())
            task.id = "task" + std::to_string(diagram.tasks.size() + 1);
        // The cap also bounds how deep resolve can recurse, since each level is a different task.
        if (diagram.tasks.size() >= kMaxGanttTasks)
            return fail(at, "too many tasks (at most " + std::to_string(kMaxGanttTasks) + ")");
        diagram.tasks.push_back(std::move(task));
        raw.push_back(std::move(r));
    }

    // Excludes: "weekends", weekday names and dates in the chart's format.
    static const std::map<std::string, int> kWeekdays = {
        {"sunday", 0},   {"monday", 1}, {"tuesday", 2}, {"wednesday", 3},
        {"thursday", 4}, {"friday", 5}, {"saturday", 6}};
    // Comma and space both separate items, so "weekends, friday" yields an empty item between the
    // two, which is passed over.
    for (auto [text, at] : exclude_lines) {
        std::string_view list = text;
        while (!list.empty()) {
            std::size_t sep = list.find_first_of(", ");
            std::string_view item = trim(list.substr(0, sep));
            if (!item.empty()) {
                std::string name = lower(item);
                if (name == "weekends")
                    diagram.exclude_weekends = true;
                else if (auto it = kWeekdays.find(name); it != kWeekdays.end())
                    diagram.excluded_weekdays.insert(it->second);
                else if (auto date = parse_date(item, diagram.date_format))
                    diagram.excluded_days.insert(start_of_day(*date) / kMillisPerDay);
                else
                    return fail(at_of(item), unexpected(item) +
                                                 ", expected weekends, a weekday or a date in the "
                                                 "format " +
                                                 diagram.date_format);
            }
            if (sep == std::string_view::npos)
                break;
            list.remove_prefix(sep + 1);
        }
    }

    // Includes take dates only; the word "weekends" or a weekday name is an error here.
    for (auto [text, at] : include_lines) {
        std::string_view list = text;
        while (!list.empty()) {
            std::size_t sep = list.find_first_of(", ");
            std::string_view item = trim(list.substr(0, sep));
            if (!item.empty()) {
                auto date = parse_date(item, diagram.date_format);
                if (!date)
                    return fail(at_of(item), unexpected(item) + ", expected a date in the format " +
                                                 diagram.date_format);
                diagram.included_days.insert(start_of_day(*date) / kMillisPerDay);
            }
            if (sep == std::string_view::npos)
                break;
            list.remove_prefix(sep + 1);
        }
    }

    // Resolve starts and ends in passes, since "after" may name a task defined later.
    std::map<std::string, std::size_t> by_id;
    // emplace keeps the first entry, so when an id occurs twice, references go to the earlier
    // task.
    for (std::size_t i = 0; i < diagram.tasks.size(); ++i)
        by_id.emplace(diagram.tasks[i].id, i);
    std::vector<int> state(diagram.tasks.size(), 0); // 0 open, 1 resolving, 2 done
    std::optional<ParseError> error;
    auto date_error = [&](std::size_t i, const std::string& text) {
        return fail(raw[i].line_at, "invalid date " + quote_token(text) +
                                        ", expected a date in the format " + diagram.date_format);
    };
    // Fills in the start and end of task i after resolving the tasks it depends on. Returning
    // false means that error has been set, which the final loop relies on when it dereferences it.
    std::function<bool(std::size_t)> resolve = [&](std::size_t i) -> bool {
        if (state[i] == 2)
            return true;
        if (state[i] == 1) {
            error = fail(raw[i].line_at, "the task \"" + diagram.tasks[i].id.substr(0, 40) +
                                             "\" depends on itself through 'after'");
            return false;
        }
        // Must be set before any recursion: coming back to a task in this state is how a cycle is
        // noticed.
        state[i] = 1;
        GanttTask& task = diagram.tasks[i];
        const RawTask& r = raw[i];
        std::string_view start = trim(r.start);
        if (start.empty()) {
            if (i == 0) {
                error = fail(r.line_at, "the first task needs a start date");
                return false;
            }
            // The previous task may itself wait for a later one, so it is resolved before its end
            // is read.
            if (!resolve(i - 1))
                return false;
            task.start = diagram.tasks[i - 1].end;
        } else if (start.starts_with("after ")) {
            std::string_view ids = trim(start.substr(6));
            bool any = false;
            GanttTime latest = 0;
            while (!ids.empty()) {
                std::size_t sp = ids.find(' ');
                std::string id(trim(ids.substr(0, sp)));
                if (!id.empty()) {
                    auto it = by_id.find(id);
                    if (it == by_id.end()) {
                        error =
                            fail(r.line_at, "unknown task " + quote_token(id) + " after 'after'");
                        return false;
                    }
                    if (!resolve(it->second))
                        return false;
                    // The task starts when the last of the named tasks ends. The first end is
                    // taken as it is rather than compared with 0, because times before 1970 are
                    // negative.
                    latest = any ? std::max(latest, diagram.tasks[it->second].end)
                                 : diagram.tasks[it->second].end;
                    any = true;
                }
                if (sp == std::string_view::npos)
                    break;
                ids.remove_prefix(sp + 1);
            }
            if (!any) {
                error = fail(r.line_at, "expected a task id after 'after'");
                return false;
            }
            task.start = latest;
        } else if (auto date = parse_date(start, diagram.date_format)) {
            task.start = *date;
        } else {
            error = date_error(i, std::string(start));
            return false;
        }

        std::string_view finish = trim(r.end);
        if (finish.starts_with("until ")) {
            std::string id(trim(finish.substr(6)));
            auto it = by_id.find(id);
            if (it == by_id.end()) {
                error = fail(r.line_at, "unknown task " + quote_token(id) + " after 'until'");
                return false;
            }
            // Only the other task's start is needed, but it is resolved in full. A task "until b"
            // where b comes "after" that same task is therefore reported as a cycle.
            if (!resolve(it->second))
                return false;
            task.end = diagram.tasks[it->second].start;
        } else if (auto duration = parse_duration(finish)) {
            // Durations are tried before dates. "2024-01-10" is not mistaken for one, because
            // "-01-10" after the digits is no unit.
            task.end = add_duration(task.start, *duration);
            // Excluded days inside the task make it longer by as many days.
            if (diagram.has_excludes()) {
                // day walks through the task, last is the end pushed back by each excluded day,
                // and shown is the end to keep. With weekends excluded, 2d from Friday 2024-01-05
                // first ends on Sunday the 7th; Saturday and Sunday push it to Tuesday the 9th.
                GanttTime day = task.start, last = task.end, shown = task.end;
                bool skipped = false;
                // The guard is needed when every weekday is excluded: last then moves as fast as
                // day and the condition would stay true. The end without any extension is kept in
                // that case.
                for (int guard = 0; day <= last && guard < 100000; ++guard) {
                    // Taken over only when the day before was not excluded, so a task doesn't
                    // stretch over free days that merely follow it. 1d from that Friday ends on
                    // Saturday at 00:00, although last runs on to Monday.
                    if (!skipped)
                        shown = last;
                    skipped = diagram.excluded(day);
                    if (skipped)
                        last += kMillisPerDay;
                    day += kMillisPerDay;
                }
                task.end = shown;
            }
        } else if (auto date = parse_date(finish, diagram.date_format)) {
            // The date parses to the start of its day, so an inclusive end is one day later.
            task.end = *date + (inclusive_end ? kMillisPerDay : 0);
        } else {
            error =
                fail(raw[i].line_at, unexpected(finish) + ", expected an end date in the format " +
                                         diagram.date_format + " or a duration such as 3d");
            return false;
        }
        // An end before the start, as "until" an earlier task can give, becomes a task of zero
        // length.
        if (task.end < task.start)
            task.end = task.start;
        state[i] = 2;
        return true;
    };
    for (std::size_t i = 0; i < diagram.tasks.size(); ++i)
        if (!resolve(i))
            return *error;
    return diagram;
}

} // namespace mermaid
