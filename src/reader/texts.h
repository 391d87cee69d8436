#pragma once

// The interface texts in Chinese and English, the welcome documents, and the template filler
// that puts values into their "{name}" placeholders. Texts are static UTF-8 strings, looked up
// at the moment they are needed, so a language switch shows everywhere at the next frame.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::reader {

enum class UiLanguage : std::uint8_t { Chinese = 0, English = 1 };

enum class TextKey : std::uint8_t {
    OpenFileTip,
    SidebarTip,
    SearchTip,
    SearchPlaceholder,
    NoMatches,
    PreviousMatchTip,
    NextMatchTip,
    CloseSearchTip,
    ZoomOutTip,
    ZoomInTip,
    ThemeTip,
    ThemeFollowSystem,
    ThemeLight,
    ThemeDark,
    LanguageTip,
    OutlineHeader,
    NoHeadings,
    EmptyDocument,
    StatusStats,
    AuthorLabel,
    VersionInfo,
    WelcomeTitle,
    OpenDialogTitle,
    MarkdownFilter,
    AllFilesFilter,
    OpenFailed,
    NotMarkdown,
    FileTooLarge,
    MermaidFailed,
    FormulaFailed,
    ViewerZoomOutTip,
    ViewerZoomInTip,
    ViewerFitTip,
    ViewerCloseTip,
    ViewerHint,
    EditTip,
    ReadTip,
    SaveTip,
    UnsavedMessage,
    UnsavedDetail,
    SaveAnswer,
    DontSaveAnswer,
    CancelAnswer,
    WelcomeReadOnly,
    InvalidUtf8ReadOnly,
    SaveFailed,
    EditingHint,
};

inline constexpr std::size_t kTextKeyCount = 47;

// The text of a key in a language; never fails.
std::string_view ui_text(TextKey key, UiLanguage language);

// The whole table of a language, in key order.
const std::string_view* ui_texts(UiLanguage language);

// The built-in welcome document of a language (Markdown, LF line ends).
std::string_view welcome_text(UiLanguage language);

struct Placeholder {
    std::string_view name; // without braces
    std::string value;
};

// For each pair in order, every "{name}" of the text so far is replaced by the value, left to
// right and without overlap. A value is not searched again for its own pair, but later pairs
// search it. Braces mean nothing else: an unmatched placeholder stays as written.
std::string fill_placeholders(std::string_view text, const std::vector<Placeholder>& pairs);

} // namespace orvane::reader
