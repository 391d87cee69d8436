/*
 * Reads the text of a sequence diagram, one statement per line, and builds the model that is later
 * laid out. The first word of a line picks a handler, and a line that fits no keyword must be a
 * message. Handlers append events in text order and register participants when they are first
 * mentioned, so that order also sets the columns. They share the stack of open blocks, the open
 * box, the running message number and the creations and destructions waiting for a message. The
 * first error is kept, stops the loop and is returned instead of the diagram.
 */
#include "sequence_parser.h"

#include "text_scan.h"

#include <mermaid/mermaid.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

namespace mermaid {

namespace {

// std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char
// for bytes beyond ASCII.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct ArrowToken {
    std::string_view text;
    LineStyle line;
    ArrowHead head;
    bool both_ends;
};

// Longest first, so that "-->>" is not read as "-->".
constexpr ArrowToken kArrows[] = {
    {"<<-->>", LineStyle::Dotted, ArrowHead::Filled, true},
    {"<<->>", LineStyle::Solid, ArrowHead::Filled, true},
    {"-->>", LineStyle::Dotted, ArrowHead::Filled, false},
    {"->>", LineStyle::Solid, ArrowHead::Filled, false},
    {"--x", LineStyle::Dotted, ArrowHead::Cross, false},
    {"-x", LineStyle::Solid, ArrowHead::Cross, false},
    {"--)", LineStyle::Dotted, ArrowHead::Open, false},
    {"-)", LineStyle::Solid, ArrowHead::Open, false},
    {"-->", LineStyle::Dotted, ArrowHead::None, false},
    {"->", LineStyle::Solid, ArrowHead::None, false},
};

// A message or note text with its optional "wrap:" or "nowrap:" prefix taken off; nothing
// when it has no prefix, so the diagram's default applies.
std::optional<bool> take_wrap_prefix(std::string& text) {
    for (auto [prefix, wrap] : {std::pair{std::string_view("wrap:"), true},
                                std::pair{std::string_view("nowrap:"), false}}) {
        // The prefix matches in any case, so "Wrap: hello" becomes "hello" and gives true.
        if (text.size() >= prefix.size() && lower(text.substr(0, prefix.size())) == prefix) {
            // The trimmed view points into text itself, so it is copied to a new string before
            // text is replaced.
            text = std::string(trim(std::string_view(text).substr(prefix.size())));
            return wrap;
        }
    }
    return std::nullopt;
}

// kind decides which section words are accepted, and line is named in the error when the block is
// not closed.
struct OpenBlock {
    BlockKind kind;
    int line;
};

// Good for one run, as run() moves the diagram out. The parser holds a view of the text, which
// must outlive it, while the diagram owns copies of its strings.
class SequenceParser {
public:
    // offset is where the header starts in body. wrap is the default for texts that bring no
    // prefix of their own.
    SequenceParser(std::string_view body, std::size_t offset, bool wrap)
        : m_text(body)
        , m_pos(offset) {
        m_diagram.wrap = wrap;
    }

