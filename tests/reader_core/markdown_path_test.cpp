/*
 * Pins down which paths count as Markdown by their extension and how a path becomes text for
 * display. The extension rule runs through one table, and the display tests feed raw bytes,
 * written as escapes, to check that valid UTF-8 passes unchanged while bad sequences become
 * U+FFFD.
 */
#include "reader/markdown_path.h"

#include <gtest/gtest.h>

namespace orvane::reader {
namespace {

TEST(MarkdownPath, ExtensionRule) {
    struct Case {
        const char* path;
        bool markdown;
    };
    // The last extension alone decides, in any letter case. A single leading dot starts a name
    // rather than an extension, so ".md" fails, while "..md" has the stem "." and passes.
    const Case cases[] = {
        {"notes.md", true},
        {"notes.MD", true},
        {"notes.Md", true},
        {"notes.markdown", true},
        {"notes.MarkDown", true},
        {"dir/sub/notes.md", true},
        {"a.b.md", true},
        {"..md", true},
        {"notes.mdx", false},
        {"notes.md ", false},
        {"notes.mkd", false},
        {"notes", false},
        {".md", false},
        {"notes.md.txt", false},
        {"notes.", false},
        {"notes.md/", false},
        {"", false},
        {"dir.md/notes", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(has_markdown_extension(c.path), c.markdown) << c.path;
}

TEST(MarkdownPath, InvalidUnicodeInTheExtensionIsNotMarkdown) {
    EXPECT_FALSE(has_markdown_extension(std::filesystem::path("notes.m\xff")));
}

TEST(MarkdownPath, DisplayTextReplacesInvalidSequences) {
    EXPECT_EQ(path_display_text("dir/\xe6\x96\x87\xe6\xa1\xa3.md"),
              "dir/\xe6\x96\x87\xe6\xa1\xa3.md");
    // The literal is split because a hex escape takes in every hex digit after it: the b would
    // otherwise become part of \xff.
    EXPECT_EQ(path_display_text("a\xff"
                                "b.md"),
              "a\xef\xbf\xbd"
              "b.md");
    // A truncated three-byte sequence is one maximal subpart: one replacement character.
    EXPECT_EQ(path_display_text("a\xe6\x96.md"), "a\xef\xbf\xbd.md");
    EXPECT_EQ(file_name_display_text("folder/sub/Plan.md"), "Plan.md");
}

} // namespace
} // namespace orvane::reader
