/*
 * Turns the text of a class diagram into a ClassDiagram, or into the first ParseError met. run()
 * walks the text line by line and gives each trimmed line to statement(), which goes by its first
 * word to a handler or else treats it as a relation or a member. The handlers consume a
 * string_view from the front and create classes through class_named(), so a class may be used
 * before it is declared. An open class body and a stack of open namespaces carry context from one
 * line to the next. Member and generic text is rewritten into its shown form by two free functions
 * at the end.
 */
#include "class_parser.h"

#include "flowchart_parser.h"
#include "source_preamble.h"
#include "text_scan.h"

#include <mermaid/mermaid.h>

#include <cctype>

namespace mermaid {

namespace {

// Bytes from 0x80 up count as name characters, which keeps UTF-8 names in one piece. The casts
// matter because std::isalnum is undefined for negative values. A hyphen is left out here, since
// read_name() has to tell it from the start of an arrow.
bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Pairs the spelling of a relation's end with its meaning. relation_token() takes the first entry
// that fits, so the order of the tables counts.
struct EndToken {
    std::string_view text;
    RelationEnd end;
};

// Longest first within each side.
constexpr EndToken kLeftEnds[] = {{"<|", RelationEnd::Inheritance},
                                  {"()", RelationEnd::Lollipop},
                                  {"*", RelationEnd::Composition},
                                  {"o", RelationEnd::Aggregation},
                                  {"<", RelationEnd::Arrow}};
// The "o" entry needs an extra check in relation_token(), because a class name directly after the
// line can begin with that letter.
constexpr EndToken kRightEnds[] = {{"|>", RelationEnd::Inheritance},
                                   {"()", RelationEnd::Lollipop},
                                   {"*", RelationEnd::Composition},
                                   {"o", RelationEnd::Aggregation},
                                   {">", RelationEnd::Arrow}};

// Good for one run() only, which moves the finished diagram out. The parser keeps a view of the
// text, so the text must outlive it.
class ClassParser {
public:
    // The offset is where the diagram's keyword starts. The whole body is kept rather than cut
    // there, so that error positions count from the start of body.
    ClassParser(std::string_view body, std::size_t offset)
        : m_text(body)
        , m_pos(offset) {}

    std::variant<ClassDiagram, ParseError> run() {
        // The header's first word is stepped over without being checked here, and anything else on
        // that line is an error.
        std::size_t header_end = line_end(m_pos);
        std::size_t after_keyword = m_pos;
        while (after_keyword < header_end &&
               !std::isspace(static_cast<unsigned char>(m_text[after_keyword])))
            ++after_keyword;
        std::string_view rest = trim(m_text.substr(after_keyword, header_end - after_keyword));
        if (!rest.empty())
            fail(after_keyword + (rest.data() - m_text.data() - after_keyword),
                 unexpected(rest) + ", expected a new line");
        m_pos = header_end;
        // At the top of each round m_pos stands on the newline that ended the previous line, hence
        // the step forward. After a last line without a newline it equals the text's size, which
        // ends the loop.
        while (!m_error && m_pos < m_text.size()) {
            ++m_pos;
            std::size_t end = line_end(m_pos);
            std::string_view line = m_text.substr(m_pos, end - m_pos);
            std::string_view statement_text = trim(line);
            if (!statement_text.empty())
                statement(statement_text);
            m_pos = end;
        }
        // A class is tested before the namespaces because it can only be the innermost open block:
        // while its body is open, no line can open a namespace.
        if (!m_error && m_open_class)
            fail(m_text.size(),
                 "expected '}' to close class '" + m_diagram.classes[*m_open_class].id + "'");
        if (!m_error && !m_open_namespaces.empty())
            fail(m_text.size(), "expected '}' to close namespace '" +
                                    m_diagram.namespaces[m_open_namespaces.back()].name + "'");
        if (m_error)
            return *m_error;
        return std::move(m_diagram);
    }

private:
    std::size_t line_end(std::size_t from) const {
        std::size_t end = m_text.find('\n', from);
        return end == std::string_view::npos ? m_text.size() : end;
    }

