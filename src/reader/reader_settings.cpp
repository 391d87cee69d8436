// Zoom, theme, language and the sidebar: settings that live only while the program runs.

#include "reader/reader.h"

#include "reader/zoom.h"

#include <ui/open_url.h>
#include <ui/search_input.h>

#include <cstdio>
#include <cstdlib>

namespace orvane::reader {

void Reader::zoom_in() {
    set_zoom(zoom + kZoomStep);
}

void Reader::zoom_out() {
    set_zoom(zoom + -kZoomStep);
}

void Reader::zoom_reset() {
    set_zoom(1.0f);
}

// The zoom buttons and the reset all go through here. zoom_after_request() decides the resulting
// value; when it returns nothing, zoom and layout stay as they are.
void Reader::set_zoom(float target) {
    auto next = zoom_after_request(zoom, target);
    if (!next)
        return;
    zoom = *next;
    if (!view) {
        std::fputs("the document view is gone\n", stderr);
        std::abort();
    }
    // Only asks for a new layout. The new text size itself reaches the view through the config
    // that render() builds.
    view->request_relayout();
    request_redraw();
}

// Steps from follow-system to light to dark and back to follow-system.
void Reader::cycle_theme() {
    switch (theme_mode) {
    case ThemeMode::FollowSystem:
        theme_mode = ThemeMode::Light;
        break;
    case ThemeMode::Light:
        theme_mode = ThemeMode::Dark;
        break;
    default:
        theme_mode = ThemeMode::FollowSystem;
        break;
    }
    apply_theme_mode(theme_mode);
    request_redraw();
}

void Reader::apply_theme_mode(ThemeMode mode) {
    ui::theme().set_mode(mode);
}

void Reader::toggle_sidebar() {
    sidebar_open = !sidebar_open;
    request_redraw();
}

void Reader::set_language(UiLanguage new_language) {
    if (new_language == language)
        return;
    language = new_language;
    // render() does not set this placeholder, so it has to be updated here, unlike the tooltips
    // and labels.
    if (search_input)
        search_input->set_placeholder(
            QString::fromUtf8(ui_text(TextKey::SearchPlaceholder, language)));
    // Without a path the welcome text is on display. It exists per language, so it is installed
    // again as a new document; an opened file keeps its content and only the interface changes.
    if (!path) {
        install_document(
            std::make_shared<const std::string>(ui_text(TextKey::WelcomeTitle, language)),
            {std::string(welcome_text(language)), false, false, false});
    }
    request_redraw();
}

void Reader::open_author_link() {
    ui::open_url(QString::fromUtf8(VELLOQ_AUTHOR_URL));
}

} // namespace orvane::reader
