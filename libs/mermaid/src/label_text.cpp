/*
 * Turns the source text of a label into styled runs, broken into lines and measured. layout_label
 * decodes entities first, hands the result to split_plain or split_markdown, passes each line
 * through wrap_line when a width limit is given, and then sums up the block's width and height.
 * Both splitters build their lines through add_text, so neighbouring runs of equal style merge.
 * Widths go through measured_width, which uses a per-thread table while a TextWidthScope is alive
 * and measures directly otherwise.
 */
#include "label_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace mermaid {

namespace {

constexpr double kLineStepEm = 1.1;

// The widths of the current TextWidthScope, keyed by the style and then the text.
thread_local std::unordered_map<std::string, double>* t_widths = nullptr;

void append_utf8(std::string& out, std::uint32_t cp) {
    // Zero, surrogates and values past U+10FFFF have no valid encoding here, so the replacement
    // character stands in and the output stays valid UTF-8.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: 0x20AC gives 0xE2, 0x82, 0xAC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

struct NamedEntity {
    std::string_view name;
    std::uint32_t code;
};

// Names are matched exactly and with case. None starts with a digit or an x, which entity_code
// relies on when it takes such bodies as numbers.
constexpr NamedEntity kEntities[] = {
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},        {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},    {"copy", 0xA9},    {"reg", 0xAE},      {"deg", 0xB0},     {"hellip", 0x2026},
    {"ndash", 0x2013}, {"mdash", 0x2014}, {"larr", 0x2190},   {"rarr", 0x2192},  {"uarr", 0x2191},
    {"darr", 0x2193},  {"harr", 0x2194},  {"hearts", 0x2665}, {"times", 0xD7},   {"middot", 0xB7},
    {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},  {"rdquo", 0x201D}, {"euro", 0x20AC},
    {"check", 0x2713}, {"infin", 0x221E}, {"ne", 0x2260},     {"le", 0x2264},    {"ge", 0x2265},
};

// An entity body ("9829", "x2665", "quot") to its code point, 0 when unknown.
std::uint32_t entity_code(std::string_view body) {
    if (body.empty())
        return 0;
    if (std::isdigit(static_cast<unsigned char>(body.front())) ||
        (body.front() == 'x' || body.front() == 'X')) {
        int base = 10;
        if (body.front() == 'x' || body.front() == 'X') {
            base = 16;
            body.remove_prefix(1);
        }
        std::uint32_t value = 0;
        auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, base);
        // The whole body must be a number that fits: "12ab", a lone "x" and an overflowing value
        // give 0, and decode_entities then leaves the source text as it was.
        if (ec != std::errc{} || end != body.data() + body.size())
            return 0;
        return value;
    }
    for (const auto& entity : kEntities)
        if (entity.name == body)
            return entity.code;
    return 0;
}

using Line = std::vector<TextRun>;

void add_text(Line& line, std::string_view text, bool bold, bool italic) {
    // Empty text adds no run, so a blank line stays an empty Line; layout_label tests for exactly
    // that.
    if (text.empty())
        return;
    if (!line.empty() && line.back().bold == bold && line.back().italic == italic)
        line.back().text += text;
    else
        line.push_back({std::string(text), bold, italic});
}

// Needs pos < s.size(). On success name is a view into s, without slash or brackets, and length
// counts both brackets. On failure name and length are untouched.
bool tag_at(std::string_view s, std::size_t pos, std::string_view& name, std::size_t& length,
            bool& closing) {
    if (s[pos] != '<')
        return false;
    std::size_t end = s.find('>', pos);
    // The search for '>' may land far away in ordinary text such as "a < b", so a distance above
    // 16 bytes is not taken for a tag.
    if (end == std::string_view::npos || end - pos > 16)
        return false;
    std::string_view inner = s.substr(pos + 1, end - pos - 1);
    closing = !inner.empty() && inner.front() == '/';
    if (closing)
        inner.remove_prefix(1);
    // Covers self-closing forms: "<br />" has the inner text "br /", which shrinks to "br", while
    // length remains 6.
    while (!inner.empty() && (inner.back() == '/' || inner.back() == ' '))
        inner.remove_suffix(1);
    // A tag with attributes, digits or inner spaces fails here and stays in the label as text.
    for (char c : inner)
        if (!std::isalpha(static_cast<unsigned char>(c)))
            return false;
    if (inner.empty())
        return false;
    name = inner;
    length = end - pos + 1;
    return true;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Plain labels: <br> breaks, <b>/<strong>, <i>/<em>; other tags are dropped.
std::vector<Line> split_plain(std::string_view text) {
    // Starts with one line, so lines.back() is valid even for empty text.
    std::vector<Line> lines(1);
    bool bold = false, italic = false;
    std::size_t start = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::string_view name;
        std::size_t length = 0;
        bool closing = false;
        if (text[pos] == '\n' || tag_at(text, pos, name, length, closing)) {
            // The text since start belongs to the style before this tag, so it must be added
            // before bold or italic changes.
            add_text(lines.back(), text.substr(start, pos - start), bold, italic);
            if (text[pos] == '\n') {
                lines.emplace_back();
                // For a newline tag_at was never called, so length is still 0 and has to be set
                // for pos to advance.
                length = 1;
            } else {
                std::string tag = lower(name);
                if (tag == "br")
                    lines.emplace_back();
                else if (tag == "b" || tag == "strong")
                    bold = !closing;
                else if (tag == "i" || tag == "em")
                    italic = !closing;
            }
            pos += length;
            start = pos;
        } else {
            ++pos;
        }
    }
    // Adds the tail after the last tag or newline. A style left open simply runs on to the end,
    // across line breaks too.
    add_text(lines.back(), text.substr(start), bold, italic);
    return lines;
}

