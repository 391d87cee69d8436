/*
 * Runs path_from_file_uri over a table that pairs each URI with the exact path bytes wanted, or
 * with nullopt where it must be refused. One loop checks both kinds, and prints the URI when a row
 * fails.
 */
#include "file_uri.h"

#include <gtest/gtest.h>

namespace {

TEST(PathFromFileUri, DecodesLocalFileUris) {
    struct Case {
        const char* uri;
        std::optional<std::string> expected;
    };
    // For example, "my%20notes%2Emd" becomes "my notes.md", while the cut-off escape "%2" refuses
    // the whole URI.
    const Case cases[] = {
        {"file:///home/u/notes.md", "/home/u/notes.md"},
        {"file://localhost/home/u/a.md", "/home/u/a.md"},
        {"FILE://LocalHost/a.md", "/a.md"},
        {"file:///home/u/my%20notes%2Emd", "/home/u/my notes.md"},
        {"file:///%E4%B8%AD%E6%96%87.md", "/\xE4\xB8\xAD\xE6\x96\x87.md"},
        {"file:///tmp/%FF%FE.md", "/tmp/\xFF\xFE.md"}, // not UTF-8: kept as raw bytes
        {"file:///tmp/a%3Fb.md", "/tmp/a?b.md"},
        {"file:///tmp/a.md?query#fragment", "/tmp/a.md"},
        {"file:///tmp/a%2", std::nullopt},
        {"file:///tmp/a%zz.md", std::nullopt},
        {"file:///tmp/a%00.md", std::nullopt}, // an escaped NUL would cut the name short
        {"file://otherhost/a.md", std::nullopt},
        {"file://localhostx/a.md", std::nullopt},
        {"file:relative.md", std::nullopt},
        {"file://", std::nullopt},
        {"http://example.com/a.md", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto path = platform::path_from_file_uri(c.uri);
        if (c.expected) {
            ASSERT_TRUE(path.has_value()) << c.uri;
            EXPECT_EQ(path->native(), *c.expected) << c.uri;
        } else {
            // The message is evaluated only when the check fails, and then path holds a value to
            // print.
            EXPECT_FALSE(path.has_value()) << c.uri << " gave " << path->native();
        }
    }
}

} // namespace
