// ZenUML: calls, nesting, returns and fragments read into the sequence model, errors, the
// checked-in layout dumps and the drawn result.
#include "source_preamble.h"
#include "test_support.h"
#include "theme_palette.h"
#include "zenuml_model.h"

#include <mermaid/mermaid.h>

#include <gtest/gtest.h>

namespace mermaid {
namespace {

std::variant<ZenumlDiagram, ParseError> parse(const std::string& text) {
    Preamble p = read_preamble(text);
    return parse_zenuml(p.body, p.keyword_offset);
}

// The events in order: "A>B text" (sync), "A~>B" (async), "A<B" (return), "+B"/"-B",
// fragments as "[Name cond" ... "|text" ... "]".
std::string summary(const ZenumlDiagram& z) {
    const SequenceDiagram& d = z.sequence;
    auto id = [&](std::size_t p) { return d.participants[p].id; };
    std::string out;
    for (std::size_t e = 0; e < d.events.size(); ++e) {
        const SequenceEvent& ev = d.events[e];
        switch (ev.kind) {
        case SequenceEvent::Kind::Message: {
            const Message& m = ev.message;
            const char* arrow = m.line == LineStyle::Dotted ? "<"
                                : m.head == ArrowHead::Open ? "~>"
                                                            : ">";
            out += m.line == LineStyle::Dotted ? id(m.to) + arrow + id(m.from)
                                               : id(m.from) + arrow + id(m.to);
            out += " " + m.text;
            break;
        }
        case SequenceEvent::Kind::Note:
            out += "==" + ev.note.text + "==";
            break;
        case SequenceEvent::Kind::Deactivate:
            out += "-" + id(ev.participant);
            break;
        case SequenceEvent::Kind::BlockStart:
            out += "[" + z.frame_names.at(e) + " " + ev.text;
            break;
        case SequenceEvent::Kind::BlockSection:
            out += "|" + ev.text;
            break;
        case SequenceEvent::Kind::BlockEnd:
            out += "]";
            break;
        default:
            out += "?";
        }
        out += "; ";
    }
    return out;
}

TEST(ZenumlParser, StatementsBecomeSequenceEvents) {
    const std::pair<const char*, const char*> cases[] = {
        {"zenuml\nA->B: hello", "A~>B hello; "},
        // Top-level calls come from the hidden starter; bodies call from the callee.
        {"zenuml\nA.run(x) {\n  B.step()\n}", "_starter_>A run(x); A>B step(); -B; -A; "},
        {"zenuml\n@Starter(C)\nr = A.get()\nint n = A.count()",
         "C>A get(); C<A r; C>A count(); C<A n; "},
        {"zenuml\nA.m() {\n  return done\n}", "_starter_>A m(); _starter_<A done; "},
        {"zenuml\nA.m() {\n  if(x > 1) {\n    B.a()\n  } else if (y) {\n    @return no\n  } else "
         "{\n"
         "  }\n}",
         "_starter_>A m(); [Alt x > 1; A>B a(); -B; |y; _starter_<A no; |else; ]; -A; "},
        {"zenuml\nwhile(more) {\nA.next()\n}\nloop(3) {\n}\nopt {\n}\npar {\n}",
         "[Loop more; _starter_>A next(); -A; ]; [Loop 3; ]; [Opt ; ]; [Par ; ]; "},
        {"zenuml\ntry {\n  A.x()\n} catch(Err e) {\n} finally {\n}",
         "[Try ; _starter_>A x(); -A; |catch(Err e); |finally; ]; "},
        {"zenuml\n@Starter(A)\nb = new B(1)\n// a comment\nnew C",
         "A~>B «1»; A<B b; A~>C «create»; "},
        // A constructor's body calls from the new participant; a declared participant is
        // still created by its first message.
        {"zenuml\n@Entity E\n@Starter(A)\nnew E() {\n  B.init()\n}\nx = new F",
         "A~>E «create»; E>B init(); -B; -E; A~>F «create»; A<F x; "},
        // A divider across the diagram.
        {"zenuml\nA->B: x\n== Phase two ==\nB->A: y", "A~>B x; ==Phase two==; B~>A y; "},
        // "A->B.m()" is a call with its own source.
        {"zenuml\nA.run() {\n  C->B.go() {\n    return x\n  }\n}",
         "_starter_>A run(); C>B go(); C<B x; -A; "},
        // "@return" over an asynchronous message makes it a reply; with text it is a return.
        {"zenuml\n@return\nA->B: done\nA.m() {\n  @return fine\n}",
         "B<A done; _starter_>A m(); _starter_<A fine; "},
    };
    for (const auto& [text, expected] : cases) {
        auto parsed = parse(text);
        ASSERT_TRUE(std::holds_alternative<ZenumlDiagram>(parsed))
            << text << std::get<ParseError>(parsed).what;
        EXPECT_EQ(summary(std::get<ZenumlDiagram>(parsed)), expected) << text;
    }
}

TEST(ZenumlParser, DeclarationsKeepTypeStereotypeColourAndGroup) {
    auto parsed = parse("zenuml\ntitle Orders\n@Actor Client #FFEBE6\ngroup Back {\n"
                        "  @EC2 <<BFF>> Api\n}\nClient->Api: go");
    ASSERT_TRUE(std::holds_alternative<ZenumlDiagram>(parsed));
    const auto& z = std::get<ZenumlDiagram>(parsed);
    EXPECT_EQ(z.sequence.title, "Orders");
    ASSERT_EQ(z.sequence.participants.size(), 2u);
    EXPECT_EQ(z.sequence.participants[0].kind, ParticipantKind::Actor);
    EXPECT_TRUE(z.colors[0].has_value());
    EXPECT_EQ(z.participant_types[1], "EC2");
    EXPECT_EQ(z.stereotypes[1], "BFF");
    ASSERT_EQ(z.sequence.boxes.size(), 1u);
    EXPECT_EQ(z.sequence.boxes[0].title, "Back");
    EXPECT_EQ(z.sequence.boxes[0].participants, std::vector<std::size_t>{1});
    EXPECT_FALSE(z.starter);
}

TEST(ZenumlParser, AliasesAndCreatedNamesAreShown) {
    auto parsed = parse("zenuml\nA as Alice\n@Database D as \"Main store\" #FFEEDD\n"
                        "A->D: read\n@Starter(A)\norder = new Order()");
    ASSERT_TRUE(std::holds_alternative<ZenumlDiagram>(parsed));
    const auto& z = std::get<ZenumlDiagram>(parsed);
    ASSERT_EQ(z.sequence.participants.size(), 3u);
    EXPECT_EQ(z.sequence.participants[0].id, "A");
    EXPECT_EQ(z.sequence.participants[0].label, "Alice");
    EXPECT_EQ(z.sequence.participants[1].label, "Main store");
    EXPECT_EQ(z.participant_types[1], "Database");
    EXPECT_TRUE(z.colors[1].has_value());
    EXPECT_EQ(z.sequence.participants[2].label, "order:Order");
    // A declared participant is created by its first "new"; a later one only sends to it.
    auto created = parse("zenuml\n@Entity E\nA->B: x\nnew E\nnew E");
    ASSERT_TRUE(std::holds_alternative<ZenumlDiagram>(created));
    const auto& c = std::get<ZenumlDiagram>(created).sequence;
    ASSERT_EQ(c.participants[1].id, "E"); // after the starter
    EXPECT_EQ(c.participants[1].created_by, std::optional<std::size_t>(1));
    // A name that merely starts with "as" is a participant of its own.
    auto two = parse("zenuml\nA\nassistant->A: hi");
    ASSERT_TRUE(std::holds_alternative<ZenumlDiagram>(two));
    EXPECT_EQ(std::get<ZenumlDiagram>(two).sequence.participants.size(), 2u);
}

// Comments go with the message or fragment after them, once each, even where the parser
// looks ahead past them (for an "else" after an if's closing brace).
TEST(ZenumlParser, CommentsGoWithTheNextMessageOrFragment) {
    auto parsed = parse("zenuml\n// on a declaration\n@Actor U\n// first\n// `second`\nU->B: go\n"
                        "if(x) {\n  B.a()\n}\n// after the if\nwhile(y) {\n}\n// at the end");
    ASSERT_TRUE(std::holds_alternative<ZenumlDiagram>(parsed));
    const auto& z = std::get<ZenumlDiagram>(parsed);
    std::map<std::size_t, std::string> expected{{0, "first\nsecond"}, {5, "after the if"}};
    EXPECT_EQ(z.comments, expected);
}

TEST(ZenumlParser, ErrorsNameTheirPosition) {
    struct Case {
        const char* text;
        const char* message;
        int line, column;
    };
    const Case cases[] = {
        {"zenuml\nA.m() {\n  B.n()\n", "Parse error on line 4: expected '}' to close the block", 4,
         1},
        {"zenuml\nif x {\n}", "Parse error on line 2: unexpected token 'x', expected '('", 2, 4},
        {"zenuml\nA.m(a, b\n", "Parse error on line 2: expected ')' to close '('", 2, 4},
        {"zenuml\n}", "Parse error on line 2: unexpected token '}', expected a statement", 2, 1},
        {"zenuml\nA.", "Parse error on line 2: unexpected end of line, expected a method name", 2,
         3},
        {"zenuml\nA as #FFF",
         "Parse error on line 2: unexpected token '#FFF', expected a name "
         "after 'as'",
         2, 6},
    };
    for (const Case& c : cases) {
        Result result = render(c.text);
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(result.error().line, c.line) << c.text;
        EXPECT_EQ(result.error().column, c.column) << c.text;
    }
}

TEST(ZenumlParser, DeepNestingIsAnErrorNotACrash) {
    std::string text = "zenuml\n";
    for (int i = 0; i < 200; ++i)
        text += "opt {\n";
    Result result = render(text);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().message.find("nested too deeply"), std::string::npos);
}

class ZenumlCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

ZenumlLayout laid_out(const std::string& text) {
    auto parsed = parse(text);
    EXPECT_TRUE(std::holds_alternative<ZenumlDiagram>(parsed));
    return layout_zenuml(std::get<ZenumlDiagram>(parsed), 16);
}

// The statements are numbered as they nest, and each sits in its own row below the last.
TEST(ZenumlLayout, NumbersStatementsByNestingInRows) {
    ZenumlLayout l = laid_out("zenuml\nA.m() {\n  B.n()\n  if(c) {\n    C->D: x\n  } else {\n"
                              "    r = D.q()\n  }\n}\nA->B: last");
    std::vector<std::string> numbers;
    for (const ZenMessage& m : l.messages)
        numbers.push_back(m.number);
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "1.1", "1.2.1", "1.2.2", "1.2.2.1", "2"}));
    ASSERT_EQ(l.fragments.size(), 1u);
    EXPECT_EQ(l.fragments[0].number, "1.2");
    for (std::size_t i = 1; i < l.messages.size(); ++i)
        EXPECT_GT(l.messages[i].start.y, l.messages[i - 1].start.y) << i;
    // The fragment holds the messages inside it, and its section line lies between them.
    const Rect& f = l.fragments[0].box;
    for (std::size_t i : {2, 3, 4})
        for (Point p : {l.messages[i].start, l.messages[i].end})
            EXPECT_TRUE(f.contains(p)) << i;
    ASSERT_EQ(l.fragments[0].separators.size(), 1u);
    EXPECT_GT(l.fragments[0].separators[0], l.messages[2].start.y);
    EXPECT_LT(l.fragments[0].separators[0], l.messages[3].start.y);
}

