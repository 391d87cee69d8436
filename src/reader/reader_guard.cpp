// The unsaved-changes guard and the requests it protects: the open-file dialog, dropped files
// and closing the window.

#include "reader/reader.h"

#include "reader/markdown_path.h"
#include "reader/open_dialog.h"
#include "reader/reader_window.h"

#include <ui/prompt.h>

namespace orvane::reader {

void Reader::open_file() {
    confirm_unsaved({PendingAction::OpenDialog{}});
}

// Runs the action at once when nothing is unsaved; otherwise asks first and returns before the
// answer is known. Callers must not assume that the action has happened when this returns.
void Reader::confirm_unsaved(PendingAction action) {
    if (!dirty) {
        run_pending_action(std::move(action));
        return;
    }
    // One prompt at a time: a request that comes while it is open is dropped, and the first action
    // stays the one that waits.
    if (prompt_open)
        return;
    auto message =
        fill_placeholders(ui_text(TextKey::UnsavedMessage, language), {{"title", *title}});
    // The order matters: on_unsaved_answer() receives the index into this list, 0 for save, 1 for
    // don't save and 2 for cancel.
    QStringList answers{
        QString::fromUtf8(ui_text(TextKey::SaveAnswer, language)),
        QString::fromUtf8(ui_text(TextKey::DontSaveAnswer, language)),
        QString::fromUtf8(ui_text(TextKey::CancelAnswer, language)),
    };
    prompt_open = true;
    // The answer arrives later; the action waits in the callback, which owns it.
    auto pending = std::make_shared<PendingAction>(std::move(action));
    ui::PromptRequest request{ui::PromptLevel::Warning, QString::fromStdString(message),
                              QString::fromUtf8(ui_text(TextKey::UnsavedDetail, language)),
                              answers};
    ui::show_prompt(m_window, std::move(request),
                    [weak = weak_from_this(), pending](std::optional<int> answer) {
                        if (auto reader = weak.lock())
                            reader->on_unsaved_answer(answer, std::move(*pending));
                    });
}

// Cancel and a prompt closed without an answer (nullopt) match neither branch, so the action is
// dropped and the document stays dirty.
void Reader::on_unsaved_answer(std::optional<int> answer, PendingAction action) {
    prompt_open = false;
    if (answer == 0) {
        // A failed save leaves its notice on screen and drops the action, so the unsaved text is
        // not replaced or closed.
        if (save())
            run_pending_action(std::move(action));
        return;
    }
    if (answer == 1) {
        // Clearing the flag first matters for closing: can_close_window() would otherwise refuse
        // and ask again.
        dirty = false;
        update_window_title();
        run_pending_action(std::move(action));
    }
}

// Carries out an action that is already cleared to run. What is neither OpenPath nor CloseWindow
// falls through to the open dialog.
void Reader::run_pending_action(PendingAction action) {
    if (auto* open = std::get_if<PendingAction::OpenPath>(&action.value)) {
        open_path(std::move(open->path));
        return;
    }
    if (std::holds_alternative<PendingAction::CloseWindow>(action.value)) {
        if (m_window)
            m_window->close_without_asking();
        return;
    }
    DialogRequest request{
        std::string(ui_text(TextKey::OpenDialogTitle, language)),
        std::string(ui_text(TextKey::MarkdownFilter, language)),
        std::string(ui_text(TextKey::AllFilesFilter, language)),
        std::make_shared<DialogResultSlot>(),
    };
    start_open_file_dialog(std::move(request), weak_from_this());
}

// A false result means "not now": the prompt has been requested, and the window is closed later
// through run_pending_action() if the answer allows it.
bool Reader::can_close_window() {
    if (!dirty)
        return true;
    confirm_unsaved({PendingAction::CloseWindow{}});
    return false;
}

// Opens the first dropped path that is an existing regular file with a Markdown extension and
// ignores the rest. Dropping a folder, a.png, b.md and c.md opens b.md; with no match nothing
// happens and no notice appears.
void Reader::open_dropped_paths(const std::vector<std::filesystem::path>& paths) {
    for (const auto& dropped : paths) {
        if (is_existing_regular_file(dropped) && has_markdown_extension(dropped)) {
            confirm_unsaved({PendingAction::OpenPath{dropped}});
            return;
        }
    }
}

} // namespace orvane::reader
