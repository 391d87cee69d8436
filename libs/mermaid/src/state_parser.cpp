/*
 * Turns the text of a state diagram into a StateDiagram, or into the first ParseError met, one
 * line at a time. StateParser::run cuts the body into trimmed lines and hands each to an open
 * note, an open accessible description or `statement`, which picks a handler by the line's first
 * word. The handlers work on string_views into the body, so that offset_of can turn the rest of a
 * line into an error position. States are created on first mention inside the innermost open
 * composite state and are referred to by index, because the state vector grows during parsing.
 * After a failure no further line is read.
 */
#include "state_parser.h"

#include "flowchart_parser.h"
#include "source_preamble.h"
#include "text_scan.h"

#include <mermaid/mermaid.h>

#include <cctype>

namespace mermaid {

namespace {

// Bytes from 0x80 up count as id characters, so UTF-8 names pass without being decoded. The casts
// matter because std::isalnum is undefined for a negative char. '-' is left out, since state_ref
// must tell a hyphen inside a name from the start of an arrow.
bool is_id_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Removes at most one pair of quotes; spaces inside them stay. The size check keeps a lone '"'
// from being taken as both the opening and the closing quote.
std::string unquote(std::string_view s) {
    s = trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return std::string(s);
}

// Holds one parse from start to end. run moves the diagram out when it succeeds, so an instance
// serves for a single call.
class StateParser {
public:
    StateParser(std::string_view body, std::size_t offset)
        : m_text(body)
        , m_pos(offset) {}

    std::variant<StateDiagram, ParseError> run() {
        // The keyword runs to the first space, and nothing may follow it on its line: in
        // "stateDiagram-v2 x" the "x" is reported.
        std::size_t header_end = line_end(m_pos);
        std::size_t after = m_pos;
        while (after < header_end && !std::isspace(static_cast<unsigned char>(m_text[after])))
            ++after;
        std::string_view rest = trim(m_text.substr(after, header_end - after));
        if (!rest.empty())
            fail(offset_of(rest), unexpected(rest) + ", expected a new line");
        // From here on m_pos rests between rounds on the newline that ended the last line, or on
        // the end of the text. That is why each round first steps over one byte.
        m_pos = header_end;
        while (!m_error && m_pos < m_text.size()) {
            ++m_pos;
            std::size_t end = line_end(m_pos);
            std::string_view line = trim(m_text.substr(m_pos, end - m_pos));
            m_pos = end;
            if (m_in_description) {
                // A multi-line accessible description ends at its closing brace.
                m_in_description = line.find('}') == std::string_view::npos;
                // The line with the brace is dropped as a whole, along with anything written after
                // the brace.
                continue;
            }
            // Note lines are taken before comments are cut and statements read, so "%%" stays in
            // the note's text and a "}" there closes no state.
            if (m_note) {
                note_line(line);
                continue;
            }
            // A comment runs from "%%" to the end of the line.
            if (std::size_t comment = line.find("%%");
                comment != std::string_view::npos && !line.substr(comment).starts_with("%%{"))
                line = trim(line.substr(0, comment));
            if (!line.empty())
                statement(line);
        }
        // An open note is reported before an open state, because any '}' after the note began was
        // taken as its text. Both errors point at the end of the body.
        if (!m_error && m_note)
            fail(m_text.size(), "expected 'end note' to close the note");
        if (!m_error && !m_scopes.empty())
            fail(m_text.size(),
                 "expected '}' to close state '" + m_diagram.states[m_scopes.back()].id + "'");
        if (m_error)
            return *m_error;
        // m_diagram is a member, so a plain return would copy it.
        return std::move(m_diagram);
    }

private:
    // Gives the index of the next newline or, on the last line, the size of the text, so the
    // result can serve directly as the end of a substr.
    std::size_t line_end(std::size_t from) const {
        std::size_t end = m_text.find('\n', from);
        return end == std::string_view::npos ? m_text.size() : end;
    }

    // A plain pointer difference, so `part` must be a view into m_text; a view of a copied string
    // would give a meaningless offset.
    std::size_t offset_of(std::string_view part) const {
        return static_cast<std::size_t>(part.data() - m_text.data());
    }

    // Keeps the first error and ignores later ones, so a handler can call this and return without
    // checking what failed before it. Line and column are worked out only here, from the byte
    // offset.
    void fail(std::size_t at, std::string what) {
        if (m_error)
            return;
        auto [line, column] = line_and_column(m_text, at);
        m_error = ParseError{std::move(what), line, column};
    }

