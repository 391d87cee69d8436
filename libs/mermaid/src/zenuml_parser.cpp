/*
 * Reads ZenUML text in one recursive descent pass and builds the event list of a sequence diagram.
 * The statement loop picks a handler by the first word; handlers recurse into "{ }" bodies and
 * append messages, block marks and deactivations in source order. A stack of running calls tells
 * who sends a nested call and where a return goes. Many results are keyed by the index of the next
 * event, so they must be recorded before that event is pushed. The first error stops the loops,
 * and the partial diagram is then dropped.
 */
#include "text_scan.h"
#include "zenuml_model.h"

#include "source_preamble.h"

#include <cctype>
#include <utility>

namespace mermaid {

namespace {

// Bytes from 0x80 up count as letters, so UTF-8 names need no quotes. The casts are needed because
// isalnum is undefined for negative char values. A '-' or '.' ends a word, which is what lets
// "A->B" and "A.call" split without spaces.
bool is_id_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Holds the read position and everything built so far, so one object parses one text. Handlers
// return early after a failure without tidying up the counters or the call stack, as nothing is
// read after an error.
class ZenumlParser {
public:
    // The whole text is kept rather than cut at the offset, so that positions in errors and events
    // count from the start of the body. Anything up to the first space counts as the keyword.
    ZenumlParser(std::string_view body, std::size_t offset)
        : m_text(body)
        , m_pos(offset) {
        while (m_pos < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos; // the keyword
    }

    std::variant<ZenumlDiagram, ParseError> run() {
        statements(false);
        if (m_error)
            return *m_error;
        // Moves the diagram out, so run() can be called only once per parser.
        return std::move(m_out);
    }

private:
    // A synchronous call whose body is being read. Its fields are participant indices, and it
    // stays on the stack until its closing brace or, without a body, only for a moment.
    struct Call {
        std::size_t caller, callee;
        std::size_t fragments = 0; // fragment depth at the call, so nested returns are told apart
        bool returned = false;
    };

    // Keeps the first error and ignores later ones. Callers may therefore report a general failure
    // after a helper has already given the exact one, as with an unclosed quote in name().
    ParseError fail(std::size_t at, std::string what) {
        if (!m_error) {
            auto [line, column] = line_and_column(m_text, std::min(at, m_text.size()));
            m_error = ParseError{std::move(what), line, column};
        }
        return *m_error;
    }

    // Spaces, newlines, ';' and "//" comments.
    void skip() {
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            // A comma separates statements just as ';' does, so "A, B" in a group declares two
            // participants.
            if (std::isspace(static_cast<unsigned char>(c)) || c == ';' || c == ',')
                ++m_pos;
            else if (m_text.substr(m_pos).starts_with("//"))
                comment();
            else
                break;
        }
    }

    // A "// text" line is shown above the next message or fragment. Look-aheads read the same
    // comment again, so each is kept once, by where it starts.
    void comment() {
        std::size_t start = m_pos;
        m_pos += 2;
        std::string_view text = rest_of_line();
        // The npos test has to come first: npos means that no comment has been read yet, and it is
        // larger than any start. When a look-ahead is undone and the same line is read again, the
        // position still moves past it but the text isn't added twice.
        if (m_comment_end != std::string_view::npos && start < m_comment_end)
            return;
        m_comment_end = m_pos;
        if (text.empty())
            return;
        // Comment lines that follow each other gather into one block, a line each, until an event
        // takes them.
        if (!m_pending_comment.empty())
            m_pending_comment += '\n';
        // Comments are Markdown; their code spans show as plain text.
        for (char ch : text.substr(0, kMaxLabelBytes))
            if (ch != '`')
                m_pending_comment += ch;
    }

    // Stays on the line, unlike skip(). Whatever belongs to a statement's head is looked for with
    // this, so a newline ends the head.
    void skip_inline() {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
    }

    std::size_t rest_of_line_end() const {
        std::size_t end = m_text.find('\n', m_pos);
        return end == std::string_view::npos ? m_text.size() : end;
    }

    std::string_view rest_of_line() {
        std::size_t end = rest_of_line_end();
        std::string_view text = trim(m_text.substr(m_pos, end - m_pos));
        // Stops on the newline, not after it; skip() takes it later.
        m_pos = end;
        return text;
    }

