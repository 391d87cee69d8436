// The view without a mouse and at its limits: Tab travel through links with Enter to follow
// them, the context menu in the program's language, and very long lines in code and tables.

#include <mdview/markdown_view.h>
#include <ui/theme.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <string>
#include <vector>

using namespace mdview;

namespace {

ViewConfig reader_config() {
    ViewConfig config;
    config.text_size_rem = 1.0f;
    config.padding_rem = {1.5f, 2.0f, 3.0f, 2.0f};
    return config;
}

// The target is stored by value, since the callback receives it as a reference that need not
// outlive the call.
struct Followed {
    std::string target;
    LinkClick click;
};

// A view in a window with a line edit after it, so that focus has somewhere to go.
struct Window {
    QWidget window;
    MarkdownView* view = nullptr;
    QLineEdit* after = nullptr;
    std::vector<Followed> followed;

    // Adding the widgets to the layout makes them children of the window, which deletes them, so
    // the plain pointers are never deleted here. The view goes in first, so Tab moves on from it
    // to the line edit. The link callback holds this, so the object has to stay where it was
    // built.
    explicit Window(const std::string& text) {
        auto* layout = new QVBoxLayout(&window);
        view = new MarkdownView(text);
        after = new QLineEdit;
        layout->addWidget(view);
        layout->addWidget(after);
        ViewConfig config = reader_config();
        config.on_link = [this](const std::string& target, LinkClick click) {
            followed.push_back({target, click});
        };
        view->configure(std::move(config));
        window.resize(700, 500);
        window.show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&window); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        // The key goes to whatever widget has the focus, not to the view in particular, which is
        // how a test notices that Tab has left the view. Some widget must have the focus, so tests
        // wait for it first.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        // Painting after each key carries out a layout or scroll the key asked for, so the next
        // check sees the result.
        view->grab();
    }
};

ShownRange find_shown(const MarkdownView& view, std::string_view needle) {
    const auto shown = view.snapshot().shown_text();
    const std::size_t at = shown.find(needle);
    if (at == std::string_view::npos)
        return {};
    return {at, at + needle.size()};
}

// Opens the view's context menu and returns the texts of its entries.
QStringList context_menu_texts(MarkdownView& view) {
    QStringList texts;
    QTimer poll;
    poll.setInterval(10);
    // The menu runs its own event loop, so sendEvent below does not return until the menu is
    // closed. The timer fires inside that loop, every 10 ms until a menu is open, then reads the
    // entries and closes it. Without it the test would hang.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            texts << action->text();
        menu->close();
        poll.stop();
    });
    poll.start();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(20, 20),
                            view.mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(&view, &event);
    return texts;
}

} // namespace

// Each slot builds its own window or view, so no focus or scroll position carries over from one
// test to the next.
class ViewKeyboard : public QObject {
    Q_OBJECT
private slots:
    void tab_travels_through_links_and_enter_follows();
    void tab_brings_a_far_link_into_view();
    void context_menu_follows_the_configured_language_data();
    void context_menu_follows_the_configured_language();
    void very_long_lines_stay_whole_in_the_text_data();
    void very_long_lines_stay_whole_in_the_text();
};

void ViewKeyboard::tab_travels_through_links_and_enter_follows() {
    // The four links cover a paragraph, an address in angle brackets, a quote with bold text
    // inside the link, and a table cell. Tab has to visit them in reading order across these
    // different blocks.
    Window w("Intro with [first](https://one.example) and <https://two.example>.\n\n"
             "> Quoted [third **bold**](third.md)\n\n"
             "| a | b |\n|---|---|\n| [cell](cell.md) | x |\n");
    QVERIFY(w.exposed());
    w.view->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(w.view->hasFocus());

    w.key(Qt::Key_Return); // nothing focused yet: Enter follows nothing
    QVERIFY(w.followed.empty());

    const std::vector<std::string> forward = {"https://one.example", "https://two.example",
                                              "third.md", "cell.md"};
    for (const std::string& target : forward) {
        w.key(Qt::Key_Tab);
        // While there is a further link, Tab stays inside the view and does not move the focus to
        // the line edit.
        QVERIFY(w.view->hasFocus());
        w.key(Qt::Key_Return);
        QCOMPARE(w.followed.back().target, target);
    }
    // A link followed by keyboard goes through the same callback as a click, but with from_mouse
    // false and no button, so the program can tell the two apart.
    const LinkClick click = w.followed.back().click;
    QVERIFY(!click.from_mouse);
    QCOMPARE(click.pressed, PointerButton::None);
    QCOMPARE(click.released, PointerButton::None);

    // Shift+Tab goes back one link at a time.
    w.key(Qt::Key_Backtab);
    // This is the Enter key of the keypad, which Qt reports separately from Return; both have to
    // follow the link.
    w.key(Qt::Key_Enter);
    QCOMPARE(w.followed.back().target, std::string("third.md"));

    // Past the last link, Tab leaves the view for the next widget.
    w.key(Qt::Key_Tab);
    w.key(Qt::Key_Tab);
    QTRY_VERIFY(w.after->hasFocus());

    // A click drops the keyboard link: Enter then follows nothing.
    const std::size_t before = w.followed.size();
    w.view->setFocus(Qt::OtherFocusReason);
    w.key(Qt::Key_Tab);
    // The point is near the top right corner, away from the links, so the click itself follows
    // nothing. An unchanged count then covers both the click and the Enter after it.
    QTest::mouseClick(w.view, Qt::LeftButton, {}, QPoint(w.view->width() - 30, 5));
    w.key(Qt::Key_Return);
    QCOMPARE(w.followed.size(), before);
}