    // The text must hold at least 15 characters from offset on, all on the header's line. They are
    // skipped without being checked, and substr would throw if the text ended sooner.
    std::variant<SequenceDiagram, ParseError> run() {
        // The rest of the header line may only hold a comment or nothing.
        std::size_t header_end = m_text.find('\n', m_pos);
        m_line = line_of(m_pos);
        if (header_end == std::string_view::npos)
            header_end = m_text.size();
        std::string_view rest = trim(m_text.substr(m_pos + 15, header_end - m_pos - 15));
        if (!rest.empty() && !rest.starts_with("%%"))
            fail(m_pos + 15, unexpected(rest) + ", expected a new line");
        m_pos = header_end;
        // Each pass begins with m_pos on the newline that ended the line before, which keeps
        // m_line in step with the text. A text ending in a newline gives one more, empty
        // statement.
        while (!m_error && m_pos < m_text.size()) {
            ++m_pos; // past '\n'
            ++m_line;
            std::size_t end = m_text.find('\n', m_pos);
            if (end == std::string_view::npos)
                end = m_text.size();
            std::string_view line = m_text.substr(m_pos, end - m_pos);
            m_line_start = m_pos;
            statement(line);
            m_pos = end;
        }
        // The error is placed at the end of the text but names the line of the innermost open
        // block.
        if (!m_error && !m_blocks.empty())
            fail(m_text.size(), "expected 'end' to close the block opened on line " +
                                    std::to_string(m_blocks.back().line));
        if (!m_error && m_box)
            fail(m_text.size(), "expected 'end' to close the box");
        if (m_error)
            return *m_error;
        return std::move(m_diagram);
    }

private:
    // Tries the keywords in turn and treats the rest as a message. Block words are compared with
    // the whole first word in exact case, so 'loop->>B: x' is a message from loop, while 'loop ->>
    // B: x' opens a block.
    void statement(std::string_view raw) {
        std::string_view line = trim(raw);
        if (line.empty() || line.starts_with("%%"))
            return;
        if (line.back() == ';')
            line.remove_suffix(1);
        // Both views lie in the same buffer, so the distance between their starts is the
        // indentation. Handlers add it to m_line_start to place their errors.
        std::size_t column = static_cast<std::size_t>(line.data() - raw.data());
        std::size_t space = line.find_first_of(" \t");
        std::string_view word = line.substr(0, space);
        std::string_view rest = space == std::string_view::npos ? "" : trim(line.substr(space));
        std::string keyword = lower(word);

        if (word == "participant" || word == "actor")
            return declare(rest,
                           word == "actor" ? ParticipantKind::Actor : ParticipantKind::Participant,
                           column, false);
        // Checks the kind here and hands the remainder to declare(), whose last argument queues
        // the participant for the next message sent to it.
        if (word == "create") {
            std::size_t s = rest.find_first_of(" \t");
            std::string_view kind = rest.substr(0, s);
            if (kind != "participant" && kind != "actor")
                return fail(m_line_start + column,
                            unexpected(kind) + ", expected 'participant' or 'actor'");
            return declare(s == std::string_view::npos ? "" : trim(rest.substr(s)),
                           kind == "actor" ? ParticipantKind::Actor : ParticipantKind::Participant,
                           column, true);
        }
        if (word == "destroy") {
            if (rest.empty())
                return fail(m_line_start + column, "expected a participant after 'destroy'");
            // Naming an unknown participant registers it. No event is added; the entry waits for a
            // message that the participant sends or receives.
            m_pending_destroy.push_back(participant(rest, column));
            return;
        }
        if (word == "box")
            return open_box(rest, column);
        if (word == "activate" || word == "deactivate") {
            if (rest.empty())
                return fail(m_line_start + column,
                            "expected a participant after '" + std::string(word) + "'");
            SequenceEvent event;
            event.kind = word == "activate" ? SequenceEvent::Kind::Activate
                                            : SequenceEvent::Kind::Deactivate;
            event.participant = participant(rest, column);
            return push(std::move(event));
        }
        // Compared in lower case, so 'Note' and 'note' both work.
        if (keyword == "note")
            return note(rest, column);
        if (word == "autonumber")
            return autonumber(rest, column);
        if (word == "title" || word.starts_with("title:")) {
            // Cuts the five letters of the word and then an optional colon, so 'title Login' and
            // 'title: Login' both give 'Login'. A later title replaces an earlier one.
            std::string_view text = trim(line.substr(5));
            if (!text.empty() && text.front() == ':')
                text = trim(text.substr(1));
            m_diagram.title = std::string(text);
            return;
        }
        // Accepted and skipped; without this the lines would fall through to message() and be
        // judged as one.
        if (word.starts_with("accTitle") || word.starts_with("accDescr") || word == "link" ||
            word == "links" || word == "properties" || word == "details")
            return;
        // par_over shares the kind of par, so 'and' can divide it as well.
        static const std::map<std::string_view, BlockKind> kStarts = {
            {"loop", BlockKind::Loop},    {"alt", BlockKind::Alt},
            {"opt", BlockKind::Opt},      {"par", BlockKind::Par},
            {"par_over", BlockKind::Par}, {"critical", BlockKind::Critical},
            {"break", BlockKind::Break},  {"rect", BlockKind::Rect}};
        if (auto it = kStarts.find(word); it != kStarts.end())
            return open_block(it->second, rest, column);
        if (word == "else" || word == "and" || word == "option")
            return section(word, rest, column);
        if (word == "end")
            return close(column);
        message(line, column);
    }

