/*
 * Reads the text of a journey diagram line by line into titles, sections, tasks and actors. A line
 * that is not blank, a comment or a known keyword must be a task, and the first mistake ends the
 * parse with its line and column. Tasks are first collected with their actors' names. Once every
 * name is known, the names are sorted and each task's are replaced by indices.
 */
#include "journey_diagram.h"

#include "source_preamble.h"
#include "text_scan.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

namespace mermaid {

namespace {

// Matches the whole word: "title Day" counts, but "titles: 3" does not and is read as a task. The
// size is compared first so that the character after the word exists when it is read.
bool starts_with_word(std::string_view line, std::string_view word) {
    return line.starts_with(word) && (line.size() == word.size() ||
                                      std::isspace(static_cast<unsigned char>(line[word.size()])));
}

// Keeps names beside the task because an actor's index is not settled until the last line has been
// read.
struct RawTask {
    JourneyTask task;
    std::vector<std::string> actor_names;
};

} // namespace

// The offset must point at the diagram's keyword, whose 7 characters are skipped to reach the rest
// of the header line.
std::variant<JourneyDiagram, ParseError> parse_journey(std::string_view body, std::size_t offset) {
    JourneyDiagram diagram;
    auto fail = [&](std::size_t at, std::string what) {
        auto [line, column] = line_and_column(body, at);
        return ParseError{std::move(what), line, column};
    };
    std::size_t end = body.find('\n', offset);
    if (end == std::string_view::npos)
        end = body.size();
    std::string_view header = trim(body.substr(offset + 7, end - offset - 7));
    if (!header.empty() && !header.starts_with("%%"))
        return fail(offset + 8, unexpected(header) + ", expected a new line");
    std::vector<RawTask> raw;
    std::set<std::string> names;
    // Here pos is the line break that ended the previous line, so the next line starts one further
    // on.
    for (std::size_t pos = end; pos < body.size();) {
        std::size_t start = pos + 1;
        end = body.find('\n', start);
        if (end == std::string_view::npos)
            end = body.size();
        // Set before any continue below, so that skipped lines also move the loop forward.
        pos = end;
        std::string_view line = trim(body.substr(start, end - start));
        if (line.empty() || line.starts_with("%%"))
            continue;
        // The line is a view into body, so subtracting the pointers gives its position for error
        // messages.
        std::size_t at = static_cast<std::size_t>(line.data() - body.data());
        if (starts_with_word(line, "title")) {
            // A later title replaces an earlier one.
            diagram.title = std::string(trim(line.substr(5)));
            continue;
        }
        if (line.starts_with("accTitle") || line.starts_with("accDescr"))
            continue;
        if (starts_with_word(line, "section")) {
            std::string_view name = trim(line.substr(7));
            if (name.empty())
                return fail(at + 7, "unexpected end of line, expected a section name");
            diagram.sections.emplace_back(name);
            continue;
        }
        // "Task text: score: actor, actor"
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return fail(at + line.size(), "unexpected end of line, expected ':' and a score");
        RawTask task;
        task.task.text = std::string(trim(line.substr(0, colon)));
        if (task.task.text.empty())
            return fail(at, "unexpected token ':', expected a task name");
        std::string_view rest = line.substr(colon + 1);
        std::size_t second = rest.find(':');
        // For "Make tea: 5: Me, Cat" this yields "5". Without a second colon the whole rest is the
        // score, and the task has no actors.
        std::string_view score = trim(rest.substr(0, second));
        std::size_t score_at = static_cast<std::size_t>(score.data() - body.data());
        int value = 0;
        auto [ptr, ec] = std::from_chars(score.data(), score.data() + score.size(), value);
        // The number must fill the whole field, so "5x" and an empty score are both refused.
        if (ec != std::errc() || ptr != score.data() + score.size())
            return fail(score_at, unexpected(score) + ", expected a score from 1 to 5");
        if (value < 1 || value > 5)
            return fail(score_at, "the score " + std::to_string(value) +
                                      " is out of range, expected a score from 1 to 5");
        task.task.score = value;
        if (second != std::string_view::npos) {
            std::string_view actors = rest.substr(second + 1);
            while (!actors.empty()) {
                std::size_t comma = actors.find(',');
                std::string_view name = trim(actors.substr(0, comma));
                // Empty entries are skipped, so "Me,,Cat" gives two actors.
                if (!name.empty()) {
                    task.actor_names.emplace_back(name);
                    names.emplace(name);
                }
                if (comma == std::string_view::npos)
                    break;
                actors.remove_prefix(comma + 1);
            }
        }
        if (names.size() > kMaxJourneyActors)
            return fail(at, "too many actors (at most " + std::to_string(kMaxJourneyActors) + ")");
        // Tested before the task is added, so exactly the maximum is still accepted.
        if (raw.size() >= kMaxJourneyTasks)
            return fail(at, "too many tasks (at most " + std::to_string(kMaxJourneyTasks) + ")");
        // The latest section's index, or -1 when none has been opened yet.
        task.task.section = int(diagram.sections.size()) - 1;
        raw.push_back(std::move(task));
    }
    // The set yields names sorted and without duplicates, which the binary search below needs.
    diagram.actors.assign(names.begin(), names.end());
    for (RawTask& r : raw) {
        for (const std::string& name : r.actor_names) {
            // Finds an exact match, since each of these names was also put in the set. With actors
            // Cat and Me, a task listing "Me, Cat" gets 1, 0 and so keeps its own order.
            auto it = std::lower_bound(diagram.actors.begin(), diagram.actors.end(), name);
            r.task.actors.push_back(std::size_t(it - diagram.actors.begin()));
        }
        diagram.tasks.push_back(std::move(r.task));
    }
    return diagram;
}

} // namespace mermaid
