// ZenUML: calls, nesting, returns and fragments read into the sequence model, errors, the
// checked-in layout dumps and the drawn result.
#include "sequence_layout.h"
#include "source_preamble.h"
#include "test_support.h"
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
         "A~>B 1; A<B b; A~>C «create»; "},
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

TEST_P(ZenumlCorpus, LayoutMatchesTheCheckedInDump) {
    auto parsed = parse(testing::read_file(GetParam()));
    ASSERT_TRUE(std::holds_alternative<ZenumlDiagram>(parsed));
    const auto& z = std::get<ZenumlDiagram>(parsed);
    auto laid = layout_sequence(z.sequence, 16);
    ASSERT_TRUE(std::holds_alternative<SequenceLayout>(laid));
    EXPECT_TRUE(testing::matches_layout_file(
        GetParam(), dump_sequence_layout(z.sequence, std::get<SequenceLayout>(laid))));
}

TEST_P(ZenumlCorpus, DrawsInBothThemesWithoutTheStarter) {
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