    // 'A as Alice' gives the id A and the label Alice; without ' as ' the name serves as both. An
    // id mentioned before keeps its index, and so its column, while its kind and label are
    // overwritten.
    void declare(std::string_view rest, ParticipantKind kind, std::size_t column, bool create) {
        if (rest.empty())
            return fail(m_line_start + column, "expected a participant name");
        std::string_view id = rest, label = rest;
        if (std::size_t as = rest.find(" as "); as != std::string_view::npos) {
            id = trim(rest.substr(0, as));
            label = trim(rest.substr(as + 4));
        }
        std::size_t index = participant(id, column);
        // After a failure participant() hands back 0, which may be another participant or none at
        // all, so the index must not be used.
        if (m_error)
            return;
        Participant& p = m_diagram.participants[index];
        p.kind = kind;
        p.label = std::string(label);
        // The first box to declare a participant keeps it, so it is listed in one box at most. A
        // mere mention in a message or note does not add it to the box.
        if (m_box && p.box < 0) {
            p.box = int(*m_box);
            m_diagram.boxes[*m_box].participants.push_back(index);
        }
        if (create)
            m_pending_create.push_back(index);
    }

    // Boxes do not nest and cannot start within a block. A block inside a box is accepted, which
    // is why close() looks at the blocks first.
    void open_box(std::string_view rest, std::size_t column) {
        if (m_box || !m_blocks.empty())
            return fail(m_line_start + column, "a box cannot be opened inside a box or a block");
        ParticipantBox box;
        // An optional colour first: a name, #hex, rgb(...) or transparent.
        std::size_t end = rest.find_first_of(" \t");
        // A colour function can have spaces inside, as in 'rgb(200, 220, 255) Team', so the cut
        // goes after the bracket. If there is no closing bracket it stays at the first space.
        if (rest.starts_with("rgb") || rest.starts_with("hsl"))
            end = rest.find(')') == std::string_view::npos ? end : rest.find(')') + 1;
        std::string_view first = rest.substr(0, end);
        // When the first word is not a colour, rest is left whole and all of it becomes the title.
        if (auto color = parse_color(first)) {
            box.fill = *color;
            rest = end == std::string_view::npos ? "" : trim(rest.substr(end));
        }
        box.title = std::string(rest);
        // Read before push_back, so the size is the new box's index.
        m_box = m_diagram.boxes.size();
        m_diagram.boxes.push_back(std::move(box));
    }