// Markdown strings: ** and __ for bold, * and _ for italic, newlines break lines.
std::vector<Line> split_markdown(std::string_view text) {
    std::vector<Line> lines(1);
    bool bold = false, italic = false;
    std::string pending;
    // Stamps the pending text with the current style, so it has to run before each toggle and
    // before each new line.
    auto flush = [&] {
        add_text(lines.back(), pending, bold, italic);
        pending.clear();
    };
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '\n') {
            flush();
            lines.emplace_back();
        } else if ((c == '*' || c == '_') && pos + 1 < text.size() && text[pos + 1] == c) {
            // The doubled marker is tested before the single one; otherwise ** would toggle italic
            // twice and bold never.
            flush();
            bold = !bold;
            ++pos;
        } else if (c == '*' || (c == '_' && (pos == 0 || text[pos - 1] == ' ' || italic))) {
            // An underscore opens italic only at the start of the text or after a space, so
            // snake_case keeps its underscore. Once italic is on, the next single underscore
            // closes it.
            flush();
            italic = !italic;
        } else if (c == '<') {
            std::string_view name;
            std::size_t length = 0;
            bool closing = false;
            if (tag_at(text, pos, name, length, closing) && lower(name) == "br") {
                flush();
                lines.emplace_back();
                // One less than the tag's length, because the loop's own ++pos takes the last
                // character.
                pos += length - 1;
            } else {
                pending += c;
            }
        } else {
            pending += c;
        }
    }
    flush();
    // Drops leading spaces, which may fill whole runs: in "  **a**" the first run is blank and is
    // removed. After that the front run has a visible character, so find_first_not_of cannot
    // return npos and erase the entire run.
    for (Line& line : lines) {
        while (!line.empty() && line.front().text.find_first_not_of(' ') == std::string::npos)
            line.erase(line.begin());
        if (!line.empty())
            line.front().text.erase(0, line.front().text.find_first_not_of(' '));
    }
    return lines;
}

double run_width(const TextRun& run, const FontStyle& base) {
    // The run's flags are added to the base style: a run can turn bold or italic on, but not off.
    FontStyle style = base;
    style.bold = style.bold || run.bold;
    style.italic = style.italic || run.italic;
    return measured_width(run.text, style);
}

double line_width(const Line& line, const FontStyle& base) {
    double width = 0;
    for (const TextRun& run : line)
        width += run_width(run, base);
    return width;
}

// Words: spaces end a word; every wide (CJK) character is a word of its own.
struct Word {
    TextRun run;
    bool space_before = false;
};

std::vector<Word> words_of(const Line& line) {
    std::vector<Word> words;
    // Lives outside the run loop, so a space that ends one run still marks the first word of the
    // next. Several spaces in a row count as one.
    bool space = false;
    for (const TextRun& run : line) {
        std::string current;
        auto push = [&] {
            if (!current.empty()) {
                words.push_back({{current, run.bold, run.italic}, space});
                space = false;
                current.clear();
            }
        };
        for (std::size_t pos = 0; pos < run.text.size();) {
            std::uint32_t cp = 0;
            std::size_t len = utf8_char(run.text, pos, cp);
            if (cp == ' ') {
                push();
                space = true;
            } else if (is_wide_character(cp)) {
                push();
                current = run.text.substr(pos, len);
                push();
            } else {
                current += run.text.substr(pos, len);
            }
            pos += len;
        }
        // A word carries a single style, so the end of a run ends the word too; space stays false
        // when no space stood there.
        push();
    }
    return words;
}

