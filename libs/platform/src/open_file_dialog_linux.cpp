// The open-file dialog on Linux: the desktop portal, else a helper program.

#include <platform/open_file_dialog.h>

#include "fallback_dialog.h"
#include "portal_file_chooser.h"

namespace platform {

std::optional<std::filesystem::path> show_open_file_dialog(const OpenFileDialogTexts& texts) {
    PortalResult result = portal_open_file(texts);
    if (result.outcome != PortalOutcome::Unavailable) {
        return std::move(result.path);
    }
    return show_fallback_dialog(texts);
}

} // namespace platform