    // The part must be a slice of m_text, as this subtracts raw pointers. A view of a copied
    // string, such as the list in css_class(), must not be passed.
    std::size_t offset_of(std::string_view part) const {
        return static_cast<std::size_t>(part.data() - m_text.data());
    }

    // Only the first error is kept, so a caller may report again after a helper has failed without
    // hiding the real cause. Nothing is thrown: callers have to test m_error or an empty optional
    // and return.
    void fail(std::size_t at, std::string what) {
        if (m_error)
            return;
        auto [line, column] = line_and_column(m_text, at);
        m_error = ParseError{std::move(what), line, column};
    }

    void statement(std::string_view s) {
        if (s.size() > kMaxLabelBytes)
            return fail(offset_of(s), "a statement is too long (at most " +
                                          std::to_string(kMaxLabelBytes) + " bytes)");
        // This comes before the keyword tests, so inside a class body a line such as "note text"
        // is a member and not a statement.
        if (m_open_class)
            return class_body_line(s);
        // Class bodies handle their own closing brace, so a lone one that arrives here closes the
        // innermost namespace.
        if (s == "}") {
            if (m_open_namespaces.empty())
                return fail(offset_of(s), "unexpected token '}', expected a statement");
            m_open_namespaces.pop_back();
            return;
        }
        // Keywords are tried before relations. A line whose first word is "link" is therefore
        // never read as a relation, even if a class has that name.
        std::string_view word = first_word(s);
        std::string_view rest = trim(s.substr(word.size()));
        if (word == "direction") {
            if (auto direction = direction_word(rest))
                m_diagram.direction = *direction;
            else
                fail(offset_of(rest),
                     unexpected(rest) + ", expected a direction (TB, TD, BT, LR or RL)");
            return;
        }
        if (word == "class")
            return class_statement(rest);
        if (word == "namespace")
            return namespace_statement(rest);
        if (word == "note")
            return note_statement(rest);
        if (word == "classDef")
            return class_def(rest);
        if (word == "cssClass")
            return css_class(rest);
        if (word == "style")
            return style_statement(rest);
        if (word == "click" || word == "callback" || word == "link" ||
            word.starts_with("accTitle") || word.starts_with("accDescr"))
            return skip_statement(s);
        if (s.starts_with("<<"))
            return annotation_statement(s);
        relation_or_member(s);
    }

    // accDescr { ... } may span lines; everything else here ends with its line.
    void skip_statement(std::string_view s) {
        if (s.starts_with("accDescr") && s.find('{') != std::string_view::npos &&
            s.find('}') == std::string_view::npos) {
            std::size_t close = m_text.find('}', offset_of(s));
            std::size_t stop = close == std::string_view::npos ? m_text.size() : close;
            m_pos = line_end(stop) == m_text.size() ? m_text.size() : stop;
        }
    }

    // A class name, possibly in backticks, with an optional generic part.
    struct Name {
        // The key in class_index, without the generic part: "List~int~" has the id "List" and the
        // label "List<int>", so both spellings mean the same class.
        std::string id;
        std::string label;
    };

