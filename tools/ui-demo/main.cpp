// A review window for the component layer: every widget and icon, in the light or the dark
// theme (the sun/moon button switches), with a prompt on demand.

#include <ui/box.h>
#include <ui/button.h>
#include <ui/code_editor.h>
#include <ui/copy_button.h>
#include <ui/element.h>
#include <ui/elided_label.h>
#include <ui/icons.h>
#include <ui/link_label.h>
#include <ui/list_item.h>
#include <ui/open_url.h>
#include <ui/prompt.h>
#include <ui/resizable_group.h>
#include <ui/search_input.h>
#include <ui/status_bar.h>
#include <ui/theme.h>
#include <ui/units.h>

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Builds one window from fixed sample data, with just enough behaviour to try the widgets by hand.
// main installs the theme and reads the flags first, because some parts look at the theme while
// they are built; then it puts the toolbar, search bar, sidebar, document and status bar into
// layouts, which make them children of the window. Handlers capture plain pointers to widgets in
// that same tree. Two buttons are also reached from main by name, so the ids given where they are
// built and the names looked up there must agree.
int rem_int(float rem) {
    // Qt's layouts take whole pixels. Rounding to the nearest, instead of cutting, keeps a size
    // such as 11.9 at 12.
    return static_cast<int>(std::lround(ui::rem_px(rem)));
}

ui::Box* make_box(ui::ColorName background) {
    auto* box = new ui::Box;
    box->set_background(background);
    return box;
}

// The button is returned without a parent, so the caller must add it to a layout that belongs to a
// widget. The id matters where main looks the button up.
ui::Button* toolbar_button(const char* id, ui::IconName icon, const QString& tooltip,
                           ui::ButtonSize size = ui::ButtonSize::Small) {
    auto* button = new ui::Button(QString::fromLatin1(id));
    button->set_icon(icon);
    button->set_tooltip(tooltip);
    button->set_size(size);
    button->set_variant(ui::ButtonVariant::Ghost);
    return button;
}

ui::ElidedLabel* text_label(const QString& text, float size_rem,
                            std::optional<ui::ColorName> color = std::nullopt) {
    auto* label = new ui::ElidedLabel(text);
    label->set_text_size_rem(size_rem);
    label->set_color(color);
    return label;
}