    // May return an empty view, which leaves the position where it was. Callers use that to detect
    // that no word is here.
    std::string_view word() {
        std::size_t start = m_pos;
        while (m_pos < m_text.size() && is_id_char(m_text[m_pos]))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    // A name: an identifier or a quoted string.
    std::optional<std::string> name() {
        // A null result means either that no name starts here, with nothing reported, or that the
        // quote never closes, which is reported here. An empty pair of quotes gives an empty name,
        // not null.
        if (m_pos < m_text.size() && m_text[m_pos] == '"') {
            std::size_t close = m_text.find('"', m_pos + 1);
            if (close == std::string_view::npos) {
                fail(m_pos, "expected a closing '\"'");
                return std::nullopt;
            }
            std::string out(m_text.substr(m_pos + 1, close - m_pos - 1));
            m_pos = close + 1;
            return out;
        }
        std::string_view w = word();
        if (w.empty())
            return std::nullopt;
        return std::string(w);
    }

    // Moves past spaces and tabs even when the answer is no, but never past the character asked
    // for.
    bool peek(char c) {
        skip_inline();
        return m_pos < m_text.size() && m_text[m_pos] == c;
    }

    // The text between balanced parentheses, the '(' at m_pos.
    std::optional<std::string> parenthesised() {
        std::size_t open = m_pos;
        int depth = 0;
        for (; m_pos < m_text.size(); ++m_pos) {
            char c = m_text[m_pos];
            // Jumps over quoted text, so a ')' inside quotes doesn't close the list: m(")") gives
            // the argument ")" with its quotes.
            if (c == '"') {
                std::size_t close = m_text.find('"', m_pos + 1);
                if (close == std::string_view::npos)
                    break;
                m_pos = close;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                ++m_pos;
                // The position is already past the ')', so the length leaves out both parentheses.
                // For "(ab)" at 0 the position is 4, and 4 - 0 - 2 = 2 characters are kept.
                std::string inside(trim(m_text.substr(open + 1, m_pos - open - 2)));
                if (inside.size() > kMaxLabelBytes) {
                    fail(open, "the text is too long");
                    return std::nullopt;
                }
                return inside;
            }
        }
        fail(open, "expected ')' to close '('");
        return std::nullopt;
    }

    // Finds a participant by id or adds it at the end, so the order of first mention becomes the
    // order of the indices. The type, stereotype, colour and messaged lists run parallel to the
    // participants and must grow together with them.
    std::size_t participant(const std::string& id) {
        for (std::size_t i = 0; i < m_out.sequence.participants.size(); ++i)
            if (m_out.sequence.participants[i].id == id)
                return i;
        Participant p;
        p.id = id;
        p.label = id;
        m_out.sequence.participants.push_back(std::move(p));
        m_out.participant_types.emplace_back();
        m_out.stereotypes.emplace_back();
        m_out.colors.emplace_back();
        m_messaged.push_back(false);
        std::size_t index = m_out.sequence.participants.size() - 1;
        // Only a participant first named inside the group joins its box; one that already existed
        // stays where it was.
        if (m_box >= 0) {
            m_out.sequence.participants[index].box = m_box;
            m_out.sequence.boxes[m_box].participants.push_back(index);
        }
        return index;
    }

    // Who sends a call that names no sender: the callee of the innermost running call, else the
    // participant named by @Starter, else the hidden starter. Creating the hidden starter shifts
    // every participant index by one, so an index taken before this call may be stale after it.
    // Callers ask for the sender first and look up the target afterwards.
    std::size_t caller() {
        if (!m_calls.empty())
            return m_calls.back().callee;
        if (!m_starter_name.empty())
            return participant(m_starter_name);
        if (!m_out.starter) {
            // Inserted first so that top-level calls come in from the left.
            Participant p;
            p.id = "_starter_";
            m_out.sequence.participants.insert(m_out.sequence.participants.begin(), p);
            m_out.participant_types.insert(m_out.participant_types.begin(), "");
            m_out.stereotypes.insert(m_out.stereotypes.begin(), "");
            m_out.colors.insert(m_out.colors.begin(), std::nullopt);
            m_messaged.insert(m_messaged.begin(), false);
            // Indices stored earlier have to follow the shift: a message 0 to 1 becomes 1 to 2.
            // Event indices, such as the keys of the frame names, don't change.
            for (SequenceEvent& e : m_out.sequence.events) {
                ++e.message.from;
                ++e.message.to;
                ++e.participant;
            }
            for (ParticipantBox& box : m_out.sequence.boxes)
                for (std::size_t& member : box.participants)
                    ++member;
            for (Call& call : m_calls) {
                ++call.caller;
                ++call.callee;
            }
            m_out.starter = 0;
        }
        return *m_out.starter;
    }

    // Checked before each statement, nested ones included, so the size of the diagram is bounded
    // while it is being read.
    bool limit() {
        if (m_out.sequence.events.size() >= kMaxMessages)
            return fail(m_pos,
                        "too many statements (at most " + std::to_string(kMaxMessages) + ")"),
                   false;
        if (m_out.sequence.participants.size() > kMaxParticipants)
            return fail(m_pos,
                        "too many participants (at most " + std::to_string(kMaxParticipants) + ")"),
                   false;
        return true;
    }

    void event(SequenceEvent e) {
        e.line = line_and_column(m_text, m_pos).first;
        // Only these kinds take the waiting comment. A section, block end or deactivation leaves
        // it for the next message, divider or fragment, so a comment before a closing brace moves
        // on to what follows the block. The key is the index this event is about to get.
        if (!m_pending_comment.empty() &&
            (e.kind == SequenceEvent::Kind::Message || e.kind == SequenceEvent::Kind::Note ||
             e.kind == SequenceEvent::Kind::BlockStart)) {
            m_out.comments[m_out.sequence.events.size()] = std::move(m_pending_comment);
            m_pending_comment.clear();
        }
        m_out.sequence.events.push_back(std::move(e));
    }

    void message(std::size_t from, std::size_t to, std::string text, LineStyle line,
                 ArrowHead head) {
        SequenceEvent e;
        e.kind = SequenceEvent::Kind::Message;
        e.message.from = from;
        e.message.to = to;
        e.message.text = std::move(text);
        e.message.line = line;
        e.message.head = head;
        // Both ends count as reached, which creation() checks to decide whether "new" still
        // creates the participant.
        m_messaged[from] = true;
        m_messaged[to] = true;
        event(std::move(e));
    }

    // Counts the fragments open at this point; a section changes nothing, as it stays in the same
    // fragment. return_statement() compares this count with the one stored in the call.
    void block_event(SequenceEvent::Kind kind, BlockKind block, std::string text) {
        if (kind == SequenceEvent::Kind::BlockStart)
            ++m_fragments;
        else if (kind == SequenceEvent::Kind::BlockEnd)
            --m_fragments;
        SequenceEvent e;
        e.kind = kind;
        e.block = block;
        e.text = std::move(text);
        event(std::move(e));
    }

    // "{ statements }" after a fragment header or a call.
    bool braces() {
        skip();
        if (m_pos >= m_text.size() || m_text[m_pos] != '{')
            return fail(m_pos, unexpected(m_text.substr(m_pos, 1)) + ", expected '{'"), false;
        ++m_pos;
        // Counts every kind of brace, call bodies and groups as well as fragments, and so limits
        // the recursion. It differs from the fragment count, which only frames change.
        if (++m_depth > kMaxBlockDepth)
            return fail(m_pos, "blocks are nested too deeply (at most " +
                                   std::to_string(kMaxBlockDepth) + ")"),
                   false;
        statements(true);
        --m_depth;
        return !m_error;
    }

    // The shared loop for the top level and for bodies. Inside a body it must meet a '}', which it
    // consumes, so the caller goes on right after the block; at the top level a '}' is an error
    // and the end of the text is the normal way out.
    void statements(bool inside) {
        while (!m_error) {
            skip();
            if (m_pos >= m_text.size()) {
                if (inside)
                    fail(m_pos, "expected '}' to close the block");
                return;
            }
            if (m_text[m_pos] == '}') {
                if (!inside)
                    return void(fail(m_pos, unexpected("}") + ", expected a statement"));
                ++m_pos;
                return;
            }
            if (!limit())
                return;
            statement();
        }
    }

    void statement() {
        std::size_t start = m_pos;
        // The mark set by a lone "@return" lasts for exactly one statement: it is taken over here
        // and cleared at once, whatever that statement turns out to be.
        m_as_return = std::exchange(m_return_next, false);
        if (m_text.substr(m_pos).starts_with("==")) {
            // "== Phase two ==" divides the diagram across all lifelines.
            std::string_view line = rest_of_line();
            while (!line.empty() && line.front() == '=')
                line.remove_prefix(1);
            while (!line.empty() && line.back() == '=')
                line.remove_suffix(1);
            // A divider travels as a Note event carrying only its text. "== Phase two ==" loses
            // the signs at both ends, then the spaces, and leaves "Phase two".
            SequenceEvent e;
            e.kind = SequenceEvent::Kind::Note;
            e.note.text = std::string(trim(line).substr(0, kMaxLabelBytes));
            event(std::move(e));
            return;
        }
        if (m_text[m_pos] == '@') {
            ++m_pos;
            std::string_view type = word();
            if (type == "return" || type == "reply") {
                // "@return" over an asynchronous message draws that message as a reply.
                skip_inline();
                std::string_view line = m_text.substr(m_pos, rest_of_line_end() - m_pos);
                // With nothing after it, or with an arrow on the line, this is only a mark for the
                // next statement. In "@return A->B: ok" the position stays before "A", so the loop
                // reads the message next and draws it dotted. Other text, as in "@return value",
                // acts like a plain return.
                if (trim(line).empty() || line.find("->") != std::string_view::npos) {
                    m_return_next = true;
                    return;
                }
                return return_statement();
            }
            if (type == "Starter") {
                if (!peek('('))
                    return void(fail(m_pos, "expected '(' after @Starter"));
                auto who = parenthesised();
                if (who) {
                    // The name is kept as well as the participant, because caller() looks it up by
                    // name for each top-level call.
                    m_starter_name = *who;
                    participant(m_starter_name);
                }
                return;
            }
            skip_inline();
            std::string stereotype;
            if (m_text.substr(m_pos).starts_with("<<")) {
                std::size_t close = m_text.find(">>", m_pos);
                if (close == std::string_view::npos)
                    return void(fail(m_pos, "expected '>>' to close the stereotype"));
                stereotype = std::string(trim(m_text.substr(m_pos + 2, close - m_pos - 2)));
                m_pos = close + 2;
                skip_inline();
            }
            auto id = name();
            if (!id)
                return void(
                    fail(m_pos, unexpected(rest_of_line()) + ", expected a participant name"));
            std::size_t p = participant(*id);
            m_pending_comment.clear(); // ZenUML draws no comment on a declaration
            // A later declaration of the same name replaces the type and the stereotype, with an
            // empty one if none is given, and keeps the participant's place.
            m_out.participant_types[p] = std::string(type);
            m_out.stereotypes[p] = stereotype;
            if (type == "Actor")
                m_out.sequence.participants[p].kind = ParticipantKind::Actor;
            declaration_tail(p);
            return;
        }
        std::string_view w = word();
        if (w.empty())
            return void(
                fail(start, unexpected(m_text.substr(start, 1)) + ", expected a statement"));
        if (w == "title") {
            m_out.sequence.title = std::string(rest_of_line());
            return;
        }
        if (w == "if")
            return conditional();
        if (w == "group")
            return group();
        if (w == "while" || w == "for" || w == "forEach" || w == "foreach" || w == "loop")
            return fragment(BlockKind::Loop, "Loop", true);
        if (w == "opt")
            return fragment(BlockKind::Opt, "Opt", false);
        if (w == "par")
            return fragment(BlockKind::Par, "Par", false);
        if (w == "critical")
            return fragment(BlockKind::Critical, "Critical", false);
        if (w == "try")
            return try_catch();
        if (w == "return")
            return return_statement();
        if (w == "new")
            return creation("");
        // "Type var = A.call()" and "var = A.call()".
        std::string assigned;
        skip_inline();
        // Two words before '=' mean a type and a variable, and the type is dropped: "Order o =
        // A.get()" assigns "o". If no '=' follows the second word, the position goes back to just
        // after the first, so that "A as Label" reaches the declaration code whole.
        std::size_t save = m_pos;
        if (m_pos < m_text.size() && is_id_char(m_text[m_pos])) {
            std::string_view var = word();
            skip_inline();
            if (m_pos < m_text.size() && m_text[m_pos] == '=') {
                assigned = std::string(var);
                ++m_pos;
                skip_inline();
                start = m_pos;
                w = word();
                if (w == "new")
                    return creation(assigned);
            } else {
                m_pos = save;
            }
        } else if (m_pos < m_text.size() && m_text[m_pos] == '=') {
            assigned = std::string(w);
            ++m_pos;
            skip_inline();
            // Errors about the call should point at the call itself, not at the variable before
            // it.
            start = m_pos;
            w = word();
            if (w == "new")
                return creation(assigned);
        }
        call(std::string(w), assigned, start);
    }

    // After "@Type Name" or a bare "Name": "as Label" and a colour "#E3FCEF", in either order.
    void declaration_tail(std::size_t p) {
        // Two rounds, as there are at most two parts. In "A #E3FCEF as Label" the first round
        // reads the colour and the second the label.
        for (int part = 0; part < 2 && !m_error; ++part) {
            skip_inline();
            if (m_pos < m_text.size() && m_text[m_pos] == '#') {
                std::size_t start = m_pos;
                ++m_pos;
                word();
                m_out.colors[p] = parse_color(m_text.substr(start, m_pos - start));
                continue;
            }
            std::size_t save = m_pos;
            // The "as" must be a word of its own with a space or tab after it. Otherwise the word
            // is given back and read as the next statement, which is how "@Actor A  B" goes on to
            // declare B.
            if (word() != "as" ||
                (m_pos < m_text.size() && m_text[m_pos] != ' ' && m_text[m_pos] != '\t')) {
                m_pos = save;
                return;
            }
            skip_inline();
            std::size_t at = m_pos;
            auto label = name();
            if (!label)
                return void(fail(at, unexpected(rest_of_line()) + ", expected a name after 'as'"));
            m_out.sequence.participants[p].label = std::move(*label);
        }
    }

    // Tells apart the three forms that start with a name: an arrow, a '.' or neither. The assigned
    // variable makes sense only with a call, so a bare name after '=' is refused.
    void call(std::string target, const std::string& assigned, std::size_t start) {
        skip_inline();
        if (m_text.substr(m_pos).starts_with("->")) {
            // "A->B: text" is an asynchronous message.
            m_pos += 2;
            skip_inline();
            auto to = name();
            if (!to)
                return void(fail(m_pos, unexpected(rest_of_line()) + ", expected a participant"));
            // "A->B.method()" is a call from A rather than from the current caller.
            if (m_pos < m_text.size() && m_text[m_pos] == '.') {
                std::size_t from = participant(target);
                return sync_call(from, *to, assigned, start);
            }
            // The sender is looked up first, so in "A->B" with two new names A gets the lower
            // index. No call is put on the stack here: an asynchronous message runs no body and
            // leaves the current caller as it is.
            std::size_t from = participant(target), dest = participant(*to);
            skip_inline();
            std::string text;
            if (m_pos < m_text.size() && m_text[m_pos] == ':') {
                ++m_pos;
                text = std::string(rest_of_line());
            }
            message(from, dest, text, m_as_return ? LineStyle::Dotted : LineStyle::Solid,
                    ArrowHead::Open);
            return;
        }
        if (m_pos >= m_text.size() || m_text[m_pos] != '.') {
            if (!assigned.empty())
                return void(fail(m_pos, unexpected(m_text.substr(m_pos, 1)) + ", expected '.'"));
            // A bare name declares a participant, "A as Label" with a shown name.
            std::size_t p = participant(target);
            m_pending_comment.clear();
            declaration_tail(p);
            return;
        }
        sync_call(std::nullopt, target, assigned, start);
    }

    // "Target.method(args) { body }", the '.' at m_pos.
    void sync_call(std::optional<std::size_t> source, const std::string& target,
                   const std::string& assigned, std::size_t start) {
        ++m_pos;
        std::string_view method = word();
        if (method.empty())
            return void(
                fail(m_pos, unexpected(m_text.substr(m_pos, 1)) + ", expected a method name"));
        std::string text(method);
        if (peek('(')) {
            auto args = parenthesised();
            if (!args)
                return;
            // The parentheses are kept as written: "A.get()" is labelled "get()", while "A.get" is
            // labelled "get".
            text += "(" + *args + ")";
        }
        // The order matters: caller() may insert the hidden starter at the front, which would make
        // a target index taken earlier wrong. A given source is not affected, since caller() isn't
        // asked then.
        std::size_t from = source ? *source : caller(), to = participant(target);
        if (m_out.starter && from == *m_out.starter && to == *m_out.starter)
            return void(fail(start, "a call needs a participant"));
        message(from, to, text, LineStyle::Solid, ArrowHead::Filled);
        run_call(from, to, assigned, has_body());
    }

    // Whether a "{ body }" follows, on this line or the next ones.
    bool has_body() {
        skip_inline();
        std::size_t look = m_pos;
        while (look < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[look])))
            ++look;
        return look < m_text.size() && m_text[look] == '{';
    }

