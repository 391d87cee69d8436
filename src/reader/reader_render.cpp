// One frame: the window's widgets brought in line with the Reader's fields.

#include "reader/reader.h"

#include "reader/reader_widgets.h"
#include "reader/zoom.h"

#include <ui/button.h>
#include <ui/element.h>
#include <ui/elided_label.h>
#include <ui/list_item.h>
#include <ui/open_url.h>
#include <ui/resizable_group.h>
#include <ui/units.h>

#include <QLabel>
#include <QStackedLayout>

#include <algorithm>

extern const char* const kVelloqBuildTime;

namespace orvane::reader {

namespace {

// Takes the length from the view, since a string_view need not end in a null character.
QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

ui::IconName theme_icon(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::Light:
        return ui::IconName::Sun;
    case ThemeMode::Dark:
        return ui::IconName::Moon;
    default:
        return ui::IconName::Monitor;
    }
}

TextKey theme_label(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::Light:
        return TextKey::ThemeLight;
    case ThemeMode::Dark:
        return TextKey::ThemeDark;
    default:
        return TextKey::ThemeFollowSystem;
    }
}

// render() calls this each frame; comparing first leaves an unchanged label alone.
void set_label_text(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

void set_elided_text(ui::ElidedLabel* label, const QString& text) {
    if (label->text() != text)
        label->set_text(text);
}

} // namespace

ui::ElementPtr copy_code_button(const mdview::CodeBlockInfo& block) {
    auto row = ui::make_box(ui::Direction::Row);
    row->align = ui::Align::Center;
    row->width_mode = ui::WidthMode::Fit;
    row->gap = ui::rem_px(0.25f);
    row->children.push_back(ui::copy_button_element(block.code, "copy-code"));
    return row;
}

void open_link(const std::string& target, mdview::LinkClick click) {
    // A complete right click is not a request to follow the link. Other mouse clicks, and
    // activation without a mouse, go on to open it.
    if (click.from_mouse && click.pressed == mdview::PointerButton::Right &&
        click.released == mdview::PointerButton::Right)
        return;
    // open_url hands only web and mail addresses to the system: a document is outside input.
    ui::open_url(QString::fromStdString(target));
}

// Each call wraps the config made by the one before, so the result has to be handed on through
// `config`. render() does this again each frame, which is how a new language reaches the diagram
// and block formula renderers.
void Reader::configure_plugins(mdview::ViewConfig& config) {
    plugins::MermaidRendererState state;
    state.open_viewer = make_open_viewer_callback();
    state.language = language;
    config = plugins::with_mermaid_renderer(std::move(state), std::move(config));
    config = plugins::with_math_block_renderer(language, std::move(config));
    config = plugins::with_math_inline_renderer(std::move(config));
}

