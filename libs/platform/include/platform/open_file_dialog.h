#pragma once
// The system's open-file dialog for one existing file, shown without an owner window.

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The dialog's texts in the interface language, UTF-8.
struct OpenFileDialogTexts {
    std::string title;
    std::string markdown_filter_name;  // the preselected filter, "*.md;*.markdown"
    std::string all_files_filter_name; // the second filter, every file
};

// Shows the dialog and blocks the calling thread until it closes; run it on a thread of its
// own so the window stays responsive. Returns the chosen file, or nothing for a cancel or
// any failure (the two are not told apart). Windows: the Shell's IFileOpenDialog on an
// apartment-threaded COM thread. Linux: the desktop portal's FileChooser, else zenity or
// kdialog from PATH, else nothing. The Linux portal needs a QCoreApplication to exist.
std::optional<std::filesystem::path> show_open_file_dialog(const OpenFileDialogTexts& texts);

} // namespace platform