    // The call just sent: its body, then its answer to an assignment or its end.
    void run_call(std::size_t from, std::size_t to, const std::string& assigned, bool body) {
        // Relies on the call's message being the last event, so this has to run right after
        // message(). From here on the activation must be ended exactly once: by a return, by the
        // reply to an assignment or by a Deactivate event.
        m_out.sequence.events.back().message.activate_target = true;
        m_calls.push_back({from, to, m_fragments});
        if (body && !braces())
            return;
        // The copy is taken after the body, because return_statement() may have set its flag
        // there.
        Call done = m_calls.back();
        m_calls.pop_back();
        // "x = A.get()" without a body sends a dotted "x" back from A, which also ends the
        // activation. If the body already returned at its own level, that return has served as the
        // reply and the variable name isn't drawn. "A.get()" alone gets just the Deactivate event.
        if (!done.returned && !assigned.empty()) {
            message(done.callee, done.caller, assigned, LineStyle::Dotted, ArrowHead::Open);
            m_out.sequence.events.back().message.deactivate_source = true;
        } else if (!done.returned) {
            SequenceEvent e;
            e.kind = SequenceEvent::Kind::Deactivate;
            e.participant = done.callee;
            event(std::move(e));
        }
    }

    void creation(const std::string& assigned) {
        skip_inline();
        auto target = name();
        if (!target)
            return void(
                fail(m_pos, unexpected(rest_of_line()) + ", expected a participant after 'new'"));
        std::string text = "«create»";
        if (peek('(')) {
            auto args = parenthesised();
            if (!args)
                return;
            if (!args->empty())
                text = "«" + *args + "»";
        }
        // Taken before the search below, since it may shift the indices.
        std::size_t from = caller();
        // A participant is created here unless a message reached it before (a declaration
        // alone leaves it to be created).
        std::optional<std::size_t> known;
        for (std::size_t i = 0; i < m_out.sequence.participants.size(); ++i)
            if (m_out.sequence.participants[i].id == *target)
                known = i;
        // Has to be settled before participant() adds the name and before message() marks it as
        // reached.
        bool used = known && m_messaged[*known];
        std::size_t to = participant(*target);
        if (!used && !m_out.sequence.participants[to].created_by) {
            // The index of the message sent below, which is the next event, so nothing may be
            // pushed in between.
            m_out.sequence.participants[to].created_by = m_out.sequence.events.size();
            // "order = new Order()" names the new participant "order:Order".
            if (!assigned.empty())
                m_out.sequence.participants[to].label = assigned + ":" + *target;
        }
        message(from, to, text, LineStyle::Solid, ArrowHead::Open);
        // "new A() { body }" runs the constructor's body from the new participant.
        bool body = has_body();
        // A plain "new A()" is only a message: it opens no activation and needs no end.
        if (body || !assigned.empty())
            run_call(from, to, assigned, body);
    }

