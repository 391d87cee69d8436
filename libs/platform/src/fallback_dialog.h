#pragma once
// The open-file dialog through a desktop helper program, when no portal answers (Linux only).

#include <platform/open_file_dialog.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a helper run came to.
enum class HelperOutcome { Chosen, Cancelled, Unavailable };

struct HelperResult {
    HelperOutcome outcome = HelperOutcome::Unavailable;
    std::optional<std::filesystem::path> path;
};

// Argument vectors (program name first); the texts are single arguments, never parsed by a
// shell. `start_folder` is where kdialog opens, which it requires.
std::vector<std::string> zenity_arguments(const OpenFileDialogTexts& texts);
std::vector<std::string> kdialog_arguments(const OpenFileDialogTexts& texts,
                                           const std::filesystem::path& start_folder);

// Helpers in the order to try them: kdialog first on a KDE desktop, zenity first elsewhere.
std::vector<std::string> helper_order(std::string_view current_desktop);

// Runs one helper found on PATH and reads the chosen path from its standard output (one
// line). Exit status 0 with a path: chosen; 1: cancelled; a program that is missing, cannot
// start, dies or exits otherwise: unavailable, so the next helper is tried. The helper is
// ended when the calling thread or the program goes away, so no dialog outlives them.
HelperResult run_dialog_helper(const std::vector<std::string>& arguments);

// Tries the helpers in order; nothing when none is installed or the user cancelled.
std::optional<std::filesystem::path> show_fallback_dialog(const OpenFileDialogTexts& texts);

} // namespace platform
