/*
 * Turns the text of an entity-relationship diagram into an ErDiagram, or into the first error met
 * with its line and column. run() checks the header line, then passes each trimmed line to
 * statement(), which reads it as an attribute while an entity's block is open and otherwise picks
 * a handler by the first word. The handlers cut views from the one source text, which lets
 * offset_of() give an error its position. The first failure is kept in m_error and ends the loop,
 * so handlers simply return after failing.
 */
#include "er_parser.h"

#include "flowchart_parser.h"
#include "source_preamble.h"
#include "text_scan.h"

#include <mermaid/mermaid.h>

#include <cctype>

namespace mermaid {

namespace {

// Bytes from 0x80 up count as name characters, so UTF-8 letters can stand in bare names. The cast
// is needed because isalnum is undefined for negative values.
bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// One way of writing a cardinality and its meaning; relationship() takes the first entry of a
// table that matches.
struct CardinalityToken {
    std::string_view text;
    ErCardinality cardinality;
};

// The two tables mirror each other, because the circle or inner bar sits next to the line on both
// sides: "}o" on the left is "o{" on the right.
constexpr CardinalityToken kLeftSymbols[] = {{"|o", ErCardinality::ZeroOrOne},
                                             {"||", ErCardinality::ExactlyOne},
                                             {"}o", ErCardinality::ZeroOrMore},
                                             {"}|", ErCardinality::OneOrMore}};
constexpr CardinalityToken kRightSymbols[] = {{"o|", ErCardinality::ZeroOrOne},
                                              {"||", ErCardinality::ExactlyOne},
                                              {"o{", ErCardinality::ZeroOrMore},
                                              {"|{", ErCardinality::OneOrMore}};
// The spelled-out forms, longest first where one is the start of another.
constexpr CardinalityToken kWords[] = {
    {"one or zero", ErCardinality::ZeroOrOne},   {"zero or one", ErCardinality::ZeroOrOne},
    {"one or more", ErCardinality::OneOrMore},   {"one or many", ErCardinality::OneOrMore},
    {"many(1)", ErCardinality::OneOrMore},       {"1+", ErCardinality::OneOrMore},
    {"zero or more", ErCardinality::ZeroOrMore}, {"zero or many", ErCardinality::ZeroOrMore},
    {"many(0)", ErCardinality::ZeroOrMore},      {"0+", ErCardinality::ZeroOrMore},
    {"only one", ErCardinality::ExactlyOne},     {"1", ErCardinality::ExactlyOne},
};

// Keys are matched in capitals only; "pk" is an error in attribute().
bool is_key(std::string_view word) {
    return word == "PK" || word == "FK" || word == "UK";
}

class ErParser {
public:
    // `offset` is where the header's keyword starts in `body`. Positions in errors count from the
    // start of `body`, so lines before the header are included.
    ErParser(std::string_view body, std::size_t offset)
        : m_text(body)
        , m_pos(offset) {}

    std::variant<ErDiagram, ParseError> run() {
        // The keyword itself is skipped unread; only blanks may follow it on its line.
        std::size_t header_end = line_end(m_pos);
        std::size_t after = m_pos;
        while (after < header_end && !std::isspace(static_cast<unsigned char>(m_text[after])))
            ++after;
        std::string_view rest = trim(m_text.substr(after, header_end - after));
        if (!rest.empty())
            fail(offset_of(rest), unexpected(rest) + ", expected a new line");
        m_pos = header_end;
        while (!m_error && m_pos < m_text.size()) {
            // m_pos stands on the newline that ended the previous line, so step over it first.
            // After a final newline this leaves one empty line, which is ignored.
            ++m_pos;
            std::size_t end = line_end(m_pos);
            std::string_view line = trim(m_text.substr(m_pos, end - m_pos));
            m_pos = end;
            if (m_in_description) {
                // A multi-line accessible description ends at its closing brace.
                m_in_description = line.find('}') == std::string_view::npos;
                // Lines of the description are dropped, the one with the closing brace included,
                // along with whatever follows the brace.
                continue;
            }
            if (!line.empty())
                statement(line);
        }
        // The text ran out inside a block. The error points at the end of the text and names the
        // entity left open.
        if (!m_error && m_open)
            fail(m_text.size(),
                 "expected '}' to close entity '" + m_diagram.entities[*m_open].id + "'");
        if (m_error)
            return *m_error;
        // Moves the result out, so a parser can run only once.
        return std::move(m_diagram);
    }

private:
    std::size_t line_end(std::size_t from) const {
        std::size_t end = m_text.find('\n', from);
        return end == std::string_view::npos ? m_text.size() : end;
    }