void ViewKeyboard::tab_brings_a_far_link_into_view() {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "Filler paragraph " + std::to_string(i) + " without any link in it.\n\n";
    text += "The [far link](far.md) at the end.\n";
    Window w(text);
    QVERIFY(w.exposed());
    w.view->setFocus(Qt::OtherFocusReason);
    QSignalSpy changed(w.view, &MarkdownView::changed);
    // Notifications still pending from setting up the view are delivered and cleared here, so that
    // the count of 0 below speaks for the Tab key alone.
    QApplication::processEvents();
    changed.clear();

    w.key(Qt::Key_Tab);
    w.view->grab();
    // The link comes after 300 paragraphs in a window 500 pixels high, so it cannot be seen
    // without scrolling well past 1000 pixels.
    QVERIFY(w.view->scroll_position() > 1000);
    const auto rect = w.view->range_rect(find_shown(*w.view, "far link"));
    QVERIFY(rect.has_value());
    // Both edges are checked: a link half cut off at the bottom would not count as brought into
    // view.
    QVERIFY(rect->top() >= 0 && rect->bottom() <= w.view->height());
    // The view's own scrolling is not a program request: no change notification.
    QApplication::processEvents();
    QCOMPARE(changed.count(), 0);
    w.key(Qt::Key_Return);
    QCOMPARE(w.followed.back().target, std::string("far.md"));
}

void ViewKeyboard::context_menu_follows_the_configured_language_data() {
    QTest::addColumn<QLocale::Language>("locale");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("copy");
    // System takes the language from the default locale, while a language set in the configuration
    // wins over it. The four rows cover both locales for each case, so a fixed answer cannot pass.
    QTest::newRow("unset follows a Chinese locale")
        << QLocale::Chinese << int(ViewLanguage::System) << QStringLiteral("复制");
    QTest::newRow("unset follows an English locale")
        << QLocale::English << int(ViewLanguage::System) << QStringLiteral("Copy");
    QTest::newRow("English over a Chinese locale")
        << QLocale::Chinese << int(ViewLanguage::English) << QStringLiteral("Copy");
    QTest::newRow("Chinese over an English locale")
        << QLocale::English << int(ViewLanguage::Chinese) << QStringLiteral("复制");
}

void ViewKeyboard::context_menu_follows_the_configured_language() {
    QFETCH(QLocale::Language, locale);
    QFETCH(int, language);
    QFETCH(QString, copy);
    // A default-constructed QLocale copies the current default. The default is global to the
    // process and is put back before the two comparisons, because a failing comparison leaves the
    // function at once and later tests would run in the wrong locale.
    const QLocale saved;
    QLocale::setDefault(QLocale(locale));
    MarkdownView view("Some text to copy.");
    ViewConfig config = reader_config();
    config.language = ViewLanguage(language);
    view.configure(config);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QStringList texts = context_menu_texts(view);
    QLocale::setDefault(saved);
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.front(), copy);
}

void ViewKeyboard::very_long_lines_stay_whole_in_the_text_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("code line") << QStringLiteral("code");
    QTest::newRow("table cell") << QStringLiteral("table");
    QTest::newRow("html block") << QStringLiteral("html");
}

void ViewKeyboard::very_long_lines_stay_whole_in_the_text() {
    QFETCH(QString, kind);
    // A mebibyte on one line, with a multi-byte character at every position the cut may take.
    std::string line;
    // The piece has 6 bytes, three of them for the Chinese character. The loop stops after 174,763
    // pieces, at 1,048,578 bytes, so the line ends on a whole character.
    while (line.size() < (1u << 20))
        line += "ab中c";
    std::string text = "Above.\n\n";
    if (kind == "code")
        text += "```\n" + line + "\n```\n";
    else if (kind == "table")
        text += "| h | g |\n|---|---|\n| " + line + " | tail |\n";
    else
        text += "<div>" + line + "</div>\n";
    text += "\nBelow the long line.\n";

    auto view = std::make_unique<MarkdownView>(text);
    view->configure(reader_config());
    view->resize(800, 600);
    view->grab();
    const std::string_view shown = view->snapshot().shown_text();

    // The whole line is still part of the text: selecting all copies it.
    view->select_all();
    // Comparing sizes is enough to show that nothing was cut, and a failure does not print a
    // mebibyte of text.
    QCOMPARE(view->selected_text().size(), shown.size());

    // Its end can be reached and lies within a bounded distance of its start.
    const std::size_t line_start = shown.find("ab中c");
    const std::size_t line_end = shown.rfind("ab中c") + std::string_view("ab中c").size();
    const auto start = view->range_rect({line_start, line_start});
    const auto end = view->range_rect({line_end, line_end});
    QVERIFY(start && end);
    // The line has about 699,000 characters. Even at 5 pixels each, one unbroken row would be some
    // 3.5 million pixels wide, so a distance under a million means it was not laid out that way.
    QVERIFY(std::abs(end->left() - start->left()) < 1e6);

    // What follows still maps and hits exactly.
    const ShownRange below = find_shown(*view, "Below");
    QVERIFY(view->scroll_to(below, ScrollAnchor::Third).ok());
    view->grab();
    const auto rect = view->range_rect(below);
    QVERIFY(rect);
    const QPoint point(int(rect->left() + 3), int(rect->center().y()));
    const auto source = view->source_offset_at(view->mapTo(view->window(), point));
    QVERIFY(source);
    // The point lies three pixels inside the first letter, so the exact byte is expected. An error
    // in counting bytes along the long line would show here as a shifted offset.
    QCOMPARE(*source, std::uint64_t(text.find("Below")));
}

QTEST_MAIN(ViewKeyboard)
#include "mdview_view_keyboard.moc"
