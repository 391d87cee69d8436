#include "kanban_model.h"
#include "label_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unordered_map>

namespace mermaid {

namespace {

constexpr double kGap = 5;             // between columns and between cards
constexpr double kCardInset = 7.5;     // column edge to card edge
constexpr double kCardPadding = 10;    // card edge to text
constexpr double kCardsTop = 25;       // column top to the first card
constexpr double kTitleAllowance = 25; // title height the first card's place already allows
constexpr double kColumnFoot = 30;     // under the last card's gap
constexpr double kColumnMinimum = 50;  // the stack of an empty column
constexpr double kTitleInset = 5;      // each side of a column's title
constexpr double kTitleGap = 2;        // under a title that pushes the cards down
constexpr double kMetaGap = 8;         // between the ticket and the assignee
constexpr double kMinimumPadding = 4;  // card edge to text beside a tall metadata row
constexpr double kLineStepEm = 1.1;

struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Lays out the board's texts. Cards repeat their words from card to card, and shaping text is
// what a board's layout spends its time on, so every word is measured once per board and lines
// are wrapped on the sums.
class BoardText {
public:
    explicit BoardText(double size_px)
        : m_font{size_px, false, false}
        , m_ascent(font_ascent(m_font))
        , m_height(font_height(m_font)) {}

    double line_height() const { return m_height; }

    LabelBlock layout(std::string_view text, LabelSyntax syntax, double wrap_width) {
        LabelBlock block;
        // Only text with markup, breaks or entities needs the label parser; the rest is one run.
        constexpr std::string_view kPlainMarks = "<>#&\n\r";
        constexpr std::string_view kMarkdownMarks = "<>#&\n\r*_`";
        if (text.find_first_of(syntax == LabelSyntax::Markdown ? kMarkdownMarks : kPlainMarks) ==
            std::string_view::npos) {
            if (text.find_first_not_of(' ') == std::string_view::npos)
                return finish(block);
            block.lines.push_back({{{std::string(text), false, false}}, 0});
        } else {
            block = layout_label(text, syntax, m_font, 0);
            if (block.empty())
                return finish(block);
        }
        std::vector<TextLine> wrapped;
        for (const TextLine& line : block.lines)
            wrap(line, wrap_width, wrapped);
        block.lines = std::move(wrapped);
        return finish(block);
    }

private:
    struct Word {
        std::string_view text;
        bool bold, italic, space_before;
    };

    LabelBlock& finish(LabelBlock& block) const {
        block.style = m_font;
        block.line_step = m_font.size_px * kLineStepEm;
        block.ascent = m_ascent;
        block.width = 0;
        for (const TextLine& line : block.lines)
            block.width = std::max(block.width, line.width);
        block.height =
            block.lines.empty() ? 0 : double(block.lines.size() - 1) * block.line_step + m_height;
        return block;
    }

    double width(std::string_view word, bool bold, bool italic) {
        auto& cache = m_widths[(bold ? 2 : 0) + (italic ? 1 : 0)];
        auto it = cache.find(word);
        if (it != cache.end())
            return it->second;
        double w = text_width(word, FontStyle{m_font.size_px, bold, italic});
        cache.emplace(std::string(word), w);
        return w;
    }

    // Spaces end a word; every wide character is a word of its own.
    static void words_of(const TextLine& line, std::vector<Word>& out) {
        bool space = false;
        for (const TextRun& run : line.runs) {
            std::string_view s = run.text;
            std::size_t start = 0;
            auto push = [&](std::size_t end) {
                if (end > start) {
                    out.push_back({s.substr(start, end - start), run.bold, run.italic, space});
                    space = false;
                }
            };
            for (std::size_t pos = 0; pos < s.size();) {
                std::uint32_t cp = 0;
                std::size_t len = utf8_char(s, pos, cp);
                if (cp == ' ') {
                    push(pos);
                    space = true;
                    start = pos + len;
                } else if (is_wide_character(cp)) {
                    push(pos);
                    start = pos;
                    push(pos + len);
                    start = pos + len;
                }
                pos += len;
            }
            push(s.size());
        }
    }

    static void append(TextLine& line, std::string_view text, bool bold, bool italic) {
        if (!line.runs.empty() && line.runs.back().bold == bold &&
            line.runs.back().italic == italic)
            line.runs.back().text += text;
        else
            line.runs.push_back({std::string(text), bold, italic});
    }

    void wrap(const TextLine& line, double wrap_width, std::vector<TextLine>& out) {
        m_words.clear();
        words_of(line, m_words);
        const double space = width(" ", false, false);
        TextLine current;
        for (const Word& word : m_words) {
            double w = width(word.text, word.bold, word.italic);
            if (w > wrap_width) {
                split_word(word, wrap_width, space, current, out);
                continue;
            }
            bool first = current.runs.empty();
            double gap = first || !word.space_before ? 0 : space;
            if (!first && current.width + gap + w > wrap_width) {
                out.push_back(std::move(current));
                current = TextLine{};
                gap = 0;
            }
            if (gap > 0)
                append(current, " ", word.bold, word.italic);
            append(current, word.text, word.bold, word.italic);
            current.width += gap + w;
        }
        if (!current.runs.empty())
            out.push_back(std::move(current));
    }

