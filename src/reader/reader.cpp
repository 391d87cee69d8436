// The Reader's construction, the widgets it shows itself in, and what several parts share.

#include "reader/reader.h"

#include "reader/markdown_path.h"
#include "reader/reader_widgets.h"
#include "reader/reader_window.h"
#include "reader/window_title.h"

#include <platform/start_language.h>
#include <ui/button.h>
#include <ui/code_editor.h>
#include <ui/elided_label.h>
#include <ui/link_label.h>
#include <ui/list_item.h>
#include <ui/resizable_group.h>
#include <ui/scheduler.h>
#include <ui/search_input.h>
#include <ui/status_bar.h>
#include <ui/units.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane::reader {

namespace {

constexpr int kToolbarHeight = 44;
constexpr int kDocumentMaxWidth = 860;
constexpr float kSidebarWidth = 280, kSidebarMinWidth = 200, kSidebarMaxWidth = 480;

// Rounds to whole pixels, since layout margins and font pixel sizes are ints. At 16 px to the rem,
// 0.875 gives 14.
int rem(float value) {
    return int(std::lround(ui::rem_px(value)));
}

UiLanguage language_at_start() {
    // A start language other than Chinese falls back to English.
    return platform::start_language() == platform::StartLanguage::Chinese ? UiLanguage::Chinese
                                                                          : UiLanguage::English;
}

// The sidebar's column: its own background and a rule along its right edge.
class SidebarColumn : public QWidget {
public:
    explicit SidebarColumn(QWidget* parent)
        : QWidget(parent) {
        // The signal reports later changes, so the constructor also calls refresh once for the
        // present theme.
        connect(&ui::theme(), &ui::Theme::changed, this, [this] { refresh(); });
        refresh();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ui::theme().color(ui::ColorName::SidebarBackground));
        // The rule is one pixel wide. The layout that create puts on this column has a right
        // margin of 1, which keeps the children off it.
        painter.fillRect(QRect(width() - 1, 0, 1, height()),
                         ui::theme().color(ui::ColorName::SidebarBorder));
    }

private:
    // Child widgets inherit these two palette roles unless they set their own. update() is for the
    // background and the rule, which paintEvent reads from the theme and the palette does not
    // carry.
    void refresh() {
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, ui::theme().color(ui::ColorName::SidebarForeground));
        palette.setColor(QPalette::Text, ui::theme().color(ui::ColorName::SidebarForeground));
        setPalette(palette);
        update();
    }
};

// The root: the window's background and text colour, and the Reader's own keyboard focus.
class RootWidget : public QWidget {
public:
    explicit RootWidget(QWidget* parent)
        : QWidget(parent) {
        // StrongFocus accepts the keyboard focus by Tab and by click, beside the setFocus calls in
        // create and focus_reader.
        setFocusPolicy(Qt::StrongFocus);
        setObjectName("reader-root");
        // QWidget::update has several overloads, so the one without arguments must be named for
        // connect.
        connect(&ui::theme(), &ui::Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ui::theme().color(ui::ColorName::Background));
    }
};

// Makes an icon button without a click handler; create wires the clicks after the whole frame is
// built.
ui::Button* toolbar_button(const char* id, ui::IconName icon, QWidget* parent,
                           ui::ButtonSize size = ui::ButtonSize::Small) {
    auto* button = new ui::Button(QString::fromLatin1(id), parent);
    button->set_icon(icon);
    button->set_size(size);
    button->set_variant(ui::ButtonVariant::Ghost);
    return button;
}

// Wires a click to a Reader method through a weak handle.
template <typename Method>
void on_click(ui::Button* button, const std::weak_ptr<Reader>& weak, Method method) {
    // The button belongs to the widget tree, not to the Reader. A strong handle kept here would
    // hold the Reader alive for as long as the button has its callback.
    button->set_on_click([weak, method] {
        if (auto reader = weak.lock())
            ((*reader).*method)();
    });
}

} // namespace