    // The innermost open composite state, or -1 at the top level, the value that StateNode::parent
    // uses for "no parent".
    int scope() const { return m_scopes.empty() ? -1 : int(m_scopes.back()); }
    // The region now being filled is the last one opened: with `regions` at 2, new states go into
    // region 1. The top level has region 0 only.
    int region() const {
        return m_scopes.empty() ? 0 : m_diagram.states[m_scopes.back()].regions - 1;
    }

    // Finds a state by id or creates it in the current scope. A state keeps the parent and region
    // of its first mention; a later mention elsewhere returns the same index and moves nothing. A
    // parent exists before its children, so its index is lower than theirs. An empty result means
    // that fail has been called.
    std::optional<std::size_t> state_named(std::string_view id, std::size_t at) {
        if (auto it = m_diagram.state_index.find(std::string(id));
            it != m_diagram.state_index.end())
            return it->second;
        // States and notes share this one limit; add_note tests the same sum.
        if (m_diagram.states.size() + m_diagram.notes.size() >= kMaxNodes) {
            fail(at, "too many states (at most " + std::to_string(kMaxNodes) + ")");
            return std::nullopt;
        }
        StateNode node;
        node.id = std::string(id);
        node.parent = scope();
        node.region = region();
        // Classes from an earlier "class" line wait under the id until the state appears. Erasing
        // the entry also makes room under the limit in class_statement.
        if (auto pending = m_pending_classes.find(node.id); pending != m_pending_classes.end()) {
            node.classes = std::move(pending->second);
            m_pending_classes.erase(pending);
        }
        // This must come before the push: size() is still the index the new node will get, and
        // node.id is gone once the node has been moved.
        m_diagram.state_index[node.id] = m_diagram.states.size();
        m_diagram.states.push_back(std::move(node));
        return m_diagram.states.size() - 1;
    }

    // "[*]" is the start of the current scope when a transition leaves it and the end when
    // one arrives; every composite state and each of its regions has its own pair.
    std::optional<std::size_t> pseudo_state(bool start, std::size_t at) {
        std::string key = start ? "[*]start" : "[*]end";
        // In region 1 of a state "Run" the start gets the key "[*]start/Run/1". As '[' is not an
        // id character, no name read by state_ref can clash with such a key.
        if (scope() >= 0)
            key += "/" + m_diagram.states[scope()].id + "/" + std::to_string(region());
        auto index = state_named(key, at);
        if (index)
            m_diagram.states[*index].kind = start ? StateKind::Start : StateKind::End;
        return index;
    }

    // A state id with an optional ":::class"; "[*]" when allowed.
    std::optional<std::size_t> state_ref(std::string_view& s, bool start_side) {
        // `s` is advanced past what is read, so the caller goes on with the remainder. The offset
        // is taken first, while `s` still begins at the reference.
        std::size_t at = offset_of(s);
        if (s.starts_with("[*]")) {
            s.remove_prefix(3);
            return pseudo_state(start_side, at);
        }
        std::size_t n = 0;
        // A hyphen belongs to the id only between other characters of it: "a-b" is read whole,
        // while "a-->b" stops after "a" because the next character is another '-'.
        while (n < s.size() && (is_id_char(s[n]) ||
                                (s[n] == '-' && n > 0 && n + 1 < s.size() && is_id_char(s[n + 1]))))
            ++n;
        if (n == 0) {
            fail(at, unexpected(first_word(s)) + ", expected a state");
            return std::nullopt;
        }
        auto index = state_named(s.substr(0, n), at);
        s.remove_prefix(n);
        if (index && s.starts_with(":::")) {
            s.remove_prefix(3);
            std::size_t k = 0;
            while (k < s.size() && (is_id_char(s[k]) || s[k] == '-'))
                ++k;
            if (k == 0) {
                fail(offset_of(s), unexpected(first_word(s)) + ", expected a class name");
                return std::nullopt;
            }
            // Each mention appends, so a class can be listed more than once, and the order of the
            // list is the order in which classes were given.
            m_diagram.states[*index].classes.emplace_back(s.substr(0, k));
            s.remove_prefix(k);
        }
        return index;
    }