QWidget* section_title(const QString& text) {
    auto* label = text_label(text, 0.75F, ui::ColorName::MutedForeground);
    // Starting from the label's current font keeps what text_label has already set there; only the
    // weight changes.
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// Only the theme and language buttons get a handler here. The one for toggle-sidebar is set in
// main, because it needs the panel group, which is built later.
QWidget* make_toolbar() {
    auto* bar = make_box(ui::ColorName::Background);
    bar->set_border(Qt::BottomEdge, ui::ColorName::Border);
    bar->setFixedHeight(44);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(rem_int(0.5F), 0, rem_int(0.5F), 0);
    row->setSpacing(rem_int(0.25F));
    row->addWidget(
        toolbar_button("toggle-sidebar", ui::IconName::PanelLeft, "Toggle sidebar (Ctrl+\\)"));
    row->addWidget(toolbar_button("open-file", ui::IconName::FileText, "Open file (Ctrl+O)"));
    row->addWidget(toolbar_button("toggle-edit", ui::IconName::Pencil, "Edit (Ctrl+E)"));
    row->addWidget(toolbar_button("save", ui::IconName::Save, "Save (Ctrl+S)"));
    auto* title = text_label(
        QStringLiteral("A rather long document title that is cut when the window is narrow.md"),
        0.875F);
    title->set_alignment(Qt::AlignCenter);
    // Ignored keeps the width of the long text out of the layout's sums. With the stretch of 1
    // below, the title gets what the buttons leave over and is cut to fit.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1);
    row->addWidget(toolbar_button("find", ui::IconName::Search, "Search (Ctrl+F)"));
    row->addWidget(toolbar_button("zoom-out", ui::IconName::Minus, "Zoom out (Ctrl+-)"));
    auto* zoom = text_label(QStringLiteral("112%"), 0.875F, ui::ColorName::MutedForeground);
    zoom->set_alignment(Qt::AlignCenter);
    // A fixed width, so that the zoom buttons keep their places whatever the length of the
    // percentage.
    zoom->setFixedWidth(48);
    row->addWidget(zoom);
    row->addWidget(toolbar_button("zoom-in", ui::IconName::Plus, "Zoom in (Ctrl+=)"));
    // The icon shows the mode in use, not the one a click leads to: a moon for dark, a sun for
    // light. It is right from the start because main has applied --dark or --light by now.
    auto* theme_button =
        toolbar_button("theme", ui::theme().is_dark() ? ui::IconName::Moon : ui::IconName::Sun,
                       "Theme: switch light and dark");
    theme_button->set_on_click([theme_button] {
        // The mode to switch to, read before set_mode changes the answer. From light, dark becomes
        // true, so the theme turns dark and the icon becomes the moon.
        const bool dark = !ui::theme().is_dark();
        ui::theme().set_mode(dark ? ui::ThemeMode::Dark : ui::ThemeMode::Light);
        theme_button->set_icon(dark ? ui::IconName::Moon : ui::IconName::Sun);
    });
    row->addWidget(theme_button);
    auto* language = toolbar_button("language", ui::IconName::Languages,
                                    "Switch interface language (current: English)");
    language->set_label(QStringLiteral("EN"));
    language->set_on_click([language] {
        // The label itself is the state: EN turns into 中, and anything else turns back into EN.
        // The language of the interface stays as it is.
        language->set_label(language->label() == QLatin1String("EN") ? QStringLiteral("中")
                                                                     : QStringLiteral("EN"));
    });
    row->addWidget(language);
    return bar;
}

QWidget* make_search_bar() {
    auto* bar = make_box(ui::ColorName::Background);
    bar->set_border(Qt::BottomEdge, ui::ColorName::Border);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(rem_int(0.75F), rem_int(0.5F), rem_int(0.75F), rem_int(0.5F));
    row->setSpacing(rem_int(0.5F));
    auto* input = new ui::SearchInput;
    input->set_size(ui::InputSize::Small);
    input->set_prefix_icon(ui::IconName::Search);
    input->set_clear_button(true);
    input->set_placeholder(QStringLiteral("Search the document"));
    input->setFixedWidth(280);
    row->addWidget(input);
    auto* count = text_label(QString(), 0.75F, ui::ColorName::MutedForeground);
    // Keeps room for the count while it is empty, so the arrow buttons shift less when a text
    // appears.
    count->setMinimumWidth(rem_int(4.0F));
    row->addWidget(count);
    auto* previous = toolbar_button("find-previous", ui::IconName::ChevronUp, "Previous (Shift+F3)",
                                    ui::ButtonSize::ExtraSmall);
    auto* next = toolbar_button("find-next", ui::IconName::ChevronDown, "Next (F3)",
                                ui::ButtonSize::ExtraSmall);
    row->addWidget(previous);
    row->addWidget(next);
    row->addStretch(1);
    row->addWidget(toolbar_button("find-close", ui::IconName::X, "Close search bar",
                                  ui::ButtonSize::ExtraSmall));
    // Plays the part of a search: the count comes from the length of the query alone, and no
    // document is read. It has three outcomes: an empty query shows no text, a count of zero shows
    // "No matches", and otherwise the first of the matches is shown as current.
    const auto refresh = [input, count, previous, next] {
        // Whole-number division, so longer queries find less: "mark" gives 17 / 4 = 4, 17
        // characters give 1 and 18 give 0. The test for an empty query also prevents a division by
        // zero.
        const int matches =
            input->text().isEmpty() ? 0 : 17 / static_cast<int>(input->text().size());
        count->set_text(input->text().isEmpty() ? QString()
                        : matches > 0           ? QStringLiteral("1 / %1").arg(matches)
                                                : QStringLiteral("No matches"));
        previous->setEnabled(matches > 0);
        next->setEnabled(matches > 0);
    };
    // With bar as the context object the connection ends when the bar is destroyed, along with the
    // widgets that refresh captures.
    QObject::connect(input, &ui::SearchInput::text_changed, bar, refresh);
    input->set_text(QStringLiteral("mark"));
    // Called directly so that the first state doesn't depend on whether set_text emits
    // text_changed. The bar starts with "1 / 4" and both arrows enabled.
    refresh();
    return bar;
}

QWidget* make_sidebar() {
    auto* column = make_box(ui::ColorName::SidebarBackground);
    column->set_border(Qt::RightEdge, ui::ColorName::SidebarBorder);
    column->set_text_color(ui::ColorName::SidebarForeground);
    auto* layout = new QVBoxLayout(column);
    // The one pixel at the right leaves the edge with the border free of child widgets.
    layout->setContentsMargins(0, 0, 1, 0);
    layout->setSpacing(0);
    auto* header = section_title(QStringLiteral("Outline"));
    header->setContentsMargins(rem_int(0.75F), rem_int(0.5F), rem_int(0.75F), rem_int(0.5F));
    header->setMinimumHeight(rem_int(2.0F));
    layout->addWidget(header);
    auto* list = new ui::ListView(QStringLiteral("outline"));
    list->set_vertical_padding_px(ui::rem_px(0.25F), ui::rem_px(0.25F));
    const char* titles[] = {"Velloq",
                            "Reading",
                            "The outline and the scroll spy",
                            "Rows are cut with an ellipsis when they are far too long to fit",
                            "Search",
                            "Editing",
                            "Saving with the original line ends",
                            "Diagrams",
                            "Formulas",
                            "Keyboard"};
    // Heading levels, matched to titles by position. Both arrays need ten entries, because the
    // loop below takes its index modulo 10.
    const int levels[] = {1, 2, 3, 4, 2, 2, 3, 2, 2, 2};
    std::vector<ui::ListItem> items;
    for (int i = 0; i < 40; ++i) {
        const int k = i % 10;
        // The ten titles repeat four times, with numbers in steps of 100, so equal titles still
        // differ. The indent is 12 for level 1 and 12 more for each further level: level 3 gives
        // 12 + 24 = 36.
        items.push_back(
            {i * 100, QString::fromUtf8(titles[k]), 12.0F + 12.0F * (levels[k] - 1), false});
    }
    list->set_items(std::move(items));
    // Comes after set_items, since the index refers to those rows; 2 is the third title, the one
    // about the scroll spy.
    list->set_selected(2);
    // The view reports the click and the handler makes the selection, then brings the row into
    // view in case it was partly hidden.
    list->set_on_click([list](std::size_t index) {
        list->set_selected(index);
        list->reveal(index);
    });
    layout->addWidget(list, 1);
    return column;
}

// Elements as the Markdown view hosts them: a diagram figure whose corner badge shows while
// the pointer is over it, an error box and the copy button element.
ui::ElementPtr make_elements() {
    const ui::Theme& theme = ui::theme();
    auto row = ui::make_box(ui::Direction::Row);
    row->gap = ui::rem_px(1.0F);
    row->align = ui::Align::Start;

    auto figure = ui::make_box();
    figure->width_mode = ui::WidthMode::Fit;
    // The badge names the same group in shown_while_group. The two strings must match, or hovering
    // over the figure won't bring up the badge.
    figure->group = "figure";
    figure->cursor = Qt::PointingHandCursor;
    figure->tooltip = "Open the diagram";
    figure->on_click = [](const ui::ClickEvent&) { std::printf("figure clicked\n"); };
    figure->border_width = 1;
    figure->border_color = theme.color(ui::ColorName::Border);
    figure->radius = ui::rem_px(0.375F);
    figure->padding = ui::Edges::all(ui::rem_px(0.5F));
    // The shapes and texts use currentColor, so the drawing fixes no colour of its own. The arrow
    // starts at the right edge of the first box, 2 + 80 = 82, and ends at 82 + 90 = 172, six short
    // of the second box at 178.
    figure->children.push_back(ui::make_svg(ui::SvgImage::from_bytes(
        "<svg xmlns='http://www.w3.org/2000/svg' width='260' height='90' viewBox='0 0 260 90'>"
        "<g fill='none' stroke='currentColor' stroke-width='1.5'>"
        "<rect x='2' y='25' width='80' height='40' rx='6'/><rect x='178' y='25' width='80' "
        "height='40' rx='6'/><path d='M82 45h90M166 40l6 5-6 5'/></g>"
        "<g fill='currentColor' font-size='13' text-anchor='middle' font-family='sans-serif'>"
        "<text x='42' y='50'>Start</text><text x='218' y='50'>End</text></g></svg>")));
    auto badge = ui::make_box();
    badge->width_mode = ui::WidthMode::Fit;
    badge->padding = ui::Edges::all(ui::rem_px(0.25F));
    badge->radius = ui::rem_px(0.375F);
    badge->border_width = 1;
    badge->border_color = theme.color(ui::ColorName::Border);
    // Nearly opaque: the badge stays readable over the lines of the diagram, which still show
    // through a little.
    badge->background = ui::with_opacity(theme.color(ui::ColorName::Background), 0.9F);
    badge->text_color = theme.color(ui::ColorName::MutedForeground);
    badge->shown_while_group = "figure";
    badge->children.push_back(ui::make_icon(ui::IconName::Maximize2, ui::rem_px(0.875F)));
    const float inset = ui::rem_px(0.5F);
    // Two of the four insets are set and two left empty, which holds the badge half a rem from two
    // edges without stretching it between opposite sides.
    figure->overlays.push_back({ui::Inset{inset, inset, {}, {}}, badge});
    row->children.push_back(figure);

    auto error = ui::make_box();
    // The figure is as wide as its content, so the error box is the one that takes up the spare
    // width of the row.
    error->grow = 1;
    error->padding = ui::Edges::all(ui::rem_px(0.75F));
    error->radius = ui::rem_px(0.375F);
    error->border_width = 1;
    error->border_color = ui::with_opacity(theme.color(ui::ColorName::DangerBackground), 0.4F);
    error->background = ui::with_opacity(theme.color(ui::ColorName::Muted), 0.4F);
    auto heading = ui::make_text("Failed to render the Mermaid diagram：Parse error on line 2",
                                 ui::rem_px(0.875F));
    heading->text_color = theme.color(ui::ColorName::DangerBackground);
    auto source = ui::make_text("graph TD\n  A -->", ui::rem_px(0.75F));
    source->margin.top = ui::rem_px(0.5F);
    source->monospace = true;
    source->text_color = theme.color(ui::ColorName::MutedForeground);
    error->children = {heading, source};
    row->children.push_back(error);
    row->children.push_back(ui::copy_button_element("graph TD\n  A --> B\n", "copy-code"));

    return row;
}

// Stacks the sample sections from top to bottom. Only the editor at the end has a stretch factor,
// so extra height goes to it and the sections above stay compact.
QWidget* make_document() {
    auto* page = make_box(ui::ColorName::Background);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(rem_int(2.0F), rem_int(1.5F), rem_int(2.0F), rem_int(1.0F));
    column->setSpacing(rem_int(0.75F));

    column->addWidget(section_title(
        QStringLiteral("BUTTONS: DEFAULT, PRIMARY, GHOST; DEFAULT, SMALL, EXTRA SMALL; DISABLED")));
    auto* buttons = new QGridLayout;
    buttons->setHorizontalSpacing(rem_int(0.5F));
    buttons->setVerticalSpacing(rem_int(0.5F));
    const ui::ButtonVariant variants[] = {ui::ButtonVariant::Default, ui::ButtonVariant::Primary,
                                          ui::ButtonVariant::Ghost};
    const ui::ButtonSize sizes[] = {ui::ButtonSize::Default, ui::ButtonSize::Small,
                                    ui::ButtonSize::ExtraSmall};
    // One grid row for each variant. Three sizes with two buttons each fill columns 0 to 5 and the
    // disabled button takes column 6, which leaves 7 for the prompt button and 8 for the stretch.
    // Another size would move the disabled button to column 8, so those two fixed numbers would
    // have to change as well.
    for (int v = 0; v < 3; ++v) {
        int col = 0;
        for (const ui::ButtonSize size : sizes) {
            auto* labelled = new ui::Button;
            labelled->set_icon(ui::IconName::Save);
            labelled->set_label(QStringLiteral("Save"));
            labelled->set_size(size);
            labelled->set_variant(variants[v]);
            labelled->set_tooltip(QStringLiteral("Icon and label"));
            buttons->addWidget(labelled, v, col++, Qt::AlignLeft | Qt::AlignVCenter);
            auto* icon_only = new ui::Button;
            icon_only->set_icon(ui::IconName::Pencil);
            icon_only->set_size(size);
            icon_only->set_variant(variants[v]);
            buttons->addWidget(icon_only, v, col++, Qt::AlignLeft | Qt::AlignVCenter);
        }
        auto* disabled = new ui::Button;
        disabled->set_label(QStringLiteral("Disabled"));
        disabled->set_variant(variants[v]);
        disabled->setEnabled(false);
        buttons->addWidget(disabled, v, col++, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // main finds this button by its id when --prompt is given.
    auto* prompt_button = new ui::Button(QStringLiteral("show-prompt"));
    prompt_button->set_label(QStringLiteral("Show the prompt"));
    // The window is looked up at the time of the click. While this function runs, page has no
    // parent yet, and window() would return page itself.
    prompt_button->set_on_click([page] {
        ui::show_prompt(
            page->window(),
            {ui::PromptLevel::Warning,
             QStringLiteral("Save changes to Plan.md?"),
             QStringLiteral("Your changes will be lost if you don't save them."),
             {QStringLiteral("Save"), QStringLiteral("Don't save"), QStringLiteral("Cancel")}},
            [](std::optional<int> answer) {
                // The string made by to_string lives until the end of the whole printf call, so
                // the pointer from c_str is still valid when it is printed. An answer without a
                // value prints "none".
                std::printf("prompt answer: %s\n",
                            answer ? std::to_string(*answer).c_str() : "none");
                // Output to a pipe or a file is buffered, so without this the answer might not
                // appear until the program ends.
                std::fflush(stdout);
            });
    });
    buttons->addWidget(prompt_button, 0, 7, Qt::AlignLeft | Qt::AlignVCenter);
    // Column 8 holds no widget; it soaks up the spare width and keeps the buttons together at the
    // left.
    buttons->setColumnStretch(8, 1);
    column->addLayout(buttons);

    column->addWidget(section_title(QStringLiteral("ICONS")));
    auto* icons = new QGridLayout;
    icons->setHorizontalSpacing(rem_int(0.25F));
    // Relies on the values of IconName running from 0 to kIconCount - 1 without gaps. An icon
    // added within that range shows up here by itself.
    for (int i = 0; i < ui::kIconCount; ++i) {
        auto* button = new ui::Button;
        const auto name = static_cast<ui::IconName>(i);
        button->set_icon(name);
        button->set_variant(ui::ButtonVariant::Ghost);
        // The length is passed along with the pointer, so the name needs no terminating zero.
        button->set_tooltip(
            QString::fromLatin1(ui::icon_name_text(name).data(),
                                static_cast<qsizetype>(ui::icon_name_text(name).size())));
        icons->addWidget(button, 0, i);
    }
    // The icons end at column kIconCount - 1, so this is the first free column, and it takes the
    // spare width.
    icons->setColumnStretch(ui::kIconCount, 1);
    column->addLayout(icons);

    column->addWidget(section_title(QStringLiteral("COPY BUTTON AND LINK")));
    auto* copy_row = new QHBoxLayout;
    copy_row->setSpacing(rem_int(0.5F));
    auto* copy = new ui::CopyButton("int main() { return 0; }\n");
    copy->set_tooltip(QStringLiteral("Copy"));
    copy_row->addWidget(copy);
    copy_row->addWidget(text_label(QStringLiteral("copies ‹int main() { return 0; }›"), 0.875F));
    auto* link = new ui::LinkLabel(QStringLiteral("example.org"));
    link->set_on_click([] { ui::open_url(QStringLiteral("https://example.org")); });
    copy_row->addSpacing(rem_int(1.0F));
    copy_row->addWidget(link);
    copy_row->addStretch(1);
    column->addLayout(copy_row);

    column->addWidget(
        section_title(QStringLiteral("ELEMENTS: FIGURE WITH HOVER BADGE, ERROR BOX, COPY")));
    // The host stays in place while its tree is replaced. It is also the context of the connection
    // below, so no rebuild can run after the host is gone.
    auto* elements = new ui::ElementHost;
    elements->set_element(make_elements());
    // Colours are read when the tree is built, so a theme change builds it again.
    QObject::connect(&ui::theme(), &ui::Theme::changed, elements,
                     [elements] { elements->set_element(make_elements()); });
    column->addWidget(elements);

    column->addWidget(section_title(QStringLiteral("CODE EDITOR (MARKDOWN MODE)")));
    auto* editor = new ui::CodeEditor;
    // The sample mixes inline marks, lists, a quote and a fenced block. The # inside the fence is
    // there to show that code isn't taken for a heading, and the last lines try out Chinese text.
    editor->set_text("# Velloq\n\nA *light* **Markdown** mode with `code spans` and "
                     "[links](https://example.org).\n\n"
                     "- list items\n1. ordered items\n> quoted lines\n\n"
                     "```cpp\nint main() {\n    return 0; // # not a heading\n}\n```\n\n"
                     "## Chinese text\n\n中文文本也可以编辑。\n");
    column->addWidget(editor, 1);
    return page;
}

QWidget* make_status_bar() {
    auto* bar = new ui::StatusBar;
    bar->set_left(
        new ui::ElidedLabel(QStringLiteral("2,345 words · 18 headings · about 11 min · UTF-8")));
    auto* right = new QWidget;
    auto* row = new QHBoxLayout(right);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(rem_int(0.75F));
    row->addWidget(new QLabel(QStringLiteral("Velloq 0.1.0 · built 2026-12-13 02:48")));
    // The word and the link share a widget of their own without spacing, so the gap between them
    // is just the blank in "By " and not the wider spacing of the row.
    auto* author = new QWidget;
    auto* author_row = new QHBoxLayout(author);
    author_row->setContentsMargins(0, 0, 0, 0);
    author_row->setSpacing(0);
    author_row->addWidget(new QLabel(QStringLiteral("By ")));
    auto* link = new ui::LinkLabel(QStringLiteral("Tenbrook"));
    // The link isn't a child of the bar yet, so the font is copied over explicitly.
    link->setFont(bar->font());
    author_row->addWidget(link);
    row->addWidget(author);
    bar->set_right(right);
    return bar;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Velloq"));
    // Comes before the flags, which set the mode, and before the widgets: make_toolbar picks its
    // icon by the mode and make_elements reads colours.
    ui::theme().install();
    bool show_prompt_at_start = false;
    // The last of --dark and --light wins. Without either, the mode is left as install() set it,
    // and unknown arguments are skipped.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dark") == 0) {
            ui::theme().set_mode(ui::ThemeMode::Dark);
        } else if (std::strcmp(argv[i], "--light") == 0) {
            ui::theme().set_mode(ui::ThemeMode::Light);
        } else if (std::strcmp(argv[i], "--prompt") == 0) {
            show_prompt_at_start = true;
        }
    }

    // Has no parent, which makes it the top-level window and leaves it to main to delete.
    auto* window = make_box(ui::ColorName::Background);
    window->setWindowTitle(QStringLiteral("ui-demo — Velloq"));
    auto* root = new QVBoxLayout(window);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(make_toolbar());
    root->addWidget(make_search_bar());
    auto* group = new ui::ResizableGroup(QStringLiteral("main"));
    ui::PanelOptions sidebar;
    sidebar.initial_width_px = 280.0F;
    sidebar.min_width_px = 200.0F;
    sidebar.max_width_px = 480.0F;
    sidebar.fixed = true;
    // The index is kept because the group shows and hides its panels by number.
    const int sidebar_index = group->add_panel(make_sidebar(), sidebar);
    group->add_panel(make_document());
    root->addWidget(group, 1);
    root->addWidget(make_status_bar());
    // findChild searches the whole tree by object name, so this has to follow the adding of the
    // toolbar, which made the button a descendant of the window. It also relies on the button
    // using its id as object name. If nothing is found, no handler is set.
    if (auto* toggle = window->findChild<ui::Button*>(QStringLiteral("toggle-sidebar"))) {
        toggle->set_on_click([group, sidebar_index] {
            // Asks the group for the current state instead of keeping a flag, so the two can't
            // disagree.
            group->set_panel_shown(sidebar_index, !group->panel_shown(sidebar_index));
        });
    }
    window->resize(1200, 800);
    window->move(80, 60);
    window->show();
    if (show_prompt_at_start) {
        // The timer can only fire once exec() runs, and the 200 ms give the window time to appear
        // before the prompt opens over it. The window is the context, so nothing is called if it
        // is gone by then. Clicking the real button takes the same path as a user would.
        QTimer::singleShot(200, window, [window] {
            if (auto* button = window->findChild<ui::Button*>(QStringLiteral("show-prompt"))) {
                button->click();
            }
        });
    }
    const int result = QApplication::exec();
    // Widgets must be destroyed before the QApplication, which goes at the end of main. Deleting
    // the window also deletes its children, the whole tree built above.
    delete window;
    return result;
}
