#pragma once

#include <filesystem>
#include <variant>

namespace orvane::reader {

// What to do once unsaved changes are settled. Moved, never shared.
struct PendingAction {
    struct OpenDialog {};
    struct OpenPath {
        std::filesystem::path path;
    };
    struct CloseWindow {};

    std::variant<OpenDialog, OpenPath, CloseWindow> value;
};

} // namespace orvane::reader
