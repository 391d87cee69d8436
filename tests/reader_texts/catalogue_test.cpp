/*
 * Checks the interface text tables as a whole rather than text by text: both languages must fill
 * each key with a single line of valid UTF-8 and use the same placeholders. A helper collects the
 * names in braces as a set, so a translation may reorder or repeat them.
 */
#include "reader/texts.h"

#include "document/document.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace orvane::reader {
namespace {

constexpr UiLanguage kLanguages[] = {UiLanguage::Chinese, UiLanguage::English};

std::set<std::string> placeholders_in(std::string_view text) {
    std::set<std::string> names;
    // The search goes on one character after the opening brace, not after the closing one, so
    // nested braces are seen too: "{{x}}" yields the names "{x" and "x".
    for (std::size_t open = text.find('{'); open != std::string_view::npos;
         open = text.find('{', open + 1)) {
        const std::size_t close = text.find('}', open);
        if (close == std::string_view::npos) {
            break;
        }
        names.emplace(text.substr(open + 1, close - open - 1));
    }
    return names;
}

TEST(ReaderTextsTest, BothTablesHoldEveryKey) {
    // The loops cast plain numbers to keys, so the count has to be exactly one past EditingHint:
    // 46 + 1 = 47.
    EXPECT_EQ(static_cast<std::size_t>(TextKey::EditingHint) + 1, kTextKeyCount);
    EXPECT_EQ(kTextKeyCount, 47u);
    for (const UiLanguage language : kLanguages) {
        const std::string_view* table = ui_texts(language);
        for (std::size_t key = 0; key < kTextKeyCount; ++key) {
            const std::string_view text = table[key];
            EXPECT_EQ(text, ui_text(static_cast<TextKey>(key), language));
            EXPECT_FALSE(text.empty()) << "key " << key;
            EXPECT_FALSE(document::decode_text(text).invalid_utf8) << "key " << key;
            EXPECT_EQ(text.find_first_of("\r\n"), std::string_view::npos) << "key " << key;
        }
    }
    // Catches one table being returned for both languages, which the checks in the loop would let
    // through.
    EXPECT_NE(ui_texts(UiLanguage::Chinese)[0], ui_texts(UiLanguage::English)[0]);
}

TEST(ReaderTextsTest, TemplatesHaveTheSamePlaceholdersInBothLanguages) {
    const std::map<TextKey, std::set<std::string>> templates = {
        {TextKey::ThemeTip, {"label"}},
        {TextKey::StatusStats, {"units", "headings", "minutes"}},
        {TextKey::VersionInfo, {"version", "time"}},
        {TextKey::OpenFailed, {"path", "error"}},
        {TextKey::UnsavedMessage, {"title"}},
        {TextKey::SaveFailed, {"path", "error"}},
    };
    // A key that isn't in the map must have no placeholders at all, so a new template has to be
    // listed above.
    for (std::size_t key = 0; key < kTextKeyCount; ++key) {
        const auto found = templates.find(static_cast<TextKey>(key));
        const std::set<std::string> expected =
            found == templates.end() ? std::set<std::string>{} : found->second;
        for (const UiLanguage language : kLanguages) {
            EXPECT_EQ(placeholders_in(ui_text(static_cast<TextKey>(key), language)), expected)
                << "key " << key << " language " << static_cast<int>(language);
        }
    }
}

} // namespace
} // namespace orvane::reader