    void statement(std::string_view s) {
        // This also bounds the labels, descriptions and ids cut from the line, which need no
        // length check of their own.
        if (s.size() > kMaxLabelBytes)
            return fail(offset_of(s), "a statement is too long (at most " +
                                          std::to_string(kMaxLabelBytes) + " bytes)");
        // "}" and "--" count only when they stand alone on their line.
        if (s == "}") {
            if (m_scopes.empty())
                return fail(offset_of(s), "unexpected token '}', expected a statement");
            m_scopes.pop_back();
            return;
        }
        if (s == "--") {
            if (m_scopes.empty())
                return fail(offset_of(s),
                            "unexpected token '--', regions can only divide a composite state");
            ++m_diagram.states[m_scopes.back()].regions;
            return;
        }
        // Keywords are tested before ids, so a transition cannot begin with a state named "note"
        // or "style". Such a state can still be declared, as in "state note".
        std::string_view word = first_word(s);
        std::string_view rest = trim(s.substr(word.size()));
        if (word == "direction") {
            if (auto direction = direction_word(rest)) {
                if (m_scopes.empty())
                    m_diagram.direction = *direction;
                else
                    set_region_direction(*direction);
            } else {
                fail(offset_of(rest),
                     unexpected(rest) + ", expected a direction (TB, TD, BT, LR or RL)");
            }
            return;
        }
        if (word == "state")
            return state_statement(rest);
        if (word == "note")
            return note_statement(rest);
        if (word == "classDef")
            return class_def(rest);
        if (word == "class")
            return class_statement(rest);
        if (word == "style")
            return style_statement(rest);
        // These statements are accepted but leave the diagram unchanged. The starts_with tests
        // allow for a colon attached to the word, as in "accTitle:". An accDescr that opens a
        // brace without closing it makes run skip the lines up to the '}'.
        if (word == "hide" || word == "scale" || word == "click" || word.starts_with("accTitle") ||
            word.starts_with("accDescr")) {
            m_in_description = word.starts_with("accDescr") &&
                               s.find('{') != std::string_view::npos &&
                               s.find('}') == std::string_view::npos;
            return;
        }
        transition_or_description(s);
    }

    void set_region_direction(FlowDirection direction) {
        StateNode& node = m_diagram.states[m_scopes.back()];
        std::size_t r = std::size_t(region());
        // The number of "--" lines has no limit of its own, so this bounds the vector; a direction
        // given beyond it is dropped without an error.
        if (r >= kMaxNodes)
            return;
        // The vector is indexed by region and grows on demand: a first direction in region 2
        // resizes it to 3, with default entries for regions 0 and 1.
        if (node.directions.size() <= r)
            node.directions.resize(r + 1);
        node.directions[r] = direction;
    }

    void state_statement(std::string_view s) {
        std::size_t at = offset_of(s);
        std::optional<std::string> label;
        if (s.starts_with("\"")) {
            std::size_t close = s.find('"', 1);
            if (close == std::string_view::npos)
                return fail(at, "expected '\"' to close the state's name");
            // In "\"ab\" as x" the closing quote is at 3, so the label is the 2 characters from 1
            // on.
            label = std::string(s.substr(1, close - 1));
            s = trim(s.substr(close + 1));
            if (first_word(s) != "as")
                return fail(offset_of(s), unexpected(first_word(s)) + ", expected 'as'");
            s = trim(s.substr(2));
        }
        auto index = state_ref(s, true);
        if (!index)
            return;
        // The reference holds only as long as no state is added, since a push_back may move the
        // vector. Nothing below this point adds one.
        StateNode& node = m_diagram.states[*index];
        if (label)
            node.label = std::move(label);
        s = trim(s);
        if (s.starts_with("<<")) {
            std::size_t close = s.find(">>");
            if (close == std::string_view::npos)
                return fail(offset_of(s), "expected '>>' to close the state's kind");
            // In "<<fork>>" the ">>" is found at 6, which leaves the 4 characters from 2 on as the
            // kind.
            std::string_view kind = trim(s.substr(2, close - 2));
            if (kind == "choice")
                node.kind = StateKind::Choice;
            else if (kind == "fork")
                node.kind = StateKind::Fork;
            else if (kind == "join")
                node.kind = StateKind::Join;
            else
                return fail(offset_of(kind), unexpected(kind) + ", expected choice, fork or join");
            s = trim(s.substr(close + 2));
        }
        if (s.starts_with(":")) {
            node.descriptions.push_back(unquote(s.substr(1)));
            return;
        }
        if (s.starts_with("as ") && !label) {
            // state id as "Label" is not Mermaid's order, but "state id as Label" is seen
            // too; read it as the label.
            node.label = unquote(s.substr(3));
            return;
        }
        if (s.empty())
            return;
        // The brace must end the line; a body that starts on the same line is refused.
        if (s != "{")
            return fail(offset_of(s), unexpected(first_word(s)) + ", expected '{' or a new line");
        // Only a state that is still open is refused. A composite state that was closed may be
        // opened again, and new states then go into its last region.
        for (std::size_t open : m_scopes)
            if (open == *index)
                return fail(at, "state '" + node.id + "' cannot contain itself");
        if (m_scopes.size() >= kMaxSubgraphDepth)
            return fail(at, "composite states are nested too deeply (at most " +
                                std::to_string(kMaxSubgraphDepth) + " levels)");
        node.composite = true;
        m_scopes.push_back(*index);
    }

