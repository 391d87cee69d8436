// Start language on Linux: the locale environment, as gettext and Qt read it.

#include <platform/start_language.h>

namespace platform {

StartLanguage start_language() {
    return language_from_locale_env(current_locale_environment());
}

} // namespace platform