    // Takes the name off the front of s and leaves the remainder, untrimmed, to the caller. An
    // empty result means that fail() has already been called.
    std::optional<Name> read_name(std::string_view& s) {
        Name name;
        // Backticks allow characters that a plain name can't hold, such as spaces. An empty pair
        // is refused, so an id is never empty.
        if (!s.empty() && s.front() == '`') {
            std::size_t close = s.find('`', 1);
            if (close == std::string_view::npos || close == 1) {
                fail(offset_of(s), "unexpected token '`', expected a class name");
                return std::nullopt;
            }
            name.id = std::string(s.substr(1, close - 1));
            s.remove_prefix(close + 1);
        } else {
            std::size_t n = 0;
            // A hyphen belongs to the name only between two name characters. "my-class" is read
            // whole, while "A-->B" stops after "A" because the first hyphen is followed by another
            // one.
            while (n < s.size() && (is_name_char(s[n]) || (s[n] == '-' && n + 1 < s.size() &&
                                                           is_name_char(s[n + 1]) && n > 0)))
                ++n;
            if (n == 0) {
                fail(offset_of(s), unexpected(first_word(s)) + ", expected a class name");
                return std::nullopt;
            }
            name.id = std::string(s.substr(0, n));
            s.remove_prefix(n);
        }
        name.label = name.id;
        if (!s.empty() && s.front() == '~') {
            std::size_t n = 0;
            // Stopping at a colon, a bracket, a brace or a quote leaves a ":::" suffix, a label, a
            // body or a cardinality for the caller to read.
            while (n < s.size() && !std::isspace(static_cast<unsigned char>(s[n])) && s[n] != '[' &&
                   s[n] != '{' && s[n] != ':' && s[n] != '"')
                ++n;
            name.label += class_generics(s.substr(0, n));
            s.remove_prefix(n);
        }
        return name;
    }

    // Finds the class or creates it. It returns an index because references into the vector may
    // dangle once another class is added.
    std::size_t class_named(const Name& name) {
        auto it = m_diagram.class_index.find(name.id);
        if (it != m_diagram.class_index.end()) {
            ClassBox& box = m_diagram.classes[it->second];
            // A later mention can add the generic part: after "Box", "Box~T~" changes the label to
            // "Box<T>". A label that already differs from the id is kept.
            if (name.label.size() > box.label.size() && box.label == box.id)
                box.label = name.label;
            return it->second;
        }
        // Classes and notes share one limit. The 0 returned on failure is only a filler and may
        // not be a valid index, so callers check m_error before they use it.
        if (m_diagram.classes.size() + m_diagram.notes.size() >= kMaxNodes) {
            fail(m_text.size(), "too many classes (at most " + std::to_string(kMaxNodes) + ")");
            return 0;
        }
        ClassBox box;
        box.id = name.id;
        box.label = name.label;
        // Only a new class takes the open namespace here. A mere mention inside a namespace
        // doesn't move a class that exists already; class_statement() can do that.
        if (!m_open_namespaces.empty())
            box.namespace_index = int(m_open_namespaces.back());
        m_diagram.class_index[box.id] = m_diagram.classes.size();
        m_diagram.classes.push_back(std::move(box));
        return m_diagram.classes.size() - 1;
    }

    // ":::name" after a class name.
    void style_suffix(std::string_view& s, std::size_t index) {
        if (!s.starts_with(":::"))
            return;
        s.remove_prefix(3);
        // Unlike in a class name, a hyphen may stand anywhere in a style name, even first or last.
        std::size_t n = 0;
        while (n < s.size() && (is_name_char(s[n]) || s[n] == '-'))
            ++n;
        if (n == 0)
            return fail(offset_of(s), unexpected(first_word(s)) + ", expected a class name");
        m_diagram.classes[index].classes.emplace_back(s.substr(0, n));
        s.remove_prefix(n);
    }

    void class_statement(std::string_view s) {
        auto name = read_name(s);
        if (!name)
            return;
        std::size_t index = class_named(*name);
        if (m_error)
            return;
        ClassBox& box = m_diagram.classes[index];
        // A class first met outside any namespace joins the one it is declared in. After "A -->
        // B", a "class B" inside a namespace moves B there, but a class that already has a
        // namespace keeps it.
        if (box.namespace_index < 0 && !m_open_namespaces.empty())
            box.namespace_index = int(m_open_namespaces.back());
        if (s.starts_with("[")) {
            std::size_t close = s.find(']');
            if (close == std::string_view::npos)
                return fail(offset_of(s), "expected ']' to close the class label");
            std::string_view label = trim(s.substr(1, close - 1));
            // The length test stops a single quote character from being taken as both the opening
            // and the closing one.
            if (label.size() >= 2 && label.front() == '"' && label.back() == '"')
                label = label.substr(1, label.size() - 2);
            m_diagram.classes[index].label = std::string(label);
            s.remove_prefix(close + 1);
        }
        style_suffix(s, index);
        if (m_error)
            return;
        s = trim(s);
        if (s.empty())
            return;
        if (s.front() != '{')
            return fail(offset_of(s), unexpected(first_word(s)) + ", expected '{' or a new line");
        // The class must be marked open before the rest of the line is handled, since
        // class_body_line() looks it up there. With "class A { +run() }" that call adds the method
        // and closes the class again.
        m_open_class = index;
        s = trim(s.substr(1));
        if (!s.empty())
            class_body_line(s);
    }

