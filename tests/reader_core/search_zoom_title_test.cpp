/*
 * Checks three small helpers of the reader: finding matches, stepping the zoom and building the
 * window title. Matches are half-open byte ranges, and a zoom request gives an optional that is
 * empty when nothing has to change. The title joins a dirty mark, the document's title and the
 * product name.
 */
#include "reader/find_matches.h"
#include "reader/window_title.h"
#include "reader/zoom.h"

#include <gtest/gtest.h>

namespace orvane::reader {
namespace {

TEST(FindMatches, ExactNonOverlappingLeftToRight) {
    struct Case {
        const char* text;
        const char* query;
        std::vector<ByteRange> matches;
    };
    // Ranges count bytes, not characters: each Chinese character here takes three, so after two of
    // them and a space the second match starts at 7. The search resumes at the end of a match, so
    // "aaa" holds "aa" only once.
    const Case cases[] = {
        {"aaa", "aa", {{0, 2}}},
        {"aaaa", "aa", {{0, 2}, {2, 4}}},
        {"Aa aa", "Aa", {{0, 2}}},
        {"aAa", "aa", {}},
        {"a b  b", " b", {{1, 3}, {4, 6}}},
        {"text", "", {}},
        {"", "x", {}},
        {"\xe4\xb8\xad\xe6\x96\x87 \xe4\xb8\xad", "\xe4\xb8\xad", {{0, 3}, {7, 10}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find_matches(c.text, c.query), c.matches) << c.text << " / " << c.query;
}

TEST(Zoom, StepsSnapAndClamp) {
    // Eighths are exact in binary floating point, so repeated steps can be compared with EXPECT_EQ
    // and don't drift.
    float zoom = 1.0f;
    const float expected_up[] = {1.125f, 1.25f, 1.375f, 1.5f, 1.625f, 1.75f, 1.875f, 2.0f};
    for (float expected : expected_up) {
        auto next = zoom_after_request(zoom, zoom + kZoomStep);
        // Must be ASSERT, as the next line dereferences the optional.
        ASSERT_TRUE(next);
        EXPECT_EQ(*next, expected);
        zoom = *next;
    }
    // A step past the bound stores the bound again, which still lays out and redraws.
    EXPECT_EQ(zoom_after_request(2.0f, 2.125f), 2.0f);
    EXPECT_EQ(zoom_after_request(1.0f, 0.875f), 0.875f);
    EXPECT_EQ(zoom_after_request(0.875f, 0.75f), 0.75f);
    EXPECT_EQ(zoom_after_request(0.75f, 0.625f), 0.75f);
    // Resetting at 1.0 changes nothing; from 1.5 it goes to 1.0.
    EXPECT_FALSE(zoom_after_request(1.0f, 1.0f));
    EXPECT_EQ(zoom_after_request(1.5f, 1.0f), 1.0f);
    // Off-grid targets snap to the nearest eighth, halves away from zero.
    EXPECT_EQ(zoom_after_request(1.0f, 1.3f), 1.25f);
    // 1.0625 is 8.5 eighths and goes up to 9, while the 1.3 above is 10.4 eighths and goes down to
    // 10.
    EXPECT_EQ(zoom_after_request(1.0f, 1.0625f), 1.125f);
}

// Odd eighths fall on exact halves: 1.125 is 112.5 and goes down to 112, 1.375 is 137.5 and goes
// up to 138.
TEST(Zoom, PercentageRoundsHalvesToEven) {
    const std::pair<float, const char*> cases[] = {
        {0.75f, "75%"},  {0.875f, "88%"},  {1.0f, "100%"}, {1.125f, "112%"},
        {1.25f, "125%"}, {1.375f, "138%"}, {1.5f, "150%"}, {1.625f, "162%"},
        {1.75f, "175%"}, {1.875f, "188%"}, {2.0f, "200%"},
    };
    for (auto [zoom, text] : cases)
        EXPECT_EQ(zoom_percentage_text(zoom), text) << zoom;
}

TEST(WindowTitle, DirtyMarkAndProductName) {
    EXPECT_EQ(window_title(false, "Welcome to Velloq"), "Welcome to Velloq \u2014 Velloq");
    EXPECT_EQ(window_title(true, "Plan.md"), "*Plan.md \u2014 Velloq");
}

} // namespace
} // namespace orvane::reader
