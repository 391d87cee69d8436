#pragma once

// The Reader: the one stateful record of the program, the view of the main window. It holds
// the document, its encoding facts, outline, search state, settings and the widgets that show
// them, and brings the window in line with its fields once per frame (render). Every callback
// that refers to it holds a std::weak_ptr and does nothing once it is gone.

#include "document/document.h"
#include "plugins/plugins.h"
#include "reader/pending_action.h"
#include "reader/reader_window.h"
#include "reader/subscription.h"
#include "reader/texts.h"
#include "reader/viewer.h"

#include <ui/theme.h>

#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <mdview/markdown_view.h>

namespace ui {
class CodeEditor;
class SearchInput;
} // namespace ui

namespace orvane::reader {

class ReaderWindow;
struct ReaderWidgets;

using ThemeMode = ui::ThemeMode;
using SharedText = std::shared_ptr<const std::string>;

// The outline: indices of the headings of level 1 to 4, in document order.
std::vector<std::uint64_t> outline_indices(const std::vector<document::Heading>& headings);

// The element shown with each code block: its copy button.
ui::ElementPtr copy_code_button(const mdview::CodeBlockInfo& block);

// The document's link callback: every click but a right-button one opens web and mail links.
void open_link(const std::string& target, mdview::LinkClick click);

class Reader : public std::enable_shared_from_this<Reader> {
public:
    // Builds the Reader for `window`: the welcome document in the start language, the search
    // input, the editor, the subscriptions, the theme, and the first command-line argument.
    static std::shared_ptr<Reader> create(ReaderWindow& window,
                                          const std::vector<std::string>& arguments);
    ~Reader();

    // Members that own resources, in the order they are released.
    QPointer<mdview::MarkdownView> view;
    QPointer<ui::SearchInput> search_input;
    std::optional<std::filesystem::path> path;
    SharedText title;
    SharedText source;
    std::vector<document::Heading> headings;
    std::vector<std::uint64_t> outline;
    std::optional<std::uint64_t> outline_scroll_request; // a row the outline list is to reveal
    QPointer<ui::CodeEditor> editor;
    std::optional<SharedText> notice;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> matches;
    std::optional<mdview::Snapshot> search_snapshot;
    std::string query;
    std::optional<MermaidViewer> viewer;
    std::optional<std::string> pending_diagram;
    Subscription search_subscription;
    Subscription view_subscription;
    Subscription editor_subscription;

    // Plain values.
    std::optional<std::uint64_t> active_heading;
    std::optional<std::uint64_t> last_probe;
    std::optional<std::uint64_t> pending_jump;
    document::DocStats stats{};
    std::uint64_t current_match = 0;
    float zoom = 1.0f;
    UiLanguage language = UiLanguage::English;
    bool sidebar_open = true;
    bool search_open = false;
    bool editing = false;
    bool dirty = false;
    bool has_bom = false;
    bool crlf = false;
    bool invalid_utf8 = false;
    bool prompt_open = false;
    bool scroll_to_top_pending = true;
    ThemeMode theme_mode = ThemeMode::FollowSystem;
    // Counts the heading lists installed, so the outline list is rebuilt only when it changes.
    std::uint64_t outline_version = 0;

    // The window, the frame.
    void render();
    void request_redraw();
    void update_window_title();
    void set_headings(std::vector<document::Heading> headings);
    void focus_reader();

    // Opening documents, the unsaved-changes guard and the open-file dialog.
    void open_path(std::filesystem::path path);
    void open_file();
    void open_dropped_paths(const std::vector<std::filesystem::path>& paths);
    void confirm_unsaved(PendingAction action);
    void on_unsaved_answer(std::optional<int> answer, PendingAction action);
    void run_pending_action(PendingAction action);
    bool can_close_window();

    // Edit mode and saving.
    void toggle_edit();
    bool save();
    void on_editor_changed();

    // Search.
    void show_search();
    void close_search();
    void refresh_search();
    void apply_search(bool scroll);
    void find_next();
    void find_previous();
    void on_search_text_changed();
    void on_search_enter(bool shift);

    // Outline and scroll spy.
    void jump_to_heading(std::uint64_t index);
    void sync_active_heading();
    void on_view_changed();
    void probe_scroll_spy();

    // Zoom, theme, language and sidebar.
    void zoom_in();
    void zoom_out();
    void zoom_reset();
    void set_zoom(float target);
    void cycle_theme();
    void apply_theme_mode(ThemeMode mode);
    void toggle_sidebar();
    void set_language(UiLanguage language);
    void open_author_link();

    // The full-screen diagram viewer.
    void set_pending_diagram(std::string source);
    void viewer_zoom_out();
    void viewer_zoom_in();
    void viewer_fit();
    void close_viewer();
    void viewer_wheel(ViewerPoint pointer, float steps);
    void viewer_mouse_down(ViewerPoint pointer, int click_count);
    void viewer_mouse_move(ViewerPoint pointer);
    void viewer_mouse_up();
    // The callback the Mermaid plugin calls when a diagram is clicked.
    plugins::OpenViewerCallback make_open_viewer_callback();

    ReaderWindow* window() const { return m_window; }
    ReaderWidgets& widgets() const { return *m_widgets; }

private:
    explicit Reader(ReaderWindow& window);

    // A new document: its title, encoding facts, text and a fresh view; nothing is drawn yet.
    void install_document(SharedText new_title, document::DecodedText decoded);
    // A new text of the same document: its headings, statistics and a fresh search.
    void renew_source(std::string text);
    void install_view(const std::string& text);
    void configure_plugins(mdview::ViewConfig& config);
    void clear_search_results();
    std::optional<std::uint64_t> probe_offset() const;
    void reveal_outline_entry(std::uint64_t heading_index);
    void viewer_step();
    void viewer_zoom_by(float factor);
    QSizeF viewport() const;

    QPointer<ReaderWindow> m_window;
    std::unique_ptr<ReaderWidgets> m_widgets;
};

} // namespace orvane::reader