    // Handles one line of an open body. A closing brace at its end takes effect after the text
    // before it, so "+run() }" still adds its member, and a lone "}" adds nothing.
    void class_body_line(std::string_view s) {
        bool closes = false;
        if (s.ends_with("}")) {
            closes = true;
            s = trim(s.substr(0, s.size() - 1));
        }
        ClassBox& box = m_diagram.classes[*m_open_class];
        // Both tests can hold only for four characters or more, because "<<" and ">>" can't
        // overlap, so size() - 4 can't wrap around.
        if (s.starts_with("<<") && s.ends_with(">>"))
            box.annotations.emplace_back(trim(s.substr(2, s.size() - 4)));
        else if (!s.empty())
            add_member(box, s);
        if (closes)
            m_open_class.reset();
    }

    void add_member(ClassBox& box, std::string_view text) {
        // parse_class_member() sets this flag, so it has to run before the target list is chosen.
        bool is_method = false;
        ClassMember member = parse_class_member(text, is_method);
        (is_method ? box.methods : box.attributes).push_back(std::move(member));
    }

    // The brace must be on the same line. Every statement adds a new entry, so repeating a name
    // gives a second namespace and doesn't reopen the first.
    void namespace_statement(std::string_view s) {
        std::string_view name = s;
        bool opens = false;
        if (name.ends_with("{")) {
            opens = true;
            name = trim(name.substr(0, name.size() - 1));
        }
        if (name.empty())
            return fail(offset_of(s), unexpected(s) + ", expected a namespace name");
        if (!opens)
            return fail(offset_of(s) + s.size(), "unexpected end of line, expected '{'");
        if (m_open_namespaces.size() >= kMaxSubgraphDepth)
            return fail(offset_of(s), "namespaces are nested too deeply (at most " +
                                          std::to_string(kMaxSubgraphDepth) + " levels)");
        ClassNamespace ns;
        ns.name = std::string(name);
        // The parent has to be read before this namespace goes on the stack, or it would become
        // its own parent.
        ns.parent = m_open_namespaces.empty() ? -1 : int(m_open_namespaces.back());
        m_diagram.namespaces.push_back(std::move(ns));
        m_open_namespaces.push_back(m_diagram.namespaces.size() - 1);
    }

    // Reads up to the next double quote, with no escape for a quote inside. An empty pair gives an
    // empty string, which is a success; an empty optional means an error was reported. The
    // description in what goes into the message.
    std::optional<std::string> quoted(std::string_view& s, const char* what) {
        if (s.empty() || s.front() != '"') {
            fail(offset_of(s), unexpected(first_word(s)) + ", expected " + what);
            return std::nullopt;
        }
        std::size_t close = s.find('"', 1);
        if (close == std::string_view::npos) {
            fail(offset_of(s), "expected '\"' to close " + std::string(what));
            return std::nullopt;
        }
        std::string text(s.substr(1, close - 1));
        s.remove_prefix(close + 1);
        return text;
    }