    // The lower-case copy is used to recognise the position, while names and text are taken from
    // rest and keep their case. Both have the same length, so the skip counts fit either.
    void note(std::string_view rest, std::size_t column) {
        std::string lowered = lower(rest);
        Note note;
        std::size_t skip = 0;
        if (lowered.starts_with("left of")) {
            note.placement = NotePlacement::LeftOf;
            skip = 7;
        } else if (lowered.starts_with("right of")) {
            note.placement = NotePlacement::RightOf;
            skip = 8;
        } else if (lowered.starts_with("over")) {
            note.placement = NotePlacement::Over;
            skip = 4;
        } else {
            return fail(m_line_start + column + 5,
                        unexpected(rest.substr(0, rest.find(' '))) +
                            ", expected 'left of', 'right of' or 'over'");
        }
        std::string_view after = trim(rest.substr(skip));
        // The first colon ends the names, so the note's text may contain more of them.
        std::size_t colon = after.find(':');
        if (colon == std::string_view::npos)
            return fail(m_line_start + column, "expected ':' and the note's text");
        std::string_view who = trim(after.substr(0, colon));
        note.text = std::string(trim(after.substr(colon + 1)));
        note.wrap = take_wrap_prefix(note.text).value_or(m_diagram.wrap);
        std::size_t comma = who.find(',');
        note.first = participant(trim(who.substr(0, comma)), column);
        note.last = comma == std::string_view::npos
                        ? note.first
                        : participant(trim(who.substr(comma + 1)), column);
        // Beside an actor one participant counts. A second name is still registered, but does not
        // affect the placement.
        if (note.placement != NotePlacement::Over)
            note.last = note.first;
        // The layout subtracts the centre of first from that of last to get a width, so the lower
        // index goes first whatever order was written.
        if (note.first > note.last)
            std::swap(note.first, note.last);
        SequenceEvent event;
        event.kind = SequenceEvent::Kind::Note;
        event.note = std::move(note);
        push(std::move(event));
    }

    // 'autonumber 10 5' numbers the following messages 10, 15, 20. Without arguments start and
    // step are both 1, even if numbering was already running with other values.
    void autonumber(std::string_view rest, std::size_t column) {
        if (rest == "off") {
            m_number.reset();
            return;
        }
        int start = 1, step = 1;
        std::size_t space = rest.find_first_of(" \t");
        auto read = [&](std::string_view text, int& out) {
            // from_chars stops at the first character it cannot use, so the end is checked as
            // well. '10x' is refused, and so are an empty text and a number too large for an int.
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
            return ec == std::errc{} && end == text.data() + text.size();
        };
        if (!rest.empty() && !read(trim(rest.substr(0, space)), start))
            return fail(m_line_start + column,
                        unexpected(rest) + ", expected a start number or 'off'");
        if (space != std::string_view::npos && !read(trim(rest.substr(space)), step))
            return fail(m_line_start + column, "expected a step number after the start number");
        m_number = start;
        m_step = step;
    }

    void open_block(BlockKind kind, std::string_view rest, std::size_t column) {
        if (m_blocks.size() >= kMaxBlockDepth)
            return fail(m_line_start + column, "blocks are nested too deeply (at most " +
                                                   std::to_string(kMaxBlockDepth) + " levels)");
        SequenceEvent event;
        event.kind = SequenceEvent::Kind::BlockStart;
        event.block = kind;
        // A rect takes a colour where the other kinds take a label, so its event.text stays empty.
        if (kind == BlockKind::Rect) {
            event.fill = parse_color(rest);
            if (!event.fill)
                return fail(m_line_start + column,
                            unexpected(rest) + ", expected a colour after 'rect'");
        } else {
            event.text = std::string(rest);
        }
        m_blocks.push_back({kind, m_line});
        push(std::move(event));
    }

    // The word has to fit the innermost open block: an 'else' in a loop inside an alt is an error.
    // The block stays open, so the stack is not changed.
    void section(std::string_view word, std::string_view rest, std::size_t column) {
        BlockKind wanted = word == "else"  ? BlockKind::Alt
                           : word == "and" ? BlockKind::Par
                                           : BlockKind::Critical;
        if (m_blocks.empty() || m_blocks.back().kind != wanted)
            return fail(m_line_start + column, "unexpected '" + std::string(word) + "' outside " +
                                                   (wanted == BlockKind::Alt   ? "an 'alt'"
                                                    : wanted == BlockKind::Par ? "a 'par'"
                                                                               : "a 'critical'") +
                                                   " block");
        SequenceEvent event;
        event.kind = SequenceEvent::Kind::BlockSection;
        event.block = wanted;
        event.text = std::string(rest);
        push(std::move(event));
    }

