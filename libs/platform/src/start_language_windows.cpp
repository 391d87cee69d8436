// Start language on Windows: the user default UI language.

#include <platform/start_language.h>

#include <windows.h>

namespace platform {

StartLanguage start_language() {
    return language_from_langid(GetUserDefaultUILanguage());
}

} // namespace platform