    void note_statement(std::string_view s) {
        ClassNote note;
        if (first_word(s) == "for") {
            s = trim(s.substr(3));
            auto name = read_name(s);
            if (!name)
                return;
            // The target is created if it is new. The result needs no check: this fails only when
            // the shared limit is reached, and then the test further down refuses the note as
            // well.
            class_named(*name);
            note.target = name->id;
            s = trim(s);
        }
        auto text = quoted(s, "the note text in double quotes");
        if (!text)
            return;
        // "\n" in a note's text is a line break.
        std::string shown;
        shown.reserve(text->size());
        for (std::size_t i = 0; i < text->size(); ++i) {
            if ((*text)[i] == '\\' && i + 1 < text->size() && (*text)[i + 1] == 'n') {
                shown += '\n';
                ++i;
            } else {
                shown += (*text)[i];
            }
        }
        *text = std::move(shown);
        note.text = std::move(*text);
        if (m_diagram.classes.size() + m_diagram.notes.size() >= kMaxNodes)
            return fail(offset_of(s), "too many notes (at most " + std::to_string(kMaxNodes) + ")");
        m_diagram.notes.push_back(std::move(note));
    }

    void class_def(std::string_view s) {
        std::string_view names = first_word(s);
        if (names.empty())
            return fail(offset_of(s), "unexpected end of line, expected a class name");
        // Parsed once and then applied to each listed name. A name defined before keeps its entry,
        // and the new properties are applied on top.
        StyleProps props = parse_style_list(trim(s.substr(names.size())));
        std::size_t start = 0;
        // Using <= lets the last piece be handled when no comma follows. For "a,b" start goes 0,
        // 2, 4, and 4 is past the size of 3, which ends the loop. Empty pieces are skipped.
        while (start <= names.size()) {
            std::size_t comma = names.find(',', start);
            if (comma == std::string_view::npos)
                comma = names.size();
            std::string_view name = trim(names.substr(start, comma - start));
            if (!name.empty())
                m_diagram.class_defs[std::string(name)].apply(props);
            start = comma + 1;
        }
    }

    void css_class(std::string_view s) {
        auto list = quoted(s, "the class names in double quotes");
        if (!list)
            return;
        std::string_view style = trim(s);
        if (style.empty())
            return fail(offset_of(s), "unexpected end of line, expected a style class name");
        std::string_view names = *list;
        std::size_t start = 0;
        while (start <= names.size()) {
            std::size_t comma = names.find(',', start);
            if (comma == std::string_view::npos)
                comma = names.size();
            std::string_view id = trim(names.substr(start, comma - start));
            if (!id.empty()) {
                // Passing the id as the label leaves the label of an existing class as it is.
                // Unknown ids create classes.
                std::size_t index = class_named(Name{std::string(id), std::string(id)});
                if (m_error)
                    return;
                m_diagram.classes[index].classes.emplace_back(style);
            }
            start = comma + 1;
        }
    }

    void style_statement(std::string_view s) {
        auto name = read_name(s);
        if (!name)
            return;
        // Creates the class if needed, so a style may come before the declaration.
        std::size_t index = class_named(*name);
        if (m_error)
            return;
        m_diagram.classes[index].style.apply(parse_style_list(trim(s)));
    }

    void annotation_statement(std::string_view s) {
        std::size_t close = s.find(">>");
        if (close == std::string_view::npos)
            return fail(offset_of(s), "expected '>>' to close the annotation");
        std::string annotation(trim(s.substr(2, close - 2)));
        std::string_view rest = trim(s.substr(close + 2));
        auto name = read_name(rest);
        if (!name)
            return;
        std::size_t index = class_named(*name);
        if (m_error)
            return;
        m_diagram.classes[index].annotations.push_back(std::move(annotation));
    }

    // A missing cardinality is a success with an empty string, and only an unclosed quote gives an
    // empty optional. Blanks are trimmed on both sides, so the caller can test for an arrow or a
    // name straight away.
    std::optional<std::string> cardinality(std::string_view& s) {
        s = trim(s);
        if (s.empty() || s.front() != '"')
            return std::string();
        auto text = quoted(s, "a cardinality");
        s = trim(s);
        return text;
    }