    // Closes the innermost block if there is one, otherwise the box. A box adds no event on
    // closing, as its members were recorded when they were declared.
    void close(std::size_t column) {
        if (!m_blocks.empty()) {
            SequenceEvent event;
            event.kind = SequenceEvent::Kind::BlockEnd;
            event.block = m_blocks.back().kind;
            m_blocks.pop_back();
            return push(std::move(event));
        }
        if (m_box) {
            m_box.reset();
            return;
        }
        fail(m_line_start + column, "unexpected 'end', no block or box is open");
    }

    void message(std::string_view line, std::size_t column) {
        std::size_t at = std::string_view::npos;
        const ArrowToken* arrow = nullptr;
        // Finds the leftmost position where an arrow fits. A dash within a name need not end the
        // search: in 'web-app->>db: hi' no arrow fits '-app', and '->>' is found at index 7.
        for (std::size_t i = 0; i < line.size() && !arrow; ++i) {
            if (line[i] != '-' && line[i] != '<')
                continue;
            for (const ArrowToken& token : kArrows)
                if (line.substr(i).starts_with(token.text)) {
                    at = i;
                    arrow = &token;
                    break;
                }
        }
        // An arrow beyond the first colon is part of some text and does not make the line a
        // message.
        if (!arrow || line.substr(0, line.find(':')).size() < at) {
            std::string_view token = line.substr(0, line.find_first_of(" \t:"));
            return fail(m_line_start + column,
                        unexpected(token) +
                            ", expected a message, a participant, a note or a block");
        }
        std::string_view from = trim(line.substr(0, at));
        std::string_view rest = line.substr(at + arrow->text.size());
        Message message;
        message.line = arrow->line;
        message.head = arrow->head;
        message.both_ends = arrow->both_ends;
        rest = trim(rest);
        // '+' opens a bar on the receiver, whereas '-' closes one on the sender: 'B-->>-A: done'
        // ends the activation of B, not of A.
        if (!rest.empty() && rest.front() == '+') {
            message.activate_target = true;
            rest.remove_prefix(1);
        } else if (!rest.empty() && rest.front() == '-') {
            message.deactivate_source = true;
            rest.remove_prefix(1);
        }
        std::size_t colon = rest.find(':');
        std::string_view to = trim(rest.substr(0, colon));
        std::size_t arrow_column = column + at;
        if (from.empty())
            return fail(m_line_start + column,
                        unexpected(arrow->text) + ", expected a participant before the arrow");
        if (to.empty())
            return fail(m_line_start + arrow_column + arrow->text.size(),
                        unexpected(rest.substr(0, 1)) + ", expected a participant after " +
                            quote_token(arrow->text));
        if (colon == std::string_view::npos)
            return fail(m_line_start + column + line.size(),
                        "unexpected end of line, expected ':' and the message text");
        // The sender is looked up first, so when both are new it gets the column to the left of
        // the receiver.
        message.from = participant(from, column);
        message.to = participant(to, arrow_column);
        message.text = std::string(trim(rest.substr(colon + 1)));
        message.wrap = take_wrap_prefix(message.text).value_or(m_diagram.wrap);
        if (m_number) {
            // The message takes the current number; the step applies to the one after it.
            message.number = *m_number;
            *m_number += m_step;
        }
        // This is the index the event gets when it is pushed below, so no other event may be
        // pushed in between. The layout compares it with its position in events to find the
        // message that creates or destroys a participant.
        std::size_t index = m_diagram.events.size();
        // create/destroy take effect at the next message that involves the participant.
        for (auto it = m_pending_create.begin(); it != m_pending_create.end();)
            if (*it == message.to) {
                // A creation waits for a message sent to the participant; one that it sends itself
                // leaves it pending. erase returns the next entry, so the iterator is not advanced
                // again.
                m_diagram.participants[*it].created_by = index;
                it = m_pending_create.erase(it);
            } else {
                ++it;
            }
        for (auto it = m_pending_destroy.begin(); it != m_pending_destroy.end();)
            if (*it == message.to || *it == message.from) {
                // For a destruction either end of the message will do.
                m_diagram.participants[*it].destroyed_by = index;
                it = m_pending_destroy.erase(it);
            } else {
                ++it;
            }
        SequenceEvent event;
        event.kind = SequenceEvent::Kind::Message;
        event.message = std::move(message);
        push(std::move(event));
    }