// A call's bar runs from its message to below its body; a return leaves from the bar's foot.
TEST(ZenumlLayout, BarsSpanTheirCallsAndReturnsLeaveFromThem) {
    ZenumlLayout l = laid_out("zenuml\n// why\nx = A.m() {\n  B.n()\n  A.self()\n}");
    ASSERT_EQ(l.messages.size(), 4u); // m, n, self, the return of x
    ASSERT_EQ(l.occurrences.size(), 3u);
    const Rect& outer = l.occurrences[0].box;
    const Rect& inner = l.occurrences[1].box;
    const Rect& self = l.occurrences[2].box;
    EXPECT_DOUBLE_EQ(outer.y, l.messages[0].start.y);
    EXPECT_GT(inner.y, outer.y);
    EXPECT_GT(self.y, inner.bottom());
    EXPECT_GT(self.x, outer.x); // stacked on the same lifeline
    EXPECT_GT(outer.bottom(), self.bottom());
    const ZenMessage& back = l.messages[3];
    EXPECT_EQ(back.kind, ZenMessage::Kind::Return);
    EXPECT_NEAR(back.start.y, outer.bottom(), 1.01);
    EXPECT_DOUBLE_EQ(back.start.x, outer.x - 1);
    // The comment stands above the message it explains, where the message starts.
    ASSERT_EQ(l.comments.size(), 1u);
    EXPECT_LT(l.comments[0].baseline.y, l.messages[0].start.y - 10);
    EXPECT_DOUBLE_EQ(l.comments[0].baseline.x, l.messages[0].start.x);
}