    void transition_or_description(std::string_view s) {
        std::string_view start = s;
        // `from` is an index, so it stays right when reading the target adds a state and moves the
        // vector.
        auto from = state_ref(s, true);
        if (!from)
            return;
        s = trim(s);
        if (s.empty())
            return;
        if (s.starts_with(":")) {
            // A line that starts with "[*]" yields a Start state, which takes no description, so
            // only a transition can follow.
            if (m_diagram.states[*from].kind == StateKind::Start)
                return fail(offset_of(s), "unexpected token ':', expected '-->'");
            m_diagram.states[*from].descriptions.push_back(unquote(s.substr(1)));
            return;
        }
        if (!s.starts_with("-->"))
            return fail(offset_of(s),
                        unexpected(first_word(s)) + ", expected '-->', ':' or a new line");
        s = trim(s.substr(3));
        // Nothing is left of `s` here, so the error is placed at the end of the whole statement.
        if (s.empty())
            return fail(offset_of(start) + start.size(),
                        "unexpected end of line, expected a state");
        auto to = state_ref(s, false);
        if (!to)
            return;
        s = trim(s);
        StateTransition transition{*from, *to, {}};
        if (s.starts_with(":"))
            transition.label = std::string(trim(s.substr(1)));
        else if (!s.empty())
            return fail(offset_of(s), unexpected(first_word(s)) + ", expected ':' or a new line");
        if (m_diagram.transitions.size() >= kMaxEdges)
            return fail(offset_of(start),
                        "too many transitions (at most " + std::to_string(kMaxEdges) + ")");
        m_diagram.transitions.push_back(std::move(transition));
    }

    // Reads three forms: "note left of a : text", the same without text, which opens a multi-line
    // note, and a quoted note that names no state.
    void note_statement(std::string_view s) {
        std::size_t at = offset_of(s);
        StateNote note;
        std::string_view side = first_word(s);
        if (side == "left" || side == "right") {
            note.left = side == "left";
            s = trim(s.substr(side.size()));
            if (first_word(s) != "of")
                return fail(offset_of(s), unexpected(first_word(s)) + ", expected 'of'");
            s = trim(s.substr(2));
            // A target not seen before is created here in the current scope, and "[*]" means the
            // start of that scope.
            auto target = state_ref(s, true);
            if (!target)
                return;
            note.target = *target;
            s = trim(s);
            if (s.starts_with(":")) {
                note.text = std::string(trim(s.substr(1)));
            } else if (s.empty()) {
                // The note is parked in m_note, and run then sends the following lines to
                // note_line until "end note".
                m_note = std::move(note);
                return;
            } else {
                return fail(offset_of(s),
                            unexpected(first_word(s)) + ", expected ':' or a new line");
            }
        } else if (s.starts_with("\"")) {
            std::size_t close = s.find('"', 1);
            if (close == std::string_view::npos)
                return fail(at, "expected '\"' to close the note");
            // Whatever follows the closing quote is ignored.
            note.text = std::string(s.substr(1, close - 1));
        } else {
            return fail(at, unexpected(side) + ", expected 'left of' or 'right of'");
        }
        add_note(std::move(note), at);
    }

    void note_line(std::string_view line) {
        // The closing line must match exactly, with one space between the words. The note is moved
        // out before reset, which would destroy it.
        if (line == "end note") {
            StateNote note = std::move(*m_note);
            m_note.reset();
            return add_note(std::move(note), offset_of(line));
        }
        if (m_note->text.size() + line.size() > kMaxLabelBytes)
            return fail(offset_of(line), "a note is too long (at most " +
                                             std::to_string(kMaxLabelBytes) + " bytes)");
        // The newline is added only after some text, so blank lines at the top of a note vanish
        // while later ones are kept: "a", "" and "b" give "a\n\nb".
        if (!m_note->text.empty())
            m_note->text += '\n';
        m_note->text += line;
    }