    // Valid only for views cut from m_text, as it subtracts pointers; a view of a copied string
    // would give a meaningless position.
    std::size_t offset_of(std::string_view part) const {
        return static_cast<std::size_t>(part.data() - m_text.data());
    }

    // Keeps the first error; later calls change nothing, so a caller up the chain cannot overwrite
    // the more exact message.
    void fail(std::size_t at, std::string what) {
        if (m_error)
            return;
        auto [line, column] = line_and_column(m_text, at);
        m_error = ParseError{std::move(what), line, column};
    }

    // Finds an entity or adds it, so a name may be used before its block appears. Entities are
    // only appended, which keeps returned indexes valid. At the limit, known names still resolve
    // and only a new one fails at `at`.
    std::optional<std::size_t> entity_named(std::string_view id, std::size_t at) {
        if (auto it = m_diagram.entity_index.find(std::string(id));
            it != m_diagram.entity_index.end())
            return it->second;
        if (m_diagram.entities.size() >= kMaxNodes) {
            fail(at, "too many entities (at most " + std::to_string(kMaxNodes) + ")");
            return std::nullopt;
        }
        ErEntity entity;
        entity.id = std::string(id);
        // The index is recorded before the push, while size() is still the new entity's position
        // and before the move takes its id.
        m_diagram.entity_index[entity.id] = m_diagram.entities.size();
        m_diagram.entities.push_back(std::move(entity));
        return m_diagram.entities.size() - 1;
    }

    // An entity name (bare or in double quotes) with an optional [alias] and ":::class".
    std::optional<std::size_t> entity_ref(std::string_view& s) {
        // `s` moves past whatever is read, and the caller goes on from there. The entity is added
        // as soon as its name is known, before the alias and class are checked.
        std::size_t at = offset_of(s);
        std::string_view id;
        if (s.starts_with("\"")) {
            std::size_t close = s.find('"', 1);
            // An empty pair of quotes is refused as well as a missing closing quote.
            if (close == std::string_view::npos || close == 1) {
                fail(at, "expected '\"' to close the entity name");
                return std::nullopt;
            }
            id = s.substr(1, close - 1);
            s.remove_prefix(close + 1);
        } else {
            std::size_t n = 0;
            // A hyphen belongs to a bare name only between two name characters: LINE-ITEM is one
            // name, while "A--B" stops after A.
            while (n < s.size() &&
                   (is_name_char(s[n]) ||
                    (s[n] == '-' && n > 0 && n + 1 < s.size() && is_name_char(s[n + 1]))))
                ++n;
            if (n == 0) {
                fail(at, unexpected(first_word(s)) + ", expected an entity name");
                return std::nullopt;
            }
            id = s.substr(0, n);
            s.remove_prefix(n);
        }
        auto index = entity_named(id, at);
        if (!index)
            return std::nullopt;
        // The bracket must follow the name without a blank. The first ']' ends the alias, even
        // within quotes, and a later alias for the same entity replaces an earlier one.
        if (s.starts_with("[")) {
            std::size_t close = s.find(']');
            if (close == std::string_view::npos) {
                fail(offset_of(s), "expected ']' to close the entity's alias");
                return std::nullopt;
            }
            std::string_view alias = trim(s.substr(1, close - 1));
            if (alias.size() >= 2 && alias.front() == '"' && alias.back() == '"')
                alias = alias.substr(1, alias.size() - 2);
            m_diagram.entities[*index].alias = std::string(alias);
            s.remove_prefix(close + 1);
        }
        if (s.starts_with(":::")) {
            s.remove_prefix(3);
            std::size_t n = 0;
            while (n < s.size() && (is_name_char(s[n]) || s[n] == '-'))
                ++n;
            if (n == 0) {
                fail(offset_of(s), unexpected(first_word(s)) + ", expected a class name");
                return std::nullopt;
            }
            // Classes add up across mentions and are stored by name, whether or not a classDef
            // exists for them.
            m_diagram.entities[*index].classes.emplace_back(s.substr(0, n));
            s.remove_prefix(n);
        }
        return index;
    }