// Participants move apart until each message's text fits between its ends.
TEST(ZenumlLayout, LongMessagesWidenTheirColumns) {
    ZenumlLayout l =
        laid_out("zenuml\nA->B: short\nB->C: a much longer message text than the cards\nC.x()");
    for (const ZenMessage& m : l.messages) {
        double room = std::abs(m.end.x - m.start.x);
        EXPECT_GE(room, m.text.width) << m.number;
    }
    for (std::size_t i = 1; i < l.participants.size(); ++i)
        EXPECT_GT(l.participants[i].box.x, l.participants[i - 1].box.right());
}

// What the reader sees: shown names rather than ids, comments, numbers, and the starter
// without its internal name; the same light card in the dark theme.
TEST(ZenumlSvg, ShowsLabelsCommentsAndNumbers) {
    const std::string text = "zenuml\ntitle T\nA as Alice\n// why\nA.m() {\n  B->C: hi\n}";
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, {theme});
        ASSERT_TRUE(result.ok()) << result.error().message;
        const std::string& svg = result.svg();
        for (const char* shown : {">Alice<", ">why<", ">1<", ">1.1<", ">m()<", ">T<"})
            EXPECT_NE(svg.find(shown), std::string::npos) << shown;
        EXPECT_EQ(svg.find(">A<"), std::string::npos);
        EXPECT_EQ(svg.find("_starter_"), std::string::npos);
        EXPECT_NE(svg.find("fill=\"#ffffff\""), std::string::npos);
    }
}

