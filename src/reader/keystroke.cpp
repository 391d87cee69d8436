/*
 * Turns texts such as "ctrl-shift-f3" into Qt key sequences. Modifier prefixes are stripped from
 * the front first, and whatever remains must name exactly one key, or the whole text is rejected.
 * Names are matched in lower case only.
 */
#include "reader/keystroke.h"

#include <array>
#include <utility>

namespace orvane::reader {

namespace {

std::optional<int> key_from_name(std::string_view name) {
    if (name.size() == 1) {
        char c = name[0];
        // Qt numbers the letters and the digits consecutively, so an offset is enough: 'c' is
        // Key_A + 2.
        if (c >= 'a' && c <= 'z')
            return Qt::Key_A + (c - 'a');
        if (c >= '0' && c <= '9')
            return Qt::Key_0 + (c - '0');
        static constexpr std::array<std::pair<char, int>, 11> kPunctuation = {{
            {'-', Qt::Key_Minus},
            {'=', Qt::Key_Equal},
            {'\\', Qt::Key_Backslash},
            {'/', Qt::Key_Slash},
            {',', Qt::Key_Comma},
            {'.', Qt::Key_Period},
            {';', Qt::Key_Semicolon},
            {'\'', Qt::Key_Apostrophe},
            {'[', Qt::Key_BracketLeft},
            {']', Qt::Key_BracketRight},
            {'`', Qt::Key_QuoteLeft},
        }};
        for (auto [character, key] : kPunctuation)
            if (character == c)
                return key;
        return std::nullopt;
    }
    // A lone "f" was already taken as the letter above. "f12" gives 12 and so Key_F1 + 11, while
    // "f0" and "f25" name no key.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int number = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9')
                return std::nullopt;
            number = number * 10 + (c - '0');
        }
        if (number >= 1 && number <= 24)
            return Qt::Key_F1 + (number - 1);
        return std::nullopt;
    }
    static constexpr std::array<std::pair<std::string_view, int>, 9> kNamed = {{
        {"enter", Qt::Key_Return},
        {"escape", Qt::Key_Escape},
        {"tab", Qt::Key_Tab},
        {"space", Qt::Key_Space},
        {"backspace", Qt::Key_Backspace},
        {"delete", Qt::Key_Delete},
        {"home", Qt::Key_Home},
        {"end", Qt::Key_End},
        {"pageup", Qt::Key_PageUp},
    }};
    for (auto [key_name, key] : kNamed)
        if (key_name == name)
            return key;
    return std::nullopt;
}

} // namespace

std::optional<QKeySequence> parse_keystroke(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, int>, 4> kModifiers = {{
        {"ctrl-", Qt::ControlModifier},
        {"shift-", Qt::ShiftModifier},
        {"alt-", Qt::AltModifier},
        {"cmd-", Qt::MetaModifier},
    }};
    int modifiers = 0;
    bool found = true;
    // Each pass strips one prefix, so modifiers may come in any order. A repeated one is not
    // stripped again: "ctrl-ctrl-a" leaves "ctrl-a", which is no key name, and the parse fails.
    while (found) {
        found = false;
        for (auto [prefix, modifier] : kModifiers) {
            // The rest must still hold a key: "ctrl--" is Ctrl with minus.
            if (text.size() > prefix.size() && text.substr(0, prefix.size()) == prefix &&
                !(modifiers & modifier)) {
                modifiers |= modifier;
                text.remove_prefix(prefix.size());
                found = true;
                break;
            }
        }
    }
    // For "ctrl--" the remainder is "-", hence Key_Minus. For "ctrl-" alone nothing was stripped,
    // and the lookup finds no key.
    auto key = key_from_name(text);
    if (!key)
        return std::nullopt;
    return QKeySequence(QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(*key)));
}

} // namespace orvane::reader