    void statement(std::string_view s) {
        if (s.size() > kMaxLabelBytes)
            return fail(offset_of(s), "a statement is too long (at most " +
                                          std::to_string(kMaxLabelBytes) + " bytes)");
        // This test comes before the keywords, so inside a block words such as "class" or "style"
        // can serve as attribute types. Only a '}' alone on its line closes a block here.
        if (m_open) {
            if (s == "}") {
                m_open.reset();
                return;
            }
            return attribute(s);
        }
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
        if (word == "classDef")
            return class_def(rest);
        if (word == "class")
            return class_statement(rest);
        if (word == "style")
            return style_statement(rest);
        if (word.starts_with("accTitle") || word.starts_with("accDescr")) {
            // Only a brace left open on this line starts a skipped block: "accDescr {" does,
            // "accDescr { short }" does not. Titles and descriptions are not stored.
            m_in_description = word.starts_with("accDescr") &&
                               s.find('{') != std::string_view::npos &&
                               s.find('}') == std::string_view::npos;
            return;
        }
        entity_or_relation(s);
    }

    // After the first entity the line may end, which just declares it, open a block with '{', or
    // continue as a relationship.
    void entity_or_relation(std::string_view s) {
        std::string_view start = s;
        auto first = entity_ref(s);
        if (!first)
            return;
        s = trim(s);
        if (s.empty())
            return;
        if (s.starts_with("{")) {
            // Set before the rest is read, because the one-argument attribute() takes its entity
            // from m_open.
            m_open = *first;
            s = trim(s.substr(1));
            if (s.ends_with("}")) {
                // The block closes on its own line, so nothing stays open and the entity is passed
                // explicitly. "A { int id PK }" yields the single attribute "int id PK"; "A {}"
                // yields none.
                m_open.reset();
                s = trim(s.substr(0, s.size() - 1));
                if (!s.empty())
                    attribute(s, *first);
            } else if (!s.empty()) {
                attribute(s);
            }
            return;
        }
        ErRelation relation;
        // Relations hold entity ids, which entity_index maps back to positions.
        relation.from = m_diagram.entities[*first].id;
        if (!relationship(s, relation))
            return;
        s = trim(s);
        auto second = entity_ref(s);
        if (!second)
            return;
        relation.to = m_diagram.entities[*second].id;
        s = trim(s);
        // The colon is required, but the label after it may be empty.
        if (!s.starts_with(":"))
            return fail(offset_of(s),
                        unexpected(first_word(s)) + ", expected ':' and the relationship's label");
        std::string_view label = trim(s.substr(1));
        if (label.size() >= 2 && label.front() == '"' && label.back() == '"')
            label = label.substr(1, label.size() - 2);
        relation.label = std::string(label);
        // Checked once the line has parsed, so a syntax error is reported before the limit.
        // `start` still marks the line's beginning, which `s` has left by now.
        if (m_diagram.relations.size() >= kMaxEdges)
            return fail(offset_of(start),
                        "too many relationships (at most " + std::to_string(kMaxEdges) + ")");
        m_diagram.relations.push_back(std::move(relation));
    }