    // Returns the index of an id, adding a new participant labelled with the id if it is unknown.
    // Entries are not removed, so an index stays valid. The 0 returned on failure is a filler:
    // callers check m_error or rely on push() dropping their event.
    std::size_t participant(std::string_view id, std::size_t column) {
        std::string key(id);
        if (auto it = m_index.find(key); it != m_index.end())
            return it->second;
        if (m_diagram.participants.size() >= kMaxParticipants) {
            fail(m_line_start + column,
                 "too many participants (at most " + std::to_string(kMaxParticipants) + ")");
            return 0;
        }
        if (key.size() > kMaxLabelBytes) {
            fail(m_line_start + column, "a participant name is too long");
            return 0;
        }
        Participant p;
        p.id = key;
        p.label = key;
        // Stored before push_back, while the size still equals the index of the new entry.
        m_index[key] = m_diagram.participants.size();
        m_diagram.participants.push_back(std::move(p));
        return m_diagram.participants.size() - 1;
    }

    // Does nothing after an error, which lets note() and message() carry on with a filler index.
    // The limit counts notes, blocks and activations as well as messages.
    void push(SequenceEvent event) {
        if (m_error)
            return;
        if (m_diagram.events.size() >= kMaxMessages)
            return fail(m_line_start,
                        "too many statements (at most " + std::to_string(kMaxMessages) + ")");
        event.line = m_line;
        m_diagram.events.push_back(std::move(event));
    }

    // Counts the newlines before offset, so a newline belongs to the line it ends. The offset is
    // capped at the length of the text.
    int line_of(std::size_t offset) const {
        return 1 + int(std::count(m_text.begin(), m_text.begin() + std::min(offset, m_text.size()),
                                  '\n'));
    }

    void fail(std::size_t at, std::string what) {
        if (m_error)
            return;
        std::size_t line_start = m_text.rfind('\n', at == 0 ? 0 : at - 1);
        int column = int(at - (line_start == std::string_view::npos ? 0 : line_start + 1)) + 1;
        // At offset 0 the search can hit a newline standing right there, which would give a column
        // of 0.
        if (at == 0)
            column = 1;
        m_error = ParseError{std::move(what), line_of(at), column};
    }

    std::string_view m_text;
    std::size_t m_pos;
    // Offset of the current statement's line in m_text; the column values passed to handlers are
    // relative to it.
    std::size_t m_line_start = 0;
    int m_line = 1;
    SequenceDiagram m_diagram;
    std::map<std::string, std::size_t> m_index;
    std::optional<ParseError> m_error;
    std::vector<OpenBlock> m_blocks;
    // Index of the box being filled, empty outside one.
    std::optional<std::size_t> m_box;
    // The number for the next message, empty while numbering is off.
    std::optional<int> m_number;
    int m_step = 1;
    // Participants named by 'create' and 'destroy' that no message has claimed yet.
    std::vector<std::size_t> m_pending_create;
    std::vector<std::size_t> m_pending_destroy;
};

} // namespace

// offset must point at the header within body, and body needs to live just for this call.
std::variant<SequenceDiagram, ParseError> parse_sequence(std::string_view body, std::size_t offset,
                                                         bool wrap) {
    return SequenceParser(body, offset, wrap).run();
}

} // namespace mermaid