    // A word wider than the card breaks between characters, filling each line.
    void split_word(const Word& word, double wrap_width, double space, TextLine& current,
                    std::vector<TextLine>& out) {
        std::string_view rest = word.text;
        bool space_before = word.space_before;
        while (!rest.empty()) {
            const double gap = current.runs.empty() || !space_before ? 0 : space;
            const double room = wrap_width - current.width - gap;
            std::size_t take = 0;
            double taken = 0;
            while (take < rest.size()) {
                std::uint32_t cp = 0;
                std::size_t len = utf8_char(rest, take, cp);
                double w = width(rest.substr(take, len), word.bold, word.italic);
                // An empty line takes at least one character.
                if (taken + w > room && (take > 0 || !current.runs.empty()))
                    break;
                taken += w;
                take += len;
            }
            if (take > 0) {
                if (gap > 0)
                    append(current, " ", word.bold, word.italic);
                append(current, rest.substr(0, take), word.bold, word.italic);
                current.width += gap + taken;
                rest.remove_prefix(take);
                space_before = false;
            }
            if (!rest.empty()) {
                out.push_back(std::move(current));
                current = TextLine{};
            }
        }
    }

    FontStyle m_font;
    double m_ascent, m_height;
    std::unordered_map<std::string, double, WordHash, std::equal_to<>> m_widths[4];
    std::vector<Word> m_words;
};

} // namespace

KanbanLayout layout_kanban(const KanbanBoard& board, double font_size, double column_width) {
    BoardText text(font_size);
    const double card_width = column_width - 2 * kCardInset;
    // The text may run into the right padding, as Mermaid wraps it; the metadata row keeps to
    // the padding on both sides.
    const double wrap_width = card_width - kCardPadding;
    const double text_width = card_width - 2 * kCardPadding;
    KanbanLayout out;
    out.columns.resize(board.columns.size());
    // Every column's cards start under the tallest title. Titles sit with their first baseline
    // one em under the column's top.
    double tallest_title = 0;
    for (std::size_t c = 0; c < board.columns.size(); ++c) {
        PlacedKanbanColumn& placed = out.columns[c];
        placed.title = text.layout(board.columns[c].title, LabelSyntax::Markdown,
                                   column_width - 2 * kTitleInset);
        if (!placed.title.empty())
            tallest_title = std::max(tallest_title, placed.title.style.size_px -
                                                        placed.title.ascent + placed.title.height);
    }
    const double title_extra = std::max(0.0, tallest_title + kTitleGap - kTitleAllowance);
    const double cards_top = kCardsTop + title_extra;
    double deepest = 0;
    for (std::size_t c = 0; c < board.columns.size(); ++c) {
        const KanbanColumn& column = board.columns[c];
        PlacedKanbanColumn& placed = out.columns[c];
        const double x = double(c) * (column_width + kGap);
        placed.title_top = 0;
        double y = cards_top;
        placed.cards.reserve(column.cards.size());
        for (const KanbanCard& card : column.cards) {
            PlacedKanbanCard pc;
            pc.text = text.layout(card.text, LabelSyntax::Markdown, wrap_width);
            // Ticket on the left, assignee on the right, side by side under the text when they
            // fit there, else one under the other.
            if (!card.ticket.empty())
                pc.ticket = text.layout(card.ticket, LabelSyntax::Plain, text_width);
            if (!card.assigned.empty())
                pc.assigned = text.layout(card.assigned, LabelSyntax::Plain, text_width);
            const bool side_by_side = pc.ticket.empty() || pc.assigned.empty() ||
                                      pc.ticket.width + kMetaGap + pc.assigned.width <= text_width;
            const double meta = side_by_side ? std::max(pc.ticket.height, pc.assigned.height)
                                             : pc.ticket.height + pc.assigned.height;
            // With metadata the text moves up by a quarter of its height, as far as the
            // padding allows.
            const double padding =
                meta > 0 ? std::max(kMinimumPadding, kCardPadding - meta / 4) : kCardPadding;
            const double text_height = std::max(pc.text.height, text.line_height());
            const double height = text_height + 2 * padding + meta;
            pc.box = {x + kCardInset, y, card_width, height};
            pc.text_top = y + padding;
            pc.ticket_top = pc.text_top + text_height;
            pc.assigned_top = side_by_side ? pc.ticket_top : pc.ticket_top + pc.ticket.height;
            y += height + kGap;
            placed.cards.push_back(std::move(pc));
        }
        const double height = std::max(y - cards_top + kColumnFoot, kColumnMinimum) + title_extra;
        placed.box = {x, 0, column_width, height};
        deepest = std::max(deepest, height);
    }
    const double n = double(board.columns.size());
    out.bounds = {0, 0, n > 0 ? n * column_width + (n - 1) * kGap : 0, deepest};
    return out;
}

std::string dump_kanban_layout(const KanbanBoard& board, const KanbanLayout& layout) {
    std::string out;
    char line[256];
    for (std::size_t c = 0; c < layout.columns.size(); ++c) {
        const PlacedKanbanColumn& column = layout.columns[c];
        std::snprintf(line, sizeof line, "column %s %.0f,%.0f %.0fx%.0f title lines %zu\n",
                      board.columns[c].id.c_str(), column.box.x, column.box.y, column.box.width,
                      column.box.height, column.title.lines.size());
        out += line;
        for (std::size_t k = 0; k < column.cards.size(); ++k) {
            const PlacedKanbanCard& card = column.cards[k];
            std::snprintf(line, sizeof line, "  card %s %.0f,%.0f %.0fx%.0f lines %zu%s%s\n",
                          board.columns[c].cards[k].id.c_str(), card.box.x, card.box.y,
                          card.box.width, card.box.height, card.text.lines.size(),
                          card.ticket.empty() ? "" : " ticket",
                          card.assigned.empty() ? "" : " assigned");
            out += line;
        }
    }
    std::snprintf(line, sizeof line, "bounds %.0f,%.0f %.0fx%.0f\n", layout.bounds.x,
                  layout.bounds.y, layout.bounds.width, layout.bounds.height);
    out += line;
    return out;
}

} // namespace mermaid
