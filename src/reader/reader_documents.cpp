// Opening documents, edit mode and saving.

#include "reader/reader.h"

#include "reader/file_io.h"
#include "reader/markdown_path.h"
#include "reader/reader_widgets.h"

#include <ui/code_editor.h>

#include <QWidget>

namespace orvane::reader {

namespace {

// Expects a result that holds no text: anything other than FileTooLarge is read as an error code,
// and std::get throws if it is not one.
std::string open_error_text(const ReadResult& result, UiLanguage language) {
    if (std::holds_alternative<FileTooLarge>(result))
        return std::string(ui_text(TextKey::FileTooLarge, language));
    return os_error_text(std::get<std::error_code>(result));
}

// The editor's text: every CR LF becomes LF, lone CRs stay.
std::string editor_text_of(std::string_view source) {
    std::string text;
    text.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        // The CR is dropped only when an LF follows it, and that LF is then copied on the next
        // turn. So "a\r\nb\rc" becomes "a\nb\rc".
        if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n')
            continue;
        text += source[i];
    }
    return text;
}

} // namespace

// Reads and decodes the file completely before any field of the open document changes. A wrong
// extension or a failed read therefore leaves the current text, title and path in place and only
// puts a notice in the status line. Unsaved edits are not checked here; confirm_unsaved() does
// that before the call.
void Reader::open_path(std::filesystem::path new_path) {
    if (!has_markdown_extension(new_path)) {
        notice = std::make_shared<const std::string>(ui_text(TextKey::NotMarkdown, language));
        request_redraw();
        return;
    }
    auto result = read_document_file(new_path);
    auto* bytes = std::get_if<std::string>(&result);
    if (!bytes) {
        notice = std::make_shared<const std::string>(fill_placeholders(
            ui_text(TextKey::OpenFailed, language),
            {{"path", path_display_text(new_path)}, {"error", open_error_text(result, language)}}));
        request_redraw();
        return;
    }
    auto decoded = document::decode_text(*bytes);
    // Swapping with an empty string gives the raw bytes' memory back now, so they do not stay
    // allocated beside the decoded text until the function ends.
    std::string().swap(*bytes);

    path = std::move(new_path);
    install_document(std::make_shared<const std::string>(file_name_display_text(*path)),
                     std::move(decoded));
    request_redraw();
}

// Replaces the whole document state. It does not touch path, so a file's path has to be set before
// the call; set_language() also uses it for the welcome text, which has no path.
void Reader::install_document(SharedText new_title, document::DecodedText decoded) {
    notice.reset();
    title = std::move(new_title);
    editing = false;
    dirty = false;
    has_bom = decoded.has_bom;
    crlf = decoded.crlf;
    invalid_utf8 = decoded.invalid_utf8;
    // The source has to be renewed first, because install_view() is given *source.
    renew_source(std::move(decoded.text));
    install_view(*source);
    update_window_title();
    focus_reader();
}

// Resets what was worked out from the old text: headings, statistics, search results, the last
// probe and a waiting jump all refer to offsets or indices in it. A fresh string is made instead
// of changing the old one, so other holders of the old pointer keep their text.
void Reader::renew_source(std::string text) {
    source = std::make_shared<const std::string>(std::move(text));
    last_probe.reset();
    set_headings(document::scan_headings(*source));
    stats = document::document_stats(*source);
    clear_search_results();
    pending_jump.reset();
}

void Reader::toggle_edit() {
    if (!editing) {
        if (!path) {
            notice =
                std::make_shared<const std::string>(ui_text(TextKey::WelcomeReadOnly, language));
            request_redraw();
            return;
        }
        // save() refuses these documents too, so edits made to one could not be written back.
        if (invalid_utf8) {
            notice = std::make_shared<const std::string>(
                ui_text(TextKey::InvalidUtf8ReadOnly, language));
            request_redraw();
            return;
        }
        notice.reset();
        if (editor) {
            editor->set_text(editor_text_of(*source));
            editor->focus();
            editor->restart_cursor_blink();
        }
        search_open = false;
        editing = true;
        request_redraw();
        return;
    }

    // Leaving edit mode does not save. The edited text becomes the source and dirty keeps its
    // value, so save() can still write the changes from reading mode.
    std::string text = editor ? editor->text() : *source;
    editing = false;
    renew_source(std::move(text));
    if (view)
        view->set_text(*source);
    update_window_title();
    focus_reader();
    request_redraw();
}

// Returns true only once the file is written. on_unsaved_answer() relies on this to decide whether
// the waiting action may go on.
bool Reader::save() {
    if (!path) {
        notice = std::make_shared<const std::string>(ui_text(TextKey::WelcomeReadOnly, language));
        request_redraw();
        return false;
    }
    if (invalid_utf8) {
        notice =
            std::make_shared<const std::string>(ui_text(TextKey::InvalidUtf8ReadOnly, language));
        request_redraw();
        return false;
    }
    // While editing, the newest text is in the editor and *source is behind it; otherwise *source
    // is current.
    std::string text = editing && editor ? editor->text() : *source;
    // The editor works without CR LF pairs, so the BOM and line-ending flags remembered at opening
    // are passed along for the encoding.
    std::string bytes = document::encode_text(text, has_bom, crlf);
    if (auto error = write_file_atomically(*path, bytes)) {
        notice = std::make_shared<const std::string>(fill_placeholders(
            ui_text(TextKey::SaveFailed, language),
            {{"path", path_display_text(*path)}, {"error", os_error_text(error)}}));
        request_redraw();
        return false;
    }
    notice.reset();
    // Only the source is replaced here. After a save during editing, headings, statistics and the
    // view catch up when toggle_edit() leaves edit mode.
    source = std::make_shared<const std::string>(std::move(text));
    dirty = false;
    update_window_title();
    request_redraw();
    return true;
}

void Reader::on_editor_changed() {
    // Only the first change after a load or save has to update the title and show the save button;
    // later keystrokes stop here.
    if (dirty)
        return;
    dirty = true;
    update_window_title();
    request_redraw();
}

} // namespace orvane::reader
