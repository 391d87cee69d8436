#pragma once

// The open-file dialog runs on a thread of its own, one per dialog, so the window keeps
// drawing while it is open. The thread and the UI thread share only a result slot, which a
// task on the UI thread looks into at once and then every 50 ms.

#include <platform/open_file_dialog.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace orvane::reader {

class Reader;

struct DialogResultSlot {
    struct Empty {};
    struct NoFile {};
    using Value = std::variant<Empty, NoFile, std::filesystem::path>;

    std::mutex mutex;
    Value value = Empty{};

    void put(Value outcome);
    Value take();
};

struct DialogRequest {
    std::string title;
    std::string markdown_filter_label;
    std::string all_files_filter_label;
    std::shared_ptr<DialogResultSlot> slot;
};

// The blocking dialog; replaceable so that tests can answer it.
using ShowOpenFileDialog =
    std::function<std::optional<std::filesystem::path>(const platform::OpenFileDialogTexts&)>;
void set_show_open_file_dialog(ShowOpenFileDialog show);

// The dialog thread's body.
void run_open_file_dialog(DialogRequest request);

// Starts the dialog thread and the poll task that opens the chosen file in `reader`.
void start_open_file_dialog(DialogRequest request, std::weak_ptr<Reader> reader);

// Looks into the slot now and then every 50 ms until the dialog has answered.
void poll_open_dialog(std::shared_ptr<DialogResultSlot> slot, std::weak_ptr<Reader> reader);

} // namespace orvane::reader
