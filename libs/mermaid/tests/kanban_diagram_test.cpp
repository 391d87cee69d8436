// Kanban boards: the indented columns and cards with their metadata, errors, the checked-in
// layout dumps and the drawn board.
#include "kanban_model.h"
#include "source_preamble.h"
#include "test_support.h"

#include <mermaid/mermaid.h>

#include <gtest/gtest.h>

namespace mermaid {
namespace {

// Returns the variant unopened, so a test can assert which alternative it holds. Where a test
// calls std::get straight away, a failed parse throws and ends that test.
std::variant<KanbanBoard, ParseError> parse(const std::string& text) {
    Preamble p = read_preamble(text);
    return parse_kanban(p.body, p.keyword_offset);
}

// Flattens a board into one line so a case can compare it with a single string. Each column gives
// id[title]: and then its cards, with @ before the assignee, # before the ticket and ! before the
// priority; empty metadata is left out. Every column ends in "; ", the last one too, so expected
// strings end in a space, and a column without cards reads "Done[Done]:; ".
std::string summary(const KanbanBoard& board) {
    std::string out;
    for (const KanbanColumn& column : board.columns) {
        out += column.id + "[" + column.title + "]:";
        for (const KanbanCard& card : column.cards) {
            out += " " + card.id + "[" + card.text + "]";
            if (!card.assigned.empty())
                out += " @" + card.assigned;
            if (!card.ticket.empty())
                out += " #" + card.ticket;
            if (!card.priority.empty())
                out += " !" + card.priority;
        }
        out += "; ";
    }
    return out;
}

TEST(KanbanParser, IndentationMakesColumnsAndCards) {
    // Text without brackets serves as both id and title, and a bracketed text without an id
    // becomes its own id, as in "Write docs[Write docs]". The first column's indentation sets the
    // column level: with a at 4 spaces, b at 6 and c at 8 are both its cards, while d at 2 opens a
    // new column. Markdown text loses its quotes and backticks but keeps its ** marks.
    const std::pair<const char*, const char*> cases[] = {
        {"kanban\n  Todo\n    [Write docs]\n    docs[Blog post]\n  Done\n",
         "Todo[Todo]: Write docs[Write docs] docs[Blog post]; Done[Done]:; "},
        {"kanban\n  col[In progress]\n    c1[Card]@{ assigned: 'knsv', ticket: MC-2038, "
         "priority: 'Very High' }\n",
         "col[In progress]: c1[Card] @knsv #MC-2038 !Very High; "},
        // Quoted values keep their commas; unknown keys are accepted.
        {"kanban\n  c\n    x[X]@{ assigned: \"a, b\", icon: 'star' }\n", "c[c]: x[X] @a, b; "},
        // A deeper card still belongs to the column; a shallower line starts a column.
        {"kanban\n    a\n      b\n        c\n  d\n", "a[a]: b[b] c[c]; d[d]:; "},
        {"kanban\ncol[Done &amp; dusted]\n  x[#quot;quoted#quot;]\n",
         "col[Done & dusted]: x[\"quoted\"]; "},
        {"kanban\n  c\n    m[\"`**Bold** text`\"]\n", "c[c]: m[**Bold** text]; "},
        {"kanban\n%% board\n  c\n    %% a note\n    [A]\n", "c[c]: A[A]; "},
    };
    for (const auto& [text, expected] : cases) {
        auto parsed = parse(text);
        ASSERT_TRUE(std::holds_alternative<KanbanBoard>(parsed))
            << text << std::get<ParseError>(parsed).what;
        EXPECT_EQ(summary(std::get<KanbanBoard>(parsed)), expected) << text;
    }
}

TEST(KanbanParser, ErrorsNameTheirPosition) {
    struct Case {
        const char* text;
        const char* message;
        int line, column;
    };
    // Text or metadata left open is reported one past the end of its line: "    b[unclosed" has 14
    // characters, hence column 15. An open quote is reported where it began, at column 22. A board
    // without columns points at the start of the text, and its message carries no line prefix.
    const Case cases[] = {
        {"kanban\n  a\n    b[unclosed\n", "Parse error on line 3: expected ']' to close the text",
         3, 15},
        {"kanban\n  a\n    b[x]@{ assigned: 'k'\n",
         "Parse error on line 3: expected '}' to close the metadata", 3, 25},
        {"kanban\n  a\n    b[x]@{ assigned: 'k }\n",
         "Parse error on line 3: expected a closing quote", 3, 22},
        {"kanban\n", "The Kanban board has no columns", 1, 1},
    };
    // These cases go through render() rather than parse(), so they pin the whole message a caller
    // of the library receives, along with its position.
    for (const Case& c : cases) {
        Result result = render(c.text);
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(result.error().line, c.line) << c.text;
        EXPECT_EQ(result.error().column, c.column) << c.text;
    }
}

TEST(KanbanSvg, PriorityBarsByPriority) {
    // Medium and unknown priorities draw no bar; the others their colour, case ignored.
    const std::pair<const char*, const char*> cases[] = {
        {"Very High", "stroke=\"#ff0000\""},
        {"high", "stroke=\"#ffa500\""},
        {"Low", "stroke=\"#0000ff\""},
        {"Very Low", "stroke=\"#add8e6\""},
        {"Medium", nullptr},
        {"urgent", nullptr},
    };
    for (const auto& [priority, stroke] : cases) {
        Result result =
            render(std::string("kanban\n  c\n    x[Card]@{ priority: '") + priority + "' }\n");
        ASSERT_TRUE(result.ok()) << priority;
        // The bar is recognised by its stroke width alone, so this relies on nothing else in such
        // a small board being drawn with a width of 4.
        bool bar = result.svg().find("stroke-width=\"4\"") != std::string::npos;
        EXPECT_EQ(bar, stroke != nullptr) << priority;
        // A null stroke means no bar is expected. It must not reach find(), which needs a real
        // string, so the colour is looked up only when there is one.
        if (stroke) {
            EXPECT_NE(result.svg().find(stroke), std::string::npos) << priority;
        }
    }
}

TEST(KanbanSvg, TicketsLinkThroughTheBaseUrl) {
    // Puts the base URL in the front matter and the ticket on a single card, so a case varies just
    // those two values.
    auto board = [](const std::string& base, const std::string& ticket) {
        return "---\nconfig:\n  kanban:\n    ticketBaseUrl: '" + base + "'\n---\nkanban\n  c\n" +
               "    x[Card]@{ ticket: '" + ticket + "' }\n";
    };
    struct Case {
        std::string base, ticket;
        const char* link; // nothing: the ticket is plain text
    };
    // #TICKET# in the base is replaced by the percent-encoded ticket: in "a/../b&c" each slash
    // becomes %2F and the ampersand %26, while the dots stay. A javascript: base, or one without
    // the placeholder, gives no link at all.
    const Case cases[] = {
        {"https://example.com/browse/#TICKET#", "MC-2038",
         "<a href=\"https://example.com/browse/MC-2038\""},
        // The ticket stays one component of the address.
        {"https://example.com/t?id=#TICKET#", "a/../b&c",
         "href=\"https://example.com/t?id=a%2F..%2Fb%26c\""},
        {"javascript:alert(1)//#TICKET#", "MC-1", nullptr},
        {"https://example.com/no-placeholder", "MC-1", nullptr},
    };
    for (const Case& c : cases) {
        Result result = render(board(c.base, c.ticket));
        ASSERT_TRUE(result.ok()) << c.base;
        if (c.link) {
            EXPECT_NE(result.svg().find(c.link), std::string::npos) << result.svg();
            // Qt SVG still draws the linked ticket.
            EXPECT_GT(testing::drawn_share(result.svg()), 0.05);
        } else {
            // Rendering still succeeds when the base is refused; only the link element is absent.
            // The space after "<a" keeps longer tag names that begin with the same letter from
            // matching.
            EXPECT_EQ(result.svg().find("<a "), std::string::npos) << c.base;
        }
    }
}

TEST(KanbanLayout, TallTitlesAndConfiguredWidths) {
    auto parsed = parse("kanban\n  a[A title long enough to wrap over two lines or more]\n"
                        "    x[X]\n  b[Short]\n    y[Y]\n");
    const auto& board = std::get<KanbanBoard>(parsed);
    KanbanLayout plain = layout_kanban(board, 16);
    // The rest of the test depends on the first title wrapping; with one line in both columns,
    // equal card tops would prove nothing about the taller title.
    ASSERT_GE(plain.columns[0].title.lines.size(), 2u);
    // The short title's column still starts its cards under the tall one.
    EXPECT_EQ(plain.columns[1].cards[0].box.y, plain.columns[0].cards[0].box.y);
    EXPECT_GT(plain.columns[1].cards[0].box.y, 25 + 0.5);
    KanbanLayout wide = layout_kanban(board, 16, 300);
    EXPECT_EQ(wide.columns[0].box.width, 300);
    // Adding 1 makes this "no more lines than before": a wider column may leave the line count as
    // it was but must not raise it.
    EXPECT_LT(wide.columns[0].title.lines.size(), plain.columns[0].title.lines.size() + 1);
    EXPECT_GT(wide.bounds.width, plain.bounds.width + 190);
    // The width comes from the configuration; one that cannot be a width is clamped.
    for (const auto& [value, svg_width] :
         {std::pair{"260", "width=\"545\""}, std::pair{"1", "width=\"125\""}}) {
        // Of the expected 545, two columns of 260 take 520 and leave 25. With the same 25 left
        // over, 125 gives each column 50, so a configured width of 1 is raised to 50.
        Result result = render(std::string("---\nconfig:\n  kanban:\n    sectionWidth: ") + value +
                               "\n---\nkanban\n  a\n    x[X]\n  b\n");
        ASSERT_TRUE(result.ok());
        EXPECT_NE(result.svg().find(svg_width), std::string::npos) << value;
    }
}

class KanbanCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(KanbanCorpus, LayoutMatchesTheCheckedInDump) {
    auto parsed = parse(testing::read_file(GetParam()));
    ASSERT_TRUE(std::holds_alternative<KanbanBoard>(parsed));
    const auto& board = std::get<KanbanBoard>(parsed);
    EXPECT_TRUE(testing::matches_layout_file(GetParam(),
                                             dump_kanban_layout(board, layout_kanban(board, 16))));
}

// Checks rules that hold for any board, where the dump test pins exact numbers. Columns run left
// to right with a gap and a common top; within a column the walk goes downwards, each card
// compared with the bottom of whatever came before it.
TEST_P(KanbanCorpus, CardsStackInsideTheirColumnWithoutOverlap) {
    auto parsed = parse(testing::read_file(GetParam()));
    const auto& board = std::get<KanbanBoard>(parsed);
    KanbanLayout laid = layout_kanban(board, 16);
    ASSERT_EQ(laid.columns.size(), board.columns.size());
    for (std::size_t c = 0; c < laid.columns.size(); ++c) {
        const PlacedKanbanColumn& column = laid.columns[c];
        if (c > 0) {
            EXPECT_GT(column.box.x, laid.columns[c - 1].box.right());
            EXPECT_EQ(column.box.y, laid.columns[c - 1].box.y);
        }
        // Cards start at one height on the whole board, under the tallest title.
        if (!column.cards.empty()) {
            EXPECT_GE(column.cards.front().box.y, column.title_top + column.title.height);
            // First cards are compared only between neighbours that both have cards, as an empty
            // column has no card top to compare.
            if (c > 0 && !laid.columns[c - 1].cards.empty()) {
                EXPECT_EQ(column.cards.front().box.y, laid.columns[c - 1].cards.front().box.y);
            }
        }
        // Titles sit with their first baseline one em under their top.
        double previous_bottom = column.title_top + column.title.style.size_px -
                                 column.title.ascent + column.title.height;
        // previous_bottom starts at the lower edge of the title: the baseline less the ascent is
        // the top of the text, and the height is added to that. With a top of 10, a size of 16, an
        // ascent of 14 and a height of 40, it is 10 + 16 - 14 + 40 = 52. The first card must start
        // below it.
        for (const PlacedKanbanCard& card : column.cards) {
            EXPECT_GE(card.box.x, column.box.x);
            EXPECT_LE(card.box.right(), column.box.right());
            EXPECT_LE(card.box.bottom(), column.box.bottom());
            EXPECT_GT(card.box.y, previous_bottom);
            // The text must leave 10 of the card's width free; the 0.5 here and below absorbs
            // small differences in measuring.
            EXPECT_LE(card.text.width, card.box.width - 10 + 0.5);
            // The metadata sits under the text and inside the card, the ticket and the
            // assignee side by side or one under the other, never on each other.
            double text_bottom = card.text_top + std::max(card.text.height, 1.0);
            // text_bottom counts a text without height as 1 high, so metadata on such a card must
            // still start below the top of the text, give or take the tolerance.
            EXPECT_GE(card.text_top, card.box.y);
            // The ticket and the assignee obey the same limits, so one loop checks both, holding
            // pointers to the laid-out texts rather than copies.
            for (const auto& [meta, top] : {std::pair{&card.ticket, card.ticket_top},
                                            std::pair{&card.assigned, card.assigned_top}}) {
                if (meta->empty())
                    continue;
                EXPECT_GE(top + 0.5, text_bottom);
                EXPECT_LE(top + meta->height, card.box.bottom() + 0.5);
            }
            // Either the assignee starts below the ticket, or both widths fit in the card less 20.
            // In a card 200 wide, 90 and 80 may share a row because 170 is within 180, whereas 100
            // and 90 have to be stacked.
            if (!card.ticket.empty() && !card.assigned.empty()) {
                bool stacked = card.assigned_top >= card.ticket_top + card.ticket.height - 0.5;
                bool apart = card.ticket.width + card.assigned.width <= card.box.width - 20;
                EXPECT_TRUE(stacked || apart);
            }
            // Moves the limit down to this card, so the strict comparison above demands a gap
            // between neighbouring cards as well as below the title.
            previous_bottom = card.box.bottom();
        }
    }
}

TEST_P(KanbanCorpus, DrawsInBothThemes) {
    std::string text = testing::read_file(GetParam());
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, {theme});
        ASSERT_TRUE(result.ok()) << result.error().message;
        // A successful result is not enough here: the SVG must also reach a drawn share above
        // 0.05.
        EXPECT_GT(testing::drawn_share(result.svg()), 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(Data, KanbanCorpus,
                         ::testing::ValuesIn(testing::corpus_in("charts3", "kanban")),
                         [](const auto& info) { return testing::test_name(info.param); });

} // namespace
} // namespace mermaid