    // Answers the innermost running call. The rest of the line is consumed in every case, so an
    // ignored return doesn't leave its text to be read as a statement.
    void return_statement() {
        std::string text(rest_of_line());
        if (m_calls.empty())
            return; // a return at the top level has nobody to go back to
        Call& call = m_calls.back();
        if (call.returned)
            return;
        message(call.callee, call.caller, text, LineStyle::Dotted, ArrowHead::Open);
        // A return inside an if or a loop is one way out; the call stays active after it.
        if (call.fragments == m_fragments) {
            call.returned = true;
            m_out.sequence.events.back().message.deactivate_source = true;
        }
    }

    // "group Name { @Type A  B }": participants drawn in one box.
    void group() {
        skip_inline();
        ParticipantBox box;
        if (m_pos < m_text.size() && m_text[m_pos] != '{')
            if (auto title = name())
                box.title = *title;
        if (m_box >= 0)
            return void(fail(m_pos, "groups of participants cannot be nested"));
        // While this is set, participant() puts new names into the box. The box must already be in
        // the list when the body is read, since names are added to it by index.
        m_box = int(m_out.sequence.boxes.size());
        m_out.sequence.boxes.push_back(std::move(box));
        braces();
        m_box = -1;
    }

    void fragment(BlockKind kind, const char* title, bool condition) {
        std::string text;
        if (peek('(')) {
            auto inside = parenthesised();
            if (!inside)
                return;
            text = *inside;
        } else if (condition) {
            return void(fail(m_pos, unexpected(m_text.substr(m_pos, 1)) + ", expected '('"));
        }
        // Stored before the start event is pushed, so the key is that event's own index.
        m_out.frame_names[m_out.sequence.events.size()] = title;
        block_event(SequenceEvent::Kind::BlockStart, kind, text);
        if (!braces())
            return;
        block_event(SequenceEvent::Kind::BlockEnd, kind, "");
    }

