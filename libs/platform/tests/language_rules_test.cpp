/*
 * Checks the two rules that pick Chinese or English at startup: one from a Windows language id,
 * one from locale variables. Both are called directly with table values, so the results do not
 * depend on the machine's own settings. Each loop goes on after a mismatch, so one run shows all
 * the failing rows.
 */
#include <platform/start_language.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using platform::LocaleEnvironment;
using platform::StartLanguage;

TEST(LanguageFromLangid, PrimaryLanguageFourIsChineseWhateverTheRegion) {
    struct Case {
        std::uint16_t langid;
        StartLanguage expected;
    };
    // 0x0804 and 0x7C04 both leave 0x004 after masking with 0x03FF, so both are Chinese. 0x0444
    // leaves 0x044, which is another language.
    const Case cases[] = {
        {0x0804, StartLanguage::Chinese},
        {0x0404, StartLanguage::Chinese},
        {0x0C04, StartLanguage::Chinese},
        {0x1404, StartLanguage::Chinese},
        {0x7C04, StartLanguage::Chinese},
        {0x0004, StartLanguage::Chinese},
        {0x0409, StartLanguage::English},
        {0x0411, StartLanguage::English},
        {0x0412, StartLanguage::English},
        {0x0000, StartLanguage::English},
        // Only the low 10 bits are the primary language: 0x0404 | 0xFC00 is still Chinese,
        // and 0x0444 (Tatar) is not Chinese though its low byte ends in 4.
        {0xFC04, StartLanguage::Chinese},
        {0x0444, StartLanguage::English},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::language_from_langid(c.langid), c.expected)
            << "langid 0x" << std::hex << c.langid;
    }
}

TEST(LanguageFromLocaleEnv, FirstSetVariableDecides) {
    struct Case {
        const char* what;
        LocaleEnvironment env;
        StartLanguage expected;
    };
    // The env fields stand in order of priority: LANGUAGE, LC_ALL, LC_MESSAGES, LANG. A deciding
    // variable that is not Chinese ends the search: "en:zh_CN" gives English although LANG is
    // zh_CN. A LANGUAGE of only colons has no entry to decide with, so LANG is used.
    const Case cases[] = {
        {"nothing set", {}, StartLanguage::English},
        {"LANG zh_CN", {"", "", "", "zh_CN.UTF-8"}, StartLanguage::Chinese},
        {"LANG zh_TW", {"", "", "", "zh_TW.UTF-8"}, StartLanguage::Chinese},
        {"LANG bare zh", {"", "", "", "zh"}, StartLanguage::Chinese},
        {"LANG upper case", {"", "", "", "ZH_cn"}, StartLanguage::Chinese},
        {"LANG with modifier", {"", "", "", "zh@latin"}, StartLanguage::Chinese},
        {"LANG BCP 47 form", {"", "", "", "zh-Hant-TW"}, StartLanguage::Chinese},
        {"LANG ja", {"", "", "", "ja_JP.UTF-8"}, StartLanguage::English},
        {"LANG C", {"", "", "", "C"}, StartLanguage::English},
        {"LANG POSIX", {"", "", "", "POSIX"}, StartLanguage::English},
        {"LANG zu is not zh", {"", "", "", "zu_ZA"}, StartLanguage::English},
        {"LANG zha is not zh", {"", "", "", "zha"}, StartLanguage::English},
        {"LC_MESSAGES before LANG", {"", "", "zh_CN", "en_US"}, StartLanguage::Chinese},
        {"LC_MESSAGES en before LANG zh", {"", "", "en_US", "zh_CN"}, StartLanguage::English},
        {"LC_ALL before LC_MESSAGES", {"", "en_GB", "zh_CN", "zh_CN"}, StartLanguage::English},
        {"LC_ALL zh", {"", "zh_HK.UTF-8", "en_US", "en_US"}, StartLanguage::Chinese},
        {"LANGUAGE before all", {"zh_CN", "en_US", "en_US", "en_US"}, StartLanguage::Chinese},
        {"LANGUAGE first entry", {"en:zh_CN", "", "", "zh_CN"}, StartLanguage::English},
        {"LANGUAGE empty entries skipped", {"::zh_TW:en", "", "", ""}, StartLanguage::Chinese},
        {"LANGUAGE only colons", {":::", "", "", "zh_CN"}, StartLanguage::Chinese},
    };
    for (const Case& c : cases) {
        // The row's label is printed because the env value itself would not be readable in a
        // failure.
        EXPECT_EQ(platform::language_from_locale_env(c.env), c.expected) << c.what;
    }
}

} // namespace