// Does as little as possible: weak_from_this is still empty here, so whatever needs a weak handle
// waits for create.
Reader::Reader(ReaderWindow& window)
    : m_window(&window)
    , m_widgets(std::make_unique<ReaderWidgets>()) {}

// Defined here because unique_ptr needs the complete ReaderWidgets to delete it, and the header
// only declares that type.
Reader::~Reader() = default;

// The order matters: first the widgets, then their click handlers, then the fields, then the view,
// which needs both the document column and a live shared_ptr. The command-line file comes after
// the welcome document, and the render hook is set once these are in place. The callbacks below
// hold weak handles, so the returned shared_ptr is what keeps the Reader alive.
std::shared_ptr<Reader> Reader::create(ReaderWindow& window,
                                       const std::vector<std::string>& arguments) {
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<Reader> reader(new Reader(window));
    std::weak_ptr<Reader> weak = reader;
    ReaderWidgets& w = *reader->m_widgets;
    UiLanguage start = language_at_start();

    // The frame: toolbar, search bar, main area, status line.
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    w.root = new RootWidget(&window);
    outer->addWidget(w.root);
    auto* column = new QVBoxLayout(w.root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    w.toolbar = new RuledRow(RuledRow::Edge::Bottom, w.root);
    w.toolbar->setFixedHeight(kToolbarHeight);
    auto* toolbar = new QHBoxLayout(w.toolbar);
    toolbar->setContentsMargins(rem(0.5f), 0, rem(0.5f), 0);
    toolbar->setSpacing(rem(0.25f));
    w.toggle_sidebar = toolbar_button("toggle-sidebar", ui::IconName::PanelLeft, w.toolbar);
    w.open_file = toolbar_button("open-file", ui::IconName::FileText, w.toolbar);
    w.toggle_edit = toolbar_button("toggle-edit", ui::IconName::Pencil, w.toolbar);
    w.save = toolbar_button("save", ui::IconName::Save, w.toolbar);
    w.title = new ui::ElidedLabel(QString(), w.toolbar);
    w.title->set_text_size_rem(0.875f);
    w.title->set_alignment(Qt::AlignCenter);
    w.title->setContentsMargins(rem(0.5f), 0, rem(0.5f), 0);
    w.title->setMinimumWidth(0);
    w.find = toolbar_button("find", ui::IconName::Search, w.toolbar);
    w.zoom_out = toolbar_button("zoom-out", ui::IconName::Minus, w.toolbar);
    w.zoom_percentage = new ui::ElidedLabel(QString(), w.toolbar);
    w.zoom_percentage->set_text_size_rem(0.875f);
    w.zoom_percentage->set_alignment(Qt::AlignCenter);
    w.zoom_percentage->set_color(ui::ColorName::MutedForeground);
    // A fixed width keeps the neighbouring zoom buttons still when the length of the percentage
    // changes.
    w.zoom_percentage->setFixedWidth(48);
    w.zoom_in = toolbar_button("zoom-in", ui::IconName::Plus, w.toolbar);
    w.theme = toolbar_button("theme", ui::IconName::Monitor, w.toolbar);
    w.language = toolbar_button("language", ui::IconName::Languages, w.toolbar);
    // The buttons and labels have different pointer types, so the list's element type has to be
    // spelled out.
    for (QWidget* child :
         std::initializer_list<QWidget*>{w.toggle_sidebar, w.open_file, w.toggle_edit, w.save})
        toolbar->addWidget(child);
    // The stretch gives the title the spare width, which also pushes the second group of controls
    // to the right end.
    toolbar->addWidget(w.title, 1);
    for (QWidget* child : std::initializer_list<QWidget*>{w.find, w.zoom_out, w.zoom_percentage,
                                                          w.zoom_in, w.theme, w.language})
        toolbar->addWidget(child);
    column->addWidget(w.toolbar);

    w.search_bar = new RuledRow(RuledRow::Edge::Bottom, w.root);
    auto* search_row = new QHBoxLayout(w.search_bar);
    search_row->setContentsMargins(rem(0.75f), rem(0.5f), rem(0.75f), rem(0.5f) + 1);
    search_row->setSpacing(rem(0.5f));
    // Held in a local, like the editor further down: both end up in fields of the Reader itself
    // rather than in the widget record.
    auto* search_input = new ui::SearchInput(w.search_bar);
    search_input->set_size(ui::InputSize::Small);
    search_input->setFixedWidth(280);
    search_input->set_prefix_icon(ui::IconName::Search);
    search_input->set_clear_button(true);
    search_input->set_placeholder(QString::fromUtf8(ui_text(TextKey::SearchPlaceholder, start)));
    w.match_label = new ui::ElidedLabel(QString(), w.search_bar);
    w.match_label->set_text_size_rem(0.75f);
    w.match_label->set_color(ui::ColorName::MutedForeground);
    w.find_previous = toolbar_button("find-previous", ui::IconName::ChevronUp, w.search_bar,
                                     ui::ButtonSize::ExtraSmall);
    w.find_next = toolbar_button("find-next", ui::IconName::ChevronDown, w.search_bar,
                                 ui::ButtonSize::ExtraSmall);
    w.find_close =
        toolbar_button("find-close", ui::IconName::X, w.search_bar, ui::ButtonSize::ExtraSmall);
    search_row->addWidget(search_input);
    search_row->addWidget(w.match_label);
    search_row->addWidget(w.find_previous);
    search_row->addWidget(w.find_next);
    search_row->addStretch(1);
    search_row->addWidget(w.find_close);
    // Matches search_open, which starts false.
    w.search_bar->hide();
    column->addWidget(w.search_bar);

    w.main = new ui::ResizableGroup("main", w.root);
    w.sidebar = new SidebarColumn(nullptr);
    auto* sidebar = new QVBoxLayout(w.sidebar);
    sidebar->setContentsMargins(0, 0, 1, 0);
    sidebar->setSpacing(0);
    w.outline_header = new ui::ElidedLabel(QString(), w.sidebar);
    w.outline_header->set_text_size_rem(0.75f);
    w.outline_header->set_color(ui::ColorName::MutedForeground);
    {
        QFont font = w.outline_header->font();
        font.setWeight(QFont::DemiBold);
        w.outline_header->setFont(font);
    }
    w.outline_header->setContentsMargins(rem(0.75f), rem(0.5f), rem(0.75f), rem(0.5f));
    w.outline_list = new ui::ListView("outline", w.sidebar);
    w.outline_list->set_vertical_padding_px(ui::rem_px(0.25f), ui::rem_px(0.25f));
    w.outline_list->set_text_size_rem(0.875f);
    w.no_headings_box = new QWidget(w.sidebar);
    auto* no_headings = new QVBoxLayout(w.no_headings_box);
    no_headings->setContentsMargins(rem(1), rem(1), rem(1), rem(1));
    w.no_headings = new QLabel(w.no_headings_box);
    w.no_headings->setWordWrap(true);
    w.no_headings->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    {
        QFont font = w.no_headings->font();
        font.setPixelSize(rem(0.875f));
        w.no_headings->setFont(font);
    }
    no_headings->addWidget(w.no_headings);
    no_headings->addStretch(1);
    sidebar->addWidget(w.outline_header);
    sidebar->addWidget(w.outline_list, 1);
    // A hidden widget takes no room in a Qt layout, so with equal stretch either the list or this
    // box fills the column when the other is hidden.
    sidebar->addWidget(w.no_headings_box, 1);
    w.main->add_panel(w.sidebar, {kSidebarWidth, kSidebarMinWidth, kSidebarMaxWidth, true, true});

    auto* document_area = new QWidget(nullptr);
    // The editor and the rendered document share one area as two pages. Switching between them
    // keeps both widgets alive.
    w.document_pages = new QStackedLayout(document_area);
    w.editor_page = new QWidget(document_area);
    auto* editor_layout = new QVBoxLayout(w.editor_page);
    editor_layout->setContentsMargins(0, 0, 0, 0);
    auto* editor = new ui::CodeEditor(ui::EditorSyntax::Markdown, w.editor_page);
    editor_layout->addWidget(editor);
    w.document_column = new CentredColumn(kDocumentMaxWidth, document_area);
    w.document_pages->addWidget(w.editor_page);
    w.document_pages->addWidget(w.document_column);
    // Matches editing, which starts false: the rendered document is in front.
    w.document_pages->setCurrentWidget(w.document_column);
    w.main->add_panel(document_area, {});
    column->addWidget(w.main, 1);

    w.status_bar = new ui::StatusBar(w.root);
    w.status_text = new ui::ElidedLabel(QString());
    // set_right is given a single widget, so the version and the author part are gathered in this
    // one. The author part has a row of its own without spacing, which puts the link directly
    // after its label.
    auto* right = new QWidget;
    auto* right_row = new QHBoxLayout(right);
    right_row->setContentsMargins(0, 0, 0, 0);
    right_row->setSpacing(rem(0.75f));
    w.version = new ui::ElidedLabel(QString(), right);
    w.version->set_color(ui::ColorName::MutedForeground);
    auto* author = new QWidget(right);
    auto* author_row = new QHBoxLayout(author);
    author_row->setContentsMargins(0, 0, 0, 0);
    author_row->setSpacing(0);
    w.author_label = new ui::ElidedLabel(QString(), author);
    w.author_link = new ui::LinkLabel(QStringLiteral("Tenbrook"), author);
    w.author_link->setObjectName("author-link");
    author_row->addWidget(w.author_label);
    author_row->addWidget(w.author_link);
    right_row->addWidget(w.version);
    right_row->addWidget(author);
    w.status_bar->set_left(w.status_text);
    w.status_bar->set_right(right);
    column->addWidget(w.status_bar);

    // The clicks.
    on_click(w.toggle_sidebar, weak, &Reader::toggle_sidebar);
    on_click(w.open_file, weak, &Reader::open_file);
    on_click(w.toggle_edit, weak, &Reader::toggle_edit);
    w.save->set_on_click([weak] {
        if (auto r = weak.lock())
            r->save();
    });
    on_click(w.find, weak, &Reader::show_search);
    on_click(w.zoom_out, weak, &Reader::zoom_out);
    on_click(w.zoom_in, weak, &Reader::zoom_in);
    on_click(w.theme, weak, &Reader::cycle_theme);
    // on_click serves methods without arguments. Here the new language is worked out at click time
    // from the current one, so the button toggles.
    w.language->set_on_click([weak] {
        if (auto r = weak.lock())
            r->set_language(r->language == UiLanguage::English ? UiLanguage::Chinese
                                                               : UiLanguage::English);
    });
    on_click(w.find_previous, weak, &Reader::find_previous);
    on_click(w.find_next, weak, &Reader::find_next);
    on_click(w.find_close, weak, &Reader::close_search);
    // row is a position in the outline, whose entries are indices into headings. For headings of
    // levels 1, 5 and 2 the outline is {0, 2}, so a click on row 1 jumps to heading 2. The bound
    // check ignores a row that the current outline no longer has.
    w.outline_list->set_on_click([weak](std::size_t row) {
        if (auto r = weak.lock(); r && row < r->outline.size())
            r->jump_to_heading(r->outline[row]);
    });
    w.author_link->set_on_click([weak] {
        if (auto r = weak.lock())
            r->open_author_link();
    });

    // The fields, as a fresh start has them.
    reader->language = start;
    reader->search_input = search_input;
    reader->editor = editor;
    // Set before the headings, outline and statistics, which are computed from it below.
    reader->source = std::make_shared<const std::string>(welcome_text(start));
    // update_window_title dereferences title without a check, so it must be set before that call.
    reader->title = std::make_shared<const std::string>(ui_text(TextKey::WelcomeTitle, start));
    reader->headings = document::scan_headings(*reader->source);
    reader->outline = outline_indices(reader->headings);
    // Goes from 0 to 1, which marks the first heading list as new.
    ++reader->outline_version;
    reader->stats = document::document_stats(*reader->source);
    // The window is the context object, so Qt ends the connection when the window goes. The weak
    // handle covers the case where the Reader goes first.
    reader->editor_subscription =
        Subscription(QObject::connect(editor, &ui::CodeEditor::text_changed, &window, [weak] {
            if (auto r = weak.lock())
                r->on_editor_changed();
        }));
    reader->search_subscription = Subscription(QObject::connect(
        search_input, &ui::SearchInput::text_changed, &window, [weak](const QString&) {
            if (auto r = weak.lock())
                r->on_search_text_changed();
        }));
    // This connection has no Subscription; it lasts until the input or the window is destroyed.
    QObject::connect(search_input, &ui::SearchInput::enter_pressed, &window, [weak](bool shift) {
        if (auto r = weak.lock())
            r->on_search_enter(shift);
    });
    reader->install_view(*reader->source);
    reader->apply_theme_mode(ThemeMode::FollowSystem);
    reader->update_window_title();

    // The welcome document is already in place and simply stays if the first argument does not
    // qualify. An existing notes.md is opened, while notes.txt or a folder called notes.md is
    // passed over without a message. Further arguments are not looked at.
    if (!arguments.empty()) {
        std::filesystem::path first(arguments.front());
        if (is_existing_regular_file(first) && has_markdown_extension(first))
            reader->open_path(first);
    }

    // Set after the widgets and fields are filled, so render does not meet a half-built Reader.
    ui::scheduler().set_render([weak] {
        if (auto r = weak.lock())
            r->render();
    });
    // create does not show the window itself, so the focus is left to a later frame. The QPointer
    // turns null if the root is deleted before then.
    ui::scheduler().next_frame([root = QPointer<QWidget>(w.root)] {
        if (root)
            root->setFocus(Qt::OtherFocusReason);
    });
    // Asks for a first frame: the title, the zoom percentage and other labels were made with empty
    // text above and are not filled here.
    ui::scheduler().request_redraw();
    return reader;
}

// Replaces the view instead of feeding it new text, so the signal connections are made afresh for
// each one. They use the new view as context object and end when it is destroyed.
void Reader::install_view(const std::string& text) {
    view_subscription.release();
    // view is null on the first call, from create. deleteLater waits for the event loop, so the
    // old view can finish a signal or event that led here.
    if (view)
        view->deleteLater();
    auto* next = new mdview::MarkdownView(text);
    view = next;
    m_widgets->document_column->set_child(next);
    // Just a note for later; nothing is scrolled in this function.
    scroll_to_top_pending = true;
    // Needs a shared_ptr that already owns the Reader. Called from the constructor, this would
    // give an empty handle and both callbacks would do nothing.
    std::weak_ptr<Reader> weak = weak_from_this();
    view_subscription =
        Subscription(QObject::connect(next, &mdview::MarkdownView::changed, next, [weak] {
            if (auto r = weak.lock())
                r->on_view_changed();
        }));
    // A paint of the view is the frame in which its bounds and hit test are current.
    QObject::connect(next, &mdview::MarkdownView::painted, next, [weak] {
        if (auto r = weak.lock())
            r->probe_scroll_spy();
    });
}

void Reader::request_redraw() {
    // The scheduler is shared, and its render hook is the one create pointed at this Reader.
    ui::scheduler().request_redraw();
}

void Reader::update_window_title() {
    // m_window is a QPointer and turns null when the window is deleted, which may happen while the
    // Reader is still held. title has no such test and must stay non-null.
    if (m_window)
        m_window->setWindowTitle(QString::fromStdString(window_title(dirty, *title)));
}

// Takes the keyboard focus away from the search input or the editor if one of them has it.
void Reader::focus_reader() {
    if (m_widgets->root)
        m_widgets->root->setFocus(Qt::OtherFocusReason);
}

} // namespace orvane::reader