    // Both one-line and multi-line notes end up here, so the shared limit holds for either form.
    // `at` serves only for the error.
    void add_note(StateNote note, std::size_t at) {
        if (m_diagram.states.size() + m_diagram.notes.size() >= kMaxNodes)
            return fail(at, "too many notes (at most " + std::to_string(kMaxNodes) + ")");
        m_diagram.notes.push_back(std::move(note));
    }

    void class_def(std::string_view s) {
        std::string_view name = first_word(s);
        if (name.empty())
            return fail(offset_of(s), "unexpected end of line, expected a class name");
        // operator[] creates the entry on first use; a second classDef of the same name is applied
        // on top of the first.
        m_diagram.class_defs[std::string(name)].apply(
            parse_style_list(trim(s.substr(name.size()))));
    }

    // "class a,b name"; spaces may follow the commas, so the name is the last word.
    void class_statement(std::string_view s) {
        // In "a, b hot" the last space is at 4, which gives the ids "a, b" and the name "hot". A
        // single word leaves the name empty and is reported.
        std::size_t space = s.find_last_of(" \t");
        std::string_view ids = space == std::string_view::npos ? s : trim(s.substr(0, space));
        std::string_view name = space == std::string_view::npos ? "" : s.substr(space + 1);
        if (ids.empty() || name.empty())
            return fail(offset_of(s) + s.size(),
                        "unexpected end of line, expected states and a class name");
        std::size_t start = 0;
        // The last id ends at ids.size(), which puts `start` one past it and ends the loop: for
        // "a,b" `start` takes the values 0, 2 and 4. A trailing comma gives an empty id, which is
        // skipped.
        while (start <= ids.size()) {
            std::size_t comma = ids.find(',', start);
            if (comma == std::string_view::npos)
                comma = ids.size();
            std::string_view id = trim(ids.substr(start, comma - start));
            // A class given to a state not yet seen waits for it; it draws no state itself.
            if (auto it = m_diagram.state_index.find(std::string(id));
                it != m_diagram.state_index.end())
                m_diagram.states[it->second].classes.emplace_back(name);
            else if (!id.empty() && m_pending_classes.size() < kMaxNodes)
                m_pending_classes[std::string(id)].emplace_back(name);
            start = comma + 1;
        }
    }

    // Unlike a class statement, this creates the states it names. The ids are one word here, so no
    // space may follow a comma.
    void style_statement(std::string_view s) {
        std::string_view ids = first_word(s);
        if (ids.empty())
            return fail(offset_of(s), "unexpected end of line, expected a state");
        StyleProps props = parse_style_list(trim(s.substr(ids.size())));
        std::size_t start = 0;
        while (start <= ids.size()) {
            std::size_t comma = ids.find(',', start);
            if (comma == std::string_view::npos)
                comma = ids.size();
            std::string_view id = trim(ids.substr(start, comma - start));
            if (!id.empty()) {
                auto index = state_named(id, offset_of(id));
                if (!index)
                    return;
                m_diagram.states[*index].style.apply(props);
            }
            start = comma + 1;
        }
    }

    std::string_view m_text;
    // Byte offset of the next newline to step over; see run.
    std::size_t m_pos = 0;
    // Transitions, notes and m_scopes refer to its states by index, so states must not be removed
    // or reordered while parsing.
    StateDiagram m_diagram;
    // Indices of the open composite states, the innermost last; empty at the top level.
    std::vector<std::size_t> m_scopes;
    // Set while the lines of a multi-line note are being collected.
    std::optional<StateNote> m_note;
    // Classes for ids not seen yet. Entries whose state never appears are dropped with the parser,
    // without an error.
    std::map<std::string, std::vector<std::string>> m_pending_classes;
    // The first error; once set, it ends the loop in run and becomes the result.
    std::optional<ParseError> m_error;
    // True between an accDescr line that opens a brace and the line that closes it.
    bool m_in_description = false;
};

} // namespace

std::variant<StateDiagram, ParseError> parse_state_diagram(std::string_view body,
                                                           std::size_t offset) {
    return StateParser(body, offset).run();
}

} // namespace mermaid