    // "||--o{" or the spelled-out "one or more to zero or many".
    bool relationship(std::string_view& s, ErRelation& relation) {
        // A matching left symbol settles the form: from there on a mismatch is an error and the
        // words are not tried. For "||--o{ ORDER : places" the ends become ExactlyOne and
        // ZeroOrMore, the line is identifying, and `s` keeps " ORDER : places".
        for (const CardinalityToken& left : kLeftSymbols) {
            if (!s.starts_with(left.text))
                continue;
            std::string_view t = s.substr(left.text.size());
            if (!t.starts_with("--") && !t.starts_with("..")) {
                fail(offset_of(t), unexpected(first_word(t)) + ", expected '--' or '..'");
                return false;
            }
            relation.identifying = t.starts_with("--");
            t.remove_prefix(2);
            for (const CardinalityToken& right : kRightSymbols)
                if (t.starts_with(right.text)) {
                    relation.from_cardinality = left.cardinality;
                    relation.to_cardinality = right.cardinality;
                    s = t.substr(right.text.size());
                    return true;
                }
            fail(offset_of(t), unexpected(first_word(t)) +
                                   ", expected a cardinality such as '||', 'o|', 'o{' or '|{'");
            return false;
        }
        // A word counts only when a blank or the end follows, so "1" does not match the start of
        // "10". On success `t` moves to the next word.
        auto word_cardinality = [&](std::string_view& t) -> std::optional<ErCardinality> {
            for (const CardinalityToken& token : kWords)
                if (t.starts_with(token.text) &&
                    (t.size() == token.text.size() ||
                     std::isspace(static_cast<unsigned char>(t[token.text.size()])))) {
                    t = trim(t.substr(token.text.size()));
                    return token.cardinality;
                }
            return std::nullopt;
        };
        // Work on a copy, so that `s` moves only once both cardinalities have been read.
        std::string_view t = s;
        auto left = word_cardinality(t);
        if (left) {
            // The 14 and the 3 below are the lengths of the prefixes with their blank. With plain
            // "to" the relation stays identifying by default. "1 optionally to 0+" gives
            // ExactlyOne, ZeroOrMore and a dashed line.
            if (t.starts_with("optionally to ")) {
                relation.identifying = false;
                t = trim(t.substr(14));
            } else if (t.starts_with("to ")) {
                t = trim(t.substr(3));
            } else {
                fail(offset_of(t),
                     unexpected(first_word(t)) + ", expected 'to' or 'optionally to'");
                return false;
            }
            if (auto right = word_cardinality(t)) {
                relation.from_cardinality = *left;
                relation.to_cardinality = *right;
                s = t;
                return true;
            }
            fail(offset_of(t), unexpected(first_word(t)) + ", expected a cardinality");
            return false;
        }
        fail(offset_of(s), unexpected(first_word(s)) +
                               ", expected a relationship such as '||--o{' or an entity's '{'");
        return false;
    }

    // For lines within an open block; m_open must be set.
    void attribute(std::string_view s) { attribute(s, *m_open); }