// Each fragment labels its own sections: an else nested in the first branch stays inside.
TEST(ZenumlSvg, SectionLabelsStayWithTheirFragment) {
    const std::string text = "zenuml\nif(a) {\n  if(b) {\n    A.x()\n  } else {\n    A.y()\n  }\n"
                             "} else if(c) {\n  A.z()\n}";
    auto parsed = parse(text);
    ASSERT_TRUE(std::holds_alternative<ZenumlDiagram>(parsed));
    const auto& z = std::get<ZenumlDiagram>(parsed);
    ZenumlLayout l = layout_zenuml(z, 16);
    ASSERT_EQ(l.fragments.size(), 2u);
    const Rect& outer = l.fragments[0].box;
    const Rect& inner = l.fragments[1].box;
    std::string svg = write_zenuml_svg(z, l, make_palette(Theme::Default, ConfigTree{}));
    auto text_y = [&](const std::string& shown) {
        std::size_t at = svg.find(">" + shown + "</text>");
        EXPECT_NE(at, std::string::npos) << shown;
        std::size_t y = svg.rfind(" y=\"", at);
        return std::stod(svg.substr(y + 4));
    };
    double else_y = text_y("[else]"), c_y = text_y("c");
    EXPECT_GT(else_y, inner.y);
    EXPECT_LT(else_y, inner.bottom());
    EXPECT_GT(c_y, inner.bottom());
    EXPECT_LT(c_y, outer.bottom());
}

TEST_P(ZenumlCorpus, LayoutMatchesTheCheckedInDump) {
    auto parsed = parse(testing::read_file(GetParam()));
    ASSERT_TRUE(std::holds_alternative<ZenumlDiagram>(parsed));
    const auto& z = std::get<ZenumlDiagram>(parsed);
    EXPECT_TRUE(
        testing::matches_layout_file(GetParam(), dump_zenuml_layout(z, layout_zenuml(z, 16))));
}

TEST_P(ZenumlCorpus, DrawsInBothThemesWithoutTheStarterName) {
    std::string text = testing::read_file(GetParam());
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, {theme});
        ASSERT_TRUE(result.ok()) << result.error().message;
        EXPECT_GT(testing::drawn_share(result.svg()), 0.02);
        EXPECT_EQ(result.svg().find("_starter_"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Data, ZenumlCorpus,
                         ::testing::ValuesIn(testing::corpus_in("charts3", "zenuml")),
                         [](const auto& info) { return testing::test_name(info.param); });

} // namespace
} // namespace mermaid
