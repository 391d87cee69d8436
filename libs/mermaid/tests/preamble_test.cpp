/*
 * Checks what is settled before a diagram's own parser runs: finding the keyword, title and config
 * in the text, reading config written as JSON or YAML, parsing colours, and choosing a theme and
 * its palette. The preamble reader yields a config tree, the theme functions take that tree, and
 * the palette's colours are compared in their formatted form. The later tests therefore feed real
 * preambles into the theme functions and rely on what the earlier ones establish.
 */
#include "color.h"
#include "config_tree.h"
#include "source_preamble.h"
#include "theme_palette.h"

#include <gtest/gtest.h>

namespace mermaid {
namespace {

// keyword_line counts from 1 in the full text, front matter and directives included; 0 means that
// no keyword was found, and the keyword is then empty.
struct PreambleCase {
    const char* name;
    const char* text;
    const char* keyword;
    int keyword_line;
    const char* title; // "" for none
    const char* theme; // config "theme", "" for none
};

class PreambleTest : public ::testing::TestWithParam<PreambleCase> {};

// The theme is compared as the text found in the config, before it is resolved to a Theme value. A
// missing title or theme reads as "", the same as the table's entry for none.
TEST_P(PreambleTest, FindsKeywordTitleAndTheme) {
    const PreambleCase& c = GetParam();
    Preamble p = read_preamble(c.text);
    EXPECT_EQ(p.keyword, c.keyword);
    EXPECT_EQ(p.keyword_line, c.keyword_line);
    EXPECT_EQ(p.title.value_or(""), c.title);
    EXPECT_EQ(p.config.text("theme").value_or(""), c.theme);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreambleTest,
    ::testing::Values(
        PreambleCase{"plain", "flowchart TD\nA-->B", "flowchart", 1, "", ""},
        PreambleCase{"blank_lines_and_comments", "\n\n  %% a comment\n%%another\ngraph LR;A-->B",
                     "graph", 5, "", ""},
        PreambleCase{"byte_order_mark", "\xEF\xBB\xBFsequenceDiagram\nA->>B: hi", "sequenceDiagram",
                     1, "", ""},
        PreambleCase{"front_matter",
                     "---\ntitle: My chart\nconfig:\n  theme: dark\n  themeVariables:\n    "
                     "primaryColor: '#ff0000'\n---\nflowchart LR\nA-->B",
                     "flowchart", 8, "My chart", "dark"},
        PreambleCase{"front_matter_after_blank_line",
                     "\n---\ntitle: \"Quoted: title\"\n---\ngraph TD", "graph", 5, "Quoted: title",
                     ""},
        PreambleCase{"init_directive",
                     "%%{init: {'theme': 'dark', 'themeVariables': {'lineColor': '#f00'}}}%%\n"
                     "sequenceDiagram",
                     "sequenceDiagram", 2, "", "dark"},
        PreambleCase{"directive_spanning_lines",
                     "%%{\n  init: {\n    \"theme\": \"forest\"\n  }\n}%%\nflowchart TD",
                     "flowchart", 6, "", "forest"},
        PreambleCase{"unknown_directive_ignored", "%%{wrap}%%\nflowchart TD", "flowchart", 2, "",
                     ""},
        PreambleCase{"broken_directive_json_ignored", "%%{init: {theme: }%%\nflowchart TD",
                     "flowchart", 2, "", ""},
        PreambleCase{"directive_wins_over_front_matter",
                     "---\nconfig:\n  theme: default\n---\n%%{init: {\"theme\":\"dark\"}}%%\ngraph",
                     "graph", 6, "", "dark"},
        PreambleCase{"empty", "", "", 0, "", ""},
        PreambleCase{"only_comments", "%% nothing\n\n", "", 0, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The body keeps the length of the input, with the preamble blanked and not cut out, so an offset
// in the body is also an offset in the original text. "A-->B" is on the fifth line behind two
// spaces, hence 5, 3.
TEST(PreambleTest, BlankingKeepsLinePositions) {
    Preamble p = read_preamble("---\ntitle: t\n---\nflowchart TD\n  A-->B");
    EXPECT_EQ(p.body.size(), std::string("---\ntitle: t\n---\nflowchart TD\n  A-->B").size());
    EXPECT_EQ(line_and_column(p.body, p.body.find("A-->B")), std::make_pair(5, 3));
}

// The JSON reader also takes unquoted keys and single quotes. Paths are joined with dots, and a
// list item is addressed by its index from 0, so "list.1" is the second item. Numbers can be read
// as text, but text that is not a number gives no number.
TEST(ConfigTreeTest, ReadsNestedValuesOfBothSyntaxes) {
    auto json = parse_json_config("{flowchart: {nodeSpacing: 30, curve: 'basis'}, list: [1, 2]}");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->number("flowchart.nodeSpacing"), 30);
    EXPECT_EQ(json->text("flowchart.curve"), "basis");
    EXPECT_EQ(json->text("list.1"), "2");
    EXPECT_FALSE(json->number("flowchart.curve"));
    // An unclosed object and anything left over after the value both reject the whole config;
    // there is no partial result.
    EXPECT_FALSE(parse_json_config("{unclosed: 1"));
    EXPECT_FALSE(parse_json_config("[1, 2]x"));

    // In YAML a # starts a comment only outside quotes, so b is 1 while e keeps its "# y". The
    // word yes stays text.
    ConfigTree yaml = parse_yaml_config("a:\n  b: 1 # note\n  c:\n    d: yes\ne: \"x # y\"\n");
    EXPECT_EQ(yaml.number("a.b"), 1);
    EXPECT_EQ(yaml.text("a.c.d"), "yes");
    EXPECT_EQ(yaml.text("e"), "x # y");
}

// The text never closes its 10000 objects, so it is invalid anyway. What matters is that the
// parser returns a failure instead of using up the stack on the way down.
TEST(ConfigTreeTest, DeepNestingIsRejectedNotRecursedWithoutBound) {
    std::string deep;
    for (int i = 0; i < 10000; ++i)
        deep += "{a:";
    EXPECT_FALSE(parse_json_config(deep));
}

// Short hex doubles each digit, so #abc becomes #aabbcc. Opaque colours are formatted as
// lower-case hex, and one with an alpha of 0.25 as rgba().
TEST(ColorTest, ParsesAndDerivesAsMermaidThemes) {
    struct Case {
        const char* text;
        const char* formatted;
    } cases[] = {{"#ECECFF", "#ececff"},
                 {"#abc", "#aabbcc"},
                 {"red", "#ff0000"},
                 {"rgb(10, 20, 30)", "#0a141e"},
                 {"hsl(120, 100%, 50%)", "#00ff00"},
                 {"rgba(255,255,255,0.25)", "rgba(255, 255, 255, 0.25)"}};
    for (const Case& c : cases) {
        auto color = parse_color(c.text);
        ASSERT_TRUE(color) << c.text;
        EXPECT_EQ(format_color(*color), c.formatted) << c.text;
    }
    EXPECT_FALSE(parse_color("#12"));
    EXPECT_FALSE(parse_color("notacolor"));
    EXPECT_FALSE(parse_color("rgb(1,2)"));
    // Mermaid's sequence actor border: the node border lightened by 23 points.
    EXPECT_EQ(format_color(lighten(*parse_color("#9370DB"), 23)), "#dacef3");
    // Each channel is subtracted from 255: 0x33 is 51, and 255 - 51 = 204, which is 0xcc.
    EXPECT_EQ(format_color(invert(*parse_color("#333"))), "#cccccc");
}

// A theme named in the text beats the caller's, even when it names the default, so "default" is
// not treated as unset. A name that is not known falls back to the caller's choice, as an empty
// config does.
TEST(ThemeTest, TextThemeWinsOverCallerAndVariablesApply) {
    ConfigTree none;
    EXPECT_EQ(resolve_theme(Theme::Dark, none), Theme::Dark);
    EXPECT_EQ(
        resolve_theme(Theme::Default, read_preamble("%%{init:{'theme':'dark'}}%%\ngraph").config),
        Theme::Dark);
    EXPECT_EQ(resolve_theme(Theme::Dark,
                            read_preamble("---\nconfig:\n  theme: default\n---\ngraph").config),
              Theme::Default);
    EXPECT_EQ(
        resolve_theme(Theme::Dark, read_preamble("%%{init:{'theme':'nonsense'}}%%\ngraph").config),
        Theme::Dark);

    Palette light = make_palette(Theme::Default, none);
    Palette dark = make_palette(Theme::Dark, none);
    EXPECT_EQ(format_color(light.node_fill), "#ececff");
    EXPECT_EQ(format_color(light.node_border), "#9370db");
    EXPECT_EQ(format_color(light.cluster_fill), "#ffffde");
    EXPECT_EQ(format_color(light.note_fill), "#fff5ad");
    EXPECT_EQ(format_color(dark.node_fill), "#1f2020");
    EXPECT_EQ(format_color(dark.node_border), "#cccccc");
    EXPECT_EQ(format_color(dark.line), "#d3d3d3");

    Palette custom = make_palette(
        Theme::Default,
        read_preamble(
            "%%{init:{'themeVariables':{'primaryColor':'#ff0000','lineColor':'bogus'}}}%%\ngraph")
            .config);
    EXPECT_EQ(format_color(custom.node_fill), "#ff0000");
    EXPECT_EQ(format_color(custom.line), "#333333"); // unreadable colour keeps the theme's
}

} // namespace
} // namespace mermaid