    // The relation arrow at the start of `s`, if there is one.
    bool relation_token(std::string_view& s, ClassRelation& relation) {
        // Works on a copy, so that s still starts at the unread text for the error message when no
        // arrow is found.
        std::string_view t = s;
        // A left marker counts only if a line follows it directly. For "<|.. B" this sets
        // Inheritance and leaves ".. B", which then sets dashed and leaves " B" with no right
        // marker.
        for (const EndToken& token : kLeftEnds)
            if (t.starts_with(token.text) && (t.substr(token.text.size()).starts_with("--") ||
                                              t.substr(token.text.size()).starts_with(".."))) {
                relation.from_end = token.end;
                t.remove_prefix(token.text.size());
                break;
            }
        if (t.starts_with("--"))
            relation.dashed = false;
        else if (t.starts_with(".."))
            relation.dashed = true;
        else
            return false;
        t.remove_prefix(2);
        for (const EndToken& token : kRightEnds)
            if (t.starts_with(token.text)) {
                std::string_view after = t.substr(token.text.size());
                bool letter = token.text == "o";
                if (letter && !after.empty() && is_name_char(after.front()))
                    continue; // "--order" links to a class named "order"
                relation.to_end = token.end;
                t.remove_prefix(token.text.size());
                break;
            }
        s = t;
        return true;
    }

    // Decides by what follows the first name: ":::" is a style, ":" a member, nothing a bare
    // class, and anything else has to be a relation.
    void relation_or_member(std::string_view s) {
        std::string_view start = s;
        auto first = read_name(s);
        if (!first)
            return;
        // Has to be tested before the single colon, which would match this prefix too.
        if (s.starts_with(":::")) {
            std::size_t index = class_named(*first);
            if (m_error)
                return;
            style_suffix(s, index);
            s = trim(s);
            if (!m_error && !s.empty())
                fail(offset_of(s), unexpected(first_word(s)) + ", expected a new line");
            return;
        }
        s = trim(s);
        if (s.starts_with(":")) {
            std::size_t index = class_named(*first);
            if (m_error)
                return;
            std::string_view member = trim(s.substr(1));
            if (member.empty())
                return fail(offset_of(s) + 1, "unexpected end of line, expected a member");
            if (member.starts_with("<<") && member.ends_with(">>"))
                m_diagram.classes[index].annotations.emplace_back(
                    trim(member.substr(2, member.size() - 4)));
            else
                add_member(m_diagram.classes[index], member);
            return;
        }
        ClassRelation relation;
        // Relations refer to classes by id, so a generic part written here affects only the label.
        relation.from = first->id;
        auto from_card = cardinality(s);
        if (!from_card)
            return;
        relation.from_cardinality = std::move(*from_card);
        if (!relation_token(s, relation)) {
            // A name alone declares a class, but a name with just a cardinality after it is an
            // unfinished relation and therefore an error.
            if (s.empty() && relation.from_cardinality.empty()) {
                class_named(*first); // a class named on its own
                return;
            }
            return fail(offset_of(s),
                        unexpected(first_word(s)) + ", expected a relation such as '<|--' or ':'");
        }
        auto to_card = cardinality(s);
        if (!to_card)
            return;
        relation.to_cardinality = std::move(*to_card);
        if (s.empty())
            return fail(offset_of(start) + start.size(),
                        "unexpected end of line, expected a class name");
        auto second = read_name(s);
        if (!second)
            return;
        relation.to = second->id;
        s = trim(s);
        if (s.starts_with(":")) {
            std::string_view label = trim(s.substr(1));
            if (label.size() >= 2 && label.front() == '"' && label.back() == '"')
                label = label.substr(1, label.size() - 2);
            relation.label = std::string(label);
        } else if (!s.empty()) {
            return fail(offset_of(s), unexpected(first_word(s)) + ", expected ':' or a new line");
        }
        // Classes are created only once the whole line has been read. The first name goes in
        // first, which fixes the order of new classes in the diagram.
        class_named(*first);
        class_named(*second);
        if (m_error)
            return;
        if (m_diagram.relations.size() >= kMaxEdges)
            return fail(offset_of(start),
                        "too many relations (at most " + std::to_string(kMaxEdges) + ")");
        m_diagram.relations.push_back(std::move(relation));
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    ClassDiagram m_diagram;
    std::optional<std::size_t> m_open_class;
    // A stack of indexes into m_diagram.namespaces, with the innermost last.
    std::vector<std::size_t> m_open_namespaces;
    // Once set, it ends the loop in run() and becomes the result in place of the diagram.
    std::optional<ParseError> m_error;
};

bool is_generic_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

} // namespace

// Each tilde becomes one character or stays, so the length doesn't change. "Map~K,List~V~~"
// becomes "Map<K,List<V>>", and the lone tilde in "~run()" is kept because there is nothing to
// pair it with.
std::string class_generics(std::string_view text) {
    // A tilde opens a generic when a name follows it and one is still open to close;
    // otherwise it closes the innermost open one.
    std::string out;
    out.reserve(text.size());
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '~') {
            out += c;
            continue;
        }
        bool opens = i + 1 < text.size() && is_generic_char(text[i + 1]) &&
                     text.find('~', i + 1) != std::string_view::npos;
        if (opens && depth > 0 && i > 0 && is_generic_char(text[i - 1])) {
            // "~T~x": between two names; it opens only if enough tildes follow to close both.
            std::size_t following = 0;
            for (std::size_t k = i + 1; k < text.size(); ++k)
                following += text[k] == '~';
            // The open generics need depth tildes to close, and a new one needs another. In
            // "Map~K,List~V~~" the second tilde has two after it at depth 1, so it opens.
            opens = following > std::size_t(depth);
        }
        if (opens) {
            out += '<';
            ++depth;
        } else if (depth > 0) {
            out += '>';
            --depth;
        } else {
            out += c;
        }
    }
    return out;
}