    void conditional() {
        if (!peek('('))
            return void(fail(m_pos, unexpected(m_text.substr(m_pos, 1)) + ", expected '('"));
        auto condition = parenthesised();
        if (!condition)
            return;
        m_out.frame_names[m_out.sequence.events.size()] = "Alt";
        block_event(SequenceEvent::Kind::BlockStart, BlockKind::Alt, *condition);
        if (!braces())
            return;
        while (!m_error) {
            // Looks for "else" past newlines and comments. If it isn't there, everything is given
            // back, and comment() recognises the lines it has already read, so a comment after the
            // block still goes to the next statement.
            std::size_t save = m_pos;
            skip();
            if (word() != "else") {
                m_pos = save;
                break;
            }
            skip_inline();
            std::size_t before_if = m_pos;
            std::string text = "else";
            if (word() == "if") {
                if (!peek('('))
                    return void(
                        fail(m_pos, unexpected(m_text.substr(m_pos, 1)) + ", expected '('"));
                auto c = parenthesised();
                if (!c)
                    return;
                // An "else if" section shows only its condition, while a plain "else" shows that
                // word.
                text = *c;
            } else {
                m_pos = before_if;
            }
            block_event(SequenceEvent::Kind::BlockSection, BlockKind::Alt, text);
            if (!braces())
                return;
        }
        block_event(SequenceEvent::Kind::BlockEnd, BlockKind::Alt, "");
    }