// Copies the fields into the widgets in one direction. Other methods change fields and call
// request_redraw(); they need not update these widgets themselves. It also consumes one-shot
// requests, such as a pending diagram or an outline row to reveal, so each takes effect once.
void Reader::render() {
    ReaderWidgets& w = *m_widgets;
    auto text = [this](TextKey key) { return qtext(ui_text(key, language)); };

    // Runs whatever the mode, because the overlay lies over the whole window and does not depend
    // on the page shown below it.
    viewer_step();

    // Toolbar.
    w.toggle_sidebar->set_tooltip(text(TextKey::SidebarTip));
    w.open_file->set_tooltip(text(TextKey::OpenFileTip));
    w.toggle_edit->set_icon(editing ? ui::IconName::BookOpen : ui::IconName::Pencil);
    w.toggle_edit->set_tooltip(text(editing ? TextKey::ReadTip : TextKey::EditTip));
    w.save->set_tooltip(text(TextKey::SaveTip));
    w.save->setVisible(dirty);
    set_elided_text(w.title, qtext(*title));
    w.find->set_tooltip(text(TextKey::SearchTip));
    w.zoom_out->set_tooltip(text(TextKey::ZoomOutTip));
    set_elided_text(w.zoom_percentage, qtext(zoom_percentage_text(zoom)));
    w.zoom_in->set_tooltip(text(TextKey::ZoomInTip));
    w.theme->set_icon(theme_icon(theme_mode));
    w.theme->set_tooltip(qtext(
        fill_placeholders(ui_text(TextKey::ThemeTip, language),
                          {{"label", std::string(ui_text(theme_label(theme_mode), language))}})));
    w.language->set_label(language == UiLanguage::Chinese ? QStringLiteral("中")
                                                          : QStringLiteral("EN"));
    w.language->set_tooltip(text(TextKey::LanguageTip));

    // Search bar.
    bool search_shown = search_open && !editing;
    w.search_bar->setVisible(search_shown);
    if (search_shown) {
        QString label;
        if (!query.empty())
            label = matches.empty()
                        ? text(TextKey::NoMatches)
                        : QStringLiteral("%1 / %2").arg(current_match + 1).arg(matches.size());
        set_elided_text(w.match_label, label);
        w.find_previous->set_tooltip(text(TextKey::PreviousMatchTip));
        w.find_next->set_tooltip(text(TextKey::NextMatchTip));
        w.find_close->set_tooltip(text(TextKey::CloseSearchTip));
        w.find_previous->setEnabled(!matches.empty());
        w.find_next->setEnabled(!matches.empty());
    }

    // Sidebar.
    w.main->set_panel_shown(0, sidebar_open && !editing);
    set_elided_text(w.outline_header, text(TextKey::OutlineHeader));
    set_label_text(w.no_headings, text(TextKey::NoHeadings));
    w.outline_list->setVisible(!outline.empty());
    w.no_headings_box->setVisible(outline.empty());
    {
        QPalette palette = w.no_headings->palette();
        // A plain QLabel gets its colour from its palette, so it is set anew each frame to follow
        // theme changes.
        palette.setColor(QPalette::WindowText, ui::theme().color(ui::ColorName::MutedForeground));
        w.no_headings->setPalette(palette);
    }
    // Rows are rebuilt only for a new outline; selection and scrolling below are handled each
    // frame without replacing the items.
    if (w.outline_version != outline_version) {
        std::vector<ui::ListItem> rows;
        rows.reserve(outline.size());
        for (std::uint64_t index : outline) {
            const auto& heading = headings[index];
            // The heading's start offset serves as the item's id. The indent grows by 12 per
            // level: level 1 gets 12, level 3 gets 36.
            rows.push_back({std::int64_t(heading.start), qtext(heading.text),
                            12.0f + 12.0f * float(heading.level - 1), false});
        }
        w.outline_list->set_items(std::move(rows));
        w.outline_version = outline_version;
    }
    std::optional<std::size_t> selected_row;
    if (active_heading) {
        // Finds the row for a heading index; the outline is sorted, so a binary search works. With
        // {0, 2, 3}, heading 2 gives row 1. lower_bound may stop at a larger index, hence the
        // equality check; without a hit no row is selected.
        auto found = std::lower_bound(outline.begin(), outline.end(), *active_heading);
        if (found != outline.end() && *found == *active_heading)
            selected_row = std::size_t(found - outline.begin());
    }
    w.outline_list->set_selected(selected_row);
    // Taken once and cleared, so the list does not pull the user back on later frames. It comes
    // after set_items(), because the row number refers to the new rows.
    if (auto row = std::exchange(outline_scroll_request, std::nullopt))
        w.outline_list->reveal(*row);

    // Document area.
    if (editing) {
        w.document_pages->setCurrentWidget(w.editor_page);
    } else {
        // Only the reading view has a scroll position to follow; the check looks for a moved
        // position and updates the active heading some frames later.
        probe_scroll_spy();
        if (view) {
            // Built from scratch each frame, so zoom, language and plugin settings come from the
            // current fields. set_zoom() and set_language() therefore never pass their values to
            // the view directly.
            mdview::ViewConfig config;
            configure_plugins(config);
            config.code_block_element = copy_code_button;
            config.on_link = open_link;
            config.text_size_rem = zoom;
            config.padding_rem = {1.5f, 2.0f, 3.0f, 2.0f};
            config.selectable = true;
            config.language = language == UiLanguage::Chinese ? mdview::ViewLanguage::Chinese
                                                              : mdview::ViewLanguage::English;
            view->configure(std::move(config));
        }
        w.document_pages->setCurrentWidget(w.document_column);
    }

    // Status line.
    QString status;
    std::optional<ui::ColorName> status_color;
    // The first case that applies wins: a notice hides the editing hint, which hides the
    // statistics. A document without counted units gets the empty text.
    if (notice) {
        status = qtext(**notice);
        status_color = ui::ColorName::DangerBackground;
    } else if (editing) {
        status = text(TextKey::EditingHint);
    } else if (stats.units > 0) {
        status = qtext(fill_placeholders(ui_text(TextKey::StatusStats, language),
                                         {{"units", std::to_string(stats.units)},
                                          {"headings", std::to_string(stats.headings)},
                                          {"minutes", std::to_string(stats.minutes)}}));
    } else {
        status = text(TextKey::EmptyDocument);
    }
    set_elided_text(w.status_text, status);
    // Set even without a colour, so the notice colour does not outlast the notice.
    w.status_text->set_color(status_color);
    set_elided_text(w.version, qtext(fill_placeholders(
                                   ui_text(TextKey::VersionInfo, language),
                                   {{"version", VELLOQ_VERSION}, {"time", kVelloqBuildTime}})));
    set_elided_text(w.author_label, text(TextKey::AuthorLabel));
}

} // namespace orvane::reader