// Text with a "(" and a later ")" is a method, and the rest is an attribute. "+getName() String"
// becomes "+getName() : String", while "+count int$" becomes a static "+count int".
ClassMember parse_class_member(std::string_view text, bool& is_method) {
    ClassMember member;
    text = trim(text);
    std::size_t open = text.find('(');
    // Searching from the end keeps nested parentheses in the parameter part: "on(cb(x)) int"
    // splits after the second ")".
    std::size_t close = text.rfind(')');
    is_method = open != std::string_view::npos && close != std::string_view::npos && close > open;
    // Strips at most one mark from the end: "$" for static or "*" for abstract.
    auto classifier = [&](std::string_view& s) {
        if (s.ends_with("$")) {
            member.is_static = true;
            s.remove_suffix(1);
        } else if (s.ends_with("*")) {
            member.is_abstract = true;
            s.remove_suffix(1);
        }
    };
    if (!is_method) {
        classifier(text);
        member.text = class_generics(trim(text));
        return member;
    }
    std::string_view head = text.substr(0, close + 1);
    std::string_view tail = text.substr(close + 1);
    // In a method the mark may stand right after the parentheses, as in "total()$ int", or after
    // the return type, as in "total() int$". The first place is read here and the second by
    // classifier below.
    if (tail.starts_with("$")) {
        member.is_static = true;
        tail.remove_prefix(1);
    } else if (tail.starts_with("*")) {
        member.is_abstract = true;
        tail.remove_prefix(1);
    }
    tail = trim(tail);
    classifier(tail);
    tail = trim(tail);
    std::string shown = class_generics(head);
    // Without a return type no colon is added, so "draw()*" is shown as "draw()".
    if (!tail.empty()) {
        shown += " : ";
        shown += class_generics(tail);
    }
    member.text = std::move(shown);
    return member;
}

// The body is needed only during the call, as names and texts are copied into the diagram's own
// strings.
std::variant<ClassDiagram, ParseError> parse_class_diagram(std::string_view body,
                                                           std::size_t offset) {
    return ClassParser(body, offset).run();
}

} // namespace mermaid