    // type name [PK, FK, UK] ["comment"]
    void attribute(std::string_view s, std::size_t entity) {
        // Filled in separately and appended at the very end, so a line that fails adds no
        // attribute.
        ErAttribute attribute;
        std::string_view type = first_word(s);
        std::string_view rest = trim(s.substr(type.size()));
        std::string_view name = first_word(rest);
        // A quote here means that a comment follows the type directly, with the name left out.
        if (name.empty() || name.front() == '"')
            return fail(offset_of(rest), unexpected(name) + ", expected the attribute's name");
        attribute.type = std::string(type);
        attribute.name = std::string(name);
        rest = trim(rest.substr(name.size()));
        // Keys may be parted by a comma, blanks or both, so "PK, FK" and "PK FK" read the same.
        // Each round consumes a valid key or fails: a stray comma gives an empty key, which
        // is_key() rejects, so the loop cannot stall.
        while (!rest.empty() && rest.front() != '"') {
            std::size_t n = 0;
            while (n < rest.size() && rest[n] != ',' && rest[n] != '"' &&
                   !std::isspace(static_cast<unsigned char>(rest[n])))
                ++n;
            std::string_view key = rest.substr(0, n);
            if (!is_key(key))
                return fail(offset_of(rest), unexpected(first_word(rest)) +
                                                 ", expected a key (PK, FK or UK) or a comment");
            attribute.keys.emplace_back(key);
            rest = trim(rest.substr(n));
            if (rest.starts_with(","))
                rest = trim(rest.substr(1));
        }
        // What remains starts with a quote, as the loop stops only there or at the end. The
        // comment runs to the next quote; there is no escape for one inside it.
        if (!rest.empty()) {
            std::size_t close = rest.find('"', 1);
            if (close == std::string_view::npos)
                return fail(offset_of(rest), "expected '\"' to close the comment");
            attribute.comment = std::string(rest.substr(1, close - 1));
            std::string_view after = trim(rest.substr(close + 1));
            if (!after.empty())
                return fail(offset_of(after),
                            unexpected(first_word(after)) + ", expected a new line");
        }
        m_diagram.entities[entity].attributes.push_back(std::move(attribute));
    }

    void class_def(std::string_view s) {
        std::string_view names = first_word(s);
        if (names.empty())
            return fail(offset_of(s), "unexpected end of line, expected a class name");
        // The properties are parsed once and applied to each name in the list. A repeated classDef
        // applies on top of the earlier entry instead of starting afresh.
        StyleProps props = parse_style_list(trim(s.substr(names.size())));
        for_each_name(names, [&](std::string_view name) {
            m_diagram.class_defs[std::string(name)].apply(props);
        });
    }

    void class_statement(std::string_view s) {
        std::string_view ids = first_word(s);
        std::string_view name = trim(s.substr(ids.size()));
        // Points at the end of the line, where the missing word belongs.
        if (ids.empty() || name.empty())
            return fail(offset_of(s) + s.size(),
                        "unexpected end of line, expected entities and a class name");
        // Entities not seen before are added here. The whole rest of the line is taken as one
        // class name.
        for_each_name(ids, [&](std::string_view id) {
            if (auto index = entity_named(id, offset_of(id)))
                m_diagram.entities[*index].classes.emplace_back(name);
        });
    }

    void style_statement(std::string_view s) {
        std::string_view ids = first_word(s);
        if (ids.empty())
            return fail(offset_of(s), "unexpected end of line, expected an entity");
        StyleProps props = parse_style_list(trim(s.substr(ids.size())));
        // Goes into the entity's own style, kept apart from its classes.
        for_each_name(ids, [&](std::string_view id) {
            if (auto index = entity_named(id, offset_of(id)))
                m_diagram.entities[*index].style.apply(props);
        });
    }

    // Calls `f` with each trimmed, non-empty name of a comma-separated list, so "A,,B" gives A and
    // B. It stops early once `f` has caused an error.
    template <typename F>
    void for_each_name(std::string_view list, F&& f) {
        std::size_t start = 0;
        while (!m_error && start <= list.size()) {
            std::size_t comma = list.find(',', start);
            if (comma == std::string_view::npos)
                comma = list.size();
            std::string_view name = trim(list.substr(start, comma - start));
            if (!name.empty())
                f(name);
            // After the last name this passes list.size(), which ends the loop.
            start = comma + 1;
        }
    }

    // A view, not a copy: the source text must outlive the parser.
    std::string_view m_text;
    std::size_t m_pos = 0;
    ErDiagram m_diagram;
    // Entity whose block is open, if there is one; an index, as growth of the vector would
    // invalidate a pointer.
    std::optional<std::size_t> m_open;
    std::optional<ParseError> m_error;
    // Set while the lines of a multi-line accDescr are being skipped.
    bool m_in_description = false;
};

} // namespace

std::variant<ErDiagram, ParseError> parse_er_diagram(std::string_view body, std::size_t offset) {
    return ErParser(body, offset).run();
}

} // namespace mermaid