    void try_catch() {
        m_out.frame_names[m_out.sequence.events.size()] = "Try";
        // Uses the Critical kind for its sections; the stored "Try" name is what sets it apart
        // from a real "critical" block.
        block_event(SequenceEvent::Kind::BlockStart, BlockKind::Critical, "");
        if (!braces())
            return;
        while (!m_error) {
            std::size_t save = m_pos;
            skip();
            std::string_view w = word();
            // Takes any number of catch and finally parts in any order. Each becomes a section,
            // labelled for example "catch(e)" or "finally".
            if (w != "catch" && w != "finally") {
                m_pos = save;
                break;
            }
            std::string text(w);
            if (w == "catch" && peek('(')) {
                auto inside = parenthesised();
                if (!inside)
                    return;
                text += "(" + *inside + ")";
            }
            block_event(SequenceEvent::Kind::BlockSection, BlockKind::Critical, text);
            if (!braces())
                return;
        }
        block_event(SequenceEvent::Kind::BlockEnd, BlockKind::Critical, "");
    }

    std::string_view m_text;
    std::size_t m_pos;
    ZenumlDiagram m_out;
    // The calls whose bodies are being read, innermost last; empty at the top level.
    std::vector<Call> m_calls;
    std::string m_starter_name;
    std::size_t m_depth = 0;
    std::size_t m_fragments = 0;
    int m_box = -1; // the participant group being declared
    std::string m_pending_comment;
    // Runs parallel to the participants, so it also shifts when the hidden starter is inserted.
    std::vector<bool> m_messaged; // per participant: reached by a message already
    bool m_return_next = false;   // after "@return": the next message is a reply
    bool m_as_return = false;     // the statement being read is such a reply
    std::size_t m_comment_end = std::string_view::npos; // the end of the last comment read
    std::optional<ParseError> m_error;
};

} // namespace

// The offset is where the diagram's keyword starts in the body. Gives either the full diagram or
// the first error, never a partial result.
std::variant<ZenumlDiagram, ParseError> parse_zenuml(std::string_view body, std::size_t offset) {
    return ZenumlParser(body, offset).run();
}

} // namespace mermaid
