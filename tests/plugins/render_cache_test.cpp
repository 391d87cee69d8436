/*
 * Exercises the cache that keeps rendered results under a key made of a text hash and the render
 * options. A lookup passes the key, the full text and a callable that renders, and the tests count
 * how often that callable runs to tell a hit from a miss. Diagram keys carry the theme and plain
 * strings as results; formula keys carry size and display style, with an optional result so that a
 * failure can be stored too. Each test builds its own cache, so the counts start from zero.
 */
#include "plugins/render_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace orvane::plugins {
namespace {

using DiagramCache = RenderCache<MermaidKey, std::string>;
using FormulaCache = RenderCache<MathKey, std::optional<std::string>>;

// Looks a text up and counts how often the rendering step ran.
struct CountingDiagramCache {
    DiagramCache cache;
    int renders = 0;

    std::string get(const std::string& text, bool dark = false) {
        // The result names its theme, so an entry returned for the wrong theme shows up in the
        // value as well as in the count.
        return cache.lookup_or_render({text_hash(text), dark}, text, [&] {
            ++renders;
            return (dark ? "dark:" : "light:") + text;
        });
    }
};

TEST(RenderCache, HitReturnsStoredResultWithoutRendering) {
    CountingDiagramCache c;
    EXPECT_EQ(c.get("graph TD; A-->B"), "light:graph TD; A-->B");
    EXPECT_EQ(c.get("graph TD; A-->B"), "light:graph TD; A-->B");
    EXPECT_EQ(c.renders, 1);
}

TEST(RenderCache, ThemesAreSeparateEntries) {
    CountingDiagramCache c;
    EXPECT_EQ(c.get("x", false), "light:x");
    EXPECT_EQ(c.get("x", true), "dark:x");
    EXPECT_EQ(c.get("x", false), "light:x");
    EXPECT_EQ(c.get("x", true), "dark:x");
    // Asking in turn costs two renders, not four: neither theme pushes the other out.
    EXPECT_EQ(c.renders, 2);
    EXPECT_EQ(c.cache.size(), 2u);
}

TEST(RenderCache, ClearsWholeWhenAMissFindsTheTableFull) {
    CountingDiagramCache c;
    for (int i = 0; i < 255; ++i)
        c.get("diagram " + std::to_string(i));
    EXPECT_EQ(c.cache.size(), 255u);
    c.get("diagram 255"); // the 256th finds 255 entries and is simply added
    EXPECT_EQ(c.cache.size(), 256u);
    c.get("diagram 0"); // still a hit
    // 255 renders from the loop plus one for "diagram 255". The hit on "diagram 0" adds none, and
    // a hit on a full table clears nothing.
    EXPECT_EQ(c.renders, 256);
    c.get("diagram 256"); // the 257th finds 256 entries: the table is cleared first
    EXPECT_EQ(c.cache.size(), 1u);
    c.get("diagram 0");
    // "diagram 256" was render 257. "diagram 0" went with the cleared table, so it is rendered
    // again as number 258.
    EXPECT_EQ(c.renders, 258);
}

TEST(RenderCache, SizeIsComparedByBitPattern) {
    FormulaCache cache;
    int renders = 0;
    auto get = [&](float size, bool display) {
        return cache.lookup_or_render({text_hash("x^2"), size, display}, "x^2", [&] {
            ++renders;
            return std::optional<std::string>(std::to_string(size));
        });
    };
    get(16.0f, true);
    get(std::nextafter(16.0f, 100.0f), true);
    get(0.0f, true);
    get(-0.0f, true);
    get(16.0f, false);
    // Five different keys: 16, the next float above it, 0, -0, and 16 without display style.
    // Comparing with == would merge 0 and -0 into one.
    EXPECT_EQ(renders, 5);
    get(-0.0f, true);
    get(16.0f, true);
    EXPECT_EQ(renders, 5);
}

TEST(RenderCache, CollidingTextsAlternateAndKeepTheirOwnResults) {
    DiagramCache cache;
    int renders = 0;
    // Two texts forced under one key, as a hash collision would put them.
    auto get = [&](const std::string& text) {
        return cache.lookup_or_render({42, false}, text, [&] {
            ++renders;
            return "result of " + text;
        });
    };
    EXPECT_EQ(get("first"), "result of first");
    EXPECT_EQ(get("second"), "result of second");
    EXPECT_EQ(get("first"), "result of first");
    // Each lookup finds an entry with its key but another text, so it renders and replaces that
    // entry. The third call renders "first" again, and the size stays 1.
    EXPECT_EQ(renders, 3);
    EXPECT_EQ(cache.size(), 1u);
}

TEST(RenderCache, FailuresAreCachedLikeSuccesses) {
    FormulaCache cache;
    int renders = 0;
    for (int frame = 0; frame < 3; ++frame) {
        auto result = cache.lookup_or_render({text_hash("\\frac{"), 16.0f, true}, "\\frac{", [&] {
            ++renders;
            return std::optional<std::string>();
        });
        EXPECT_FALSE(result.has_value());
    }
    // The empty optional counts as a stored result. Otherwise a broken formula would be typeset
    // again on every frame.
    EXPECT_EQ(renders, 1);
}

TEST(RenderCache, ThrowingRenderLeavesTheCacheUsable) {
    CountingDiagramCache c;
    c.get("kept");
    EXPECT_THROW(
        c.cache.lookup_or_render({text_hash("bad"), false}, "bad",
                                 []() -> std::string { throw std::runtime_error("boom"); }),
        std::runtime_error);
    // The failed lookup must leave no entry behind, so that "bad" is rendered properly on the next
    // request.
    EXPECT_EQ(c.cache.size(), 1u);
    EXPECT_EQ(c.get("kept"), "light:kept");
    EXPECT_EQ(c.get("bad"), "light:bad");
    // One render for "kept" and one for the later "bad"; the throwing callable does not touch the
    // counter.
    EXPECT_EQ(c.renders, 2);
}

} // namespace
} // namespace orvane::plugins