std::vector<Line> wrap_line(const Line& line, const FontStyle& style, double wrap_width) {
    // A line that fits is returned untouched, with its original spacing; only wrapped lines are
    // rebuilt from words.
    if (line_width(line, style) <= wrap_width)
        return {line};
    std::vector<Line> out(1);
    double width = 0;
    const double space = measured_width(" ", style);
    for (Word& word : words_of(line)) {
        double w = run_width(word.run, style);
        double gap = out.back().empty() || !word.space_before ? 0 : space;
        // With a limit of 100, a width of 60, a space of 4 and a word of 40, the sum is 104 and
        // the word opens a new line. The check for a non-empty line lets an overlong word stand
        // alone instead of leaving an empty line before it.
        if (!out.back().empty() && width + gap + w > wrap_width) {
            out.emplace_back();
            width = 0;
            gap = 0;
        }
        // The space is put in front of the word, so add_text can merge "foo" and " bar" into one
        // run "foo bar".
        if (gap > 0) {
            std::string spaced(1, ' ');
            spaced += word.run.text;
            word.run.text = std::move(spaced);
        }
        add_text(out.back(), word.run.text, word.run.bold, word.run.italic);
        width += gap + w;
    }
    return out;
}

} // namespace

bool is_wide_character(std::uint32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0x20000 && cp <= 0x3FFFD);
}

std::size_t utf8_char(std::string_view s, std::size_t pos, std::uint32_t& cp) {
    unsigned char c = static_cast<unsigned char>(s[pos]);
    // The lead byte alone decides the length; a stray continuation byte counts as one character,
    // so callers always move forward.
    std::size_t len = c < 0x80             ? 1
                      : (c & 0xE0) == 0xC0 ? 2
                      : (c & 0xF0) == 0xE0 ? 3
                      : (c & 0xF8) == 0xF0 ? 4
                                           : 1;
    // A sequence cut off by the end of the string is read as a single byte, which keeps pos + len
    // within s.
    if (pos + len > s.size())
        len = 1;
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    cp = len == 1 ? c : (c & (0x7F >> len));
    for (std::size_t i = 1; i < len; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
    return len;
}

TextWidthScope::TextWidthScope() {
    // Only the scope that finds no table creates and later deletes it, so an inner scope ending
    // early leaves the outer one's widths intact.
    if (!t_widths) {
        t_widths = new std::unordered_map<std::string, double>;
        m_owner = true;
    }
}

TextWidthScope::~TextWidthScope() {
    if (m_owner) {
        delete t_widths;
        t_widths = nullptr;
    }
}

double measured_width(std::string_view utf8, const FontStyle& style) {
    if (!t_widths)
        return text_width(utf8, style);
    // The key is the raw bytes of the size, one flag byte and then the text. The fixed-length
    // prefix keeps style and text from running into each other. A further FontStyle field that
    // affects widths would have to join the key.
    std::string key;
    key.reserve(utf8.size() + sizeof(double) + 1);
    key.append(reinterpret_cast<const char*>(&style.size_px), sizeof style.size_px);
    key += char((style.bold ? 1 : 0) | (style.italic ? 2 : 0));
    key.append(utf8);
    auto it = t_widths->find(key);
    if (it == t_widths->end())
        it = t_widths->emplace(std::move(key), text_width(utf8, style)).first;
    return it->second;
}

std::string decode_entities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '#' || c == '&') {
            std::size_t semi = text.find(';', pos + 1);
            // The limit leaves at most nine characters between the marker and the semicolon, so a
            // plain # or & followed by a distant semicolon is not looked up.
            if (semi != std::string_view::npos && semi - pos <= 10) {
                std::string_view body = text.substr(pos + 1, semi - pos - 1);
                if (c == '&' && !body.empty() && body.front() == '#')
                    body.remove_prefix(1);
                if (std::uint32_t code = entity_code(body)) {
                    append_utf8(out, code);
                    // The loop's ++pos then steps past the semicolon. Decoded output is not
                    // scanned again: "&amp;lt;" becomes "&lt;".
                    pos = semi;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

LabelBlock layout_label(std::string_view text, LabelSyntax syntax, const FontStyle& style,
                        double wrap_width) {
    LabelBlock block;
    block.style = style;
    block.line_step = style.size_px * kLineStepEm;
    block.ascent = font_ascent(style);
    std::string decoded = decode_entities(text);
    std::vector<Line> lines =
        syntax == LabelSyntax::Markdown ? split_markdown(decoded) : split_plain(decoded);
    // A blank label keeps its style, line step and ascent but has no lines and no size.
    if (lines.size() == 1 && lines.front().empty())
        return block;
    for (const Line& line : lines) {
        std::vector<Line> wrapped =
            wrap_width > 0 ? wrap_line(line, style, wrap_width) : std::vector<Line>{line};
        for (Line& piece : wrapped) {
            TextLine out;
            // Measured before the move below empties piece. The sum of wrap_line is not reused,
            // since it takes the space in the base style even inside bold runs.
            out.width = line_width(piece, style);
            out.runs = std::move(piece);
            block.width = std::max(block.width, out.width);
            block.lines.push_back(std::move(out));
        }
    }
    // At least one line exists here, so the subtraction cannot wrap around. Three lines at 16 px
    // give 2 * 17.6 = 35.2 plus one font height.
    block.height = (block.lines.size() - 1) * block.line_step + font_height(style);
    return block;
}

} // namespace mermaid
