/*
 * Carries the answer of a blocking file dialog from a detached thread to the UI thread.
 * start_open_file_dialog launches the thread, which puts its outcome in the shared slot.
 * poll_open_dialog reschedules itself while the slot is empty, then hands a chosen path to the
 * Reader.
 */
#include "reader/open_dialog.h"

#include "reader/reader.h"

#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace orvane::reader {

namespace {

constexpr int kPollIntervalMs = 50;

ShowOpenFileDialog& dialog_function() {
    // Made at first use. Replace it before a dialog thread starts, as that thread reads it.
    static ShowOpenFileDialog show = [](const platform::OpenFileDialogTexts& texts) {
        return platform::show_open_file_dialog(texts);
    };
    return show;
}

} // namespace

void DialogResultSlot::put(Value outcome) {
    std::lock_guard lock(mutex);
    value = std::move(outcome);
}

DialogResultSlot::Value DialogResultSlot::take() {
    std::lock_guard lock(mutex);
    // Leaves Empty behind, so an answer is handed out once.
    return std::exchange(value, Empty{});
}

void set_show_open_file_dialog(ShowOpenFileDialog show) {
    dialog_function() = std::move(show);
}

void run_open_file_dialog(DialogRequest request) {
    platform::OpenFileDialogTexts texts{request.title, request.markdown_filter_label,
                                        request.all_files_filter_label};
    auto chosen = dialog_function()(texts);
    // A dialog without a choice must answer too, since an Empty slot keeps the poll going.
    if (chosen)
        request.slot->put(std::move(*chosen));
    else
        request.slot->put(DialogResultSlot::NoFile{});
}

void start_open_file_dialog(DialogRequest request, std::weak_ptr<Reader> reader) {
    // Copied before the request is moved into the thread.
    auto slot = request.slot;
    try {
        std::thread(run_open_file_dialog, std::move(request)).detach();
    } catch (const std::system_error&) {
        std::fputs("failed to spawn thread\n", stderr);
        std::abort();
    }
    // The first look happens on the event loop's next turn.
    QTimer::singleShot(0, [slot, reader] { poll_open_dialog(slot, reader); });
}

void poll_open_dialog(std::shared_ptr<DialogResultSlot> slot, std::weak_ptr<Reader> reader) {
    auto value = slot->take();
    if (std::holds_alternative<DialogResultSlot::Empty>(value)) {
        QTimer::singleShot(kPollIntervalMs, [slot, reader] { poll_open_dialog(slot, reader); });
        return;
    }
    auto* path = std::get_if<std::filesystem::path>(&value);
    if (!path)
        return;
    // If the Reader went while the dialog was open, the path is dropped.
    if (auto alive = reader.lock())
        alive->open_path(std::move(*path));
}

} // namespace orvane::reader
