// mdview-demo: shows a Markdown file in the view alone.
//
//   mdview-demo [--dark] [--zoom REM] [--width W --height H] [--scroll-to TEXT]
//               [--select-all] [--tabs N] [--chinese] [--screenshot OUT.png] FILE
//
// With --screenshot the window is painted once, saved and the program ends; --select-all and
// --tabs N (Tab pressed N times: the keyboard link focus) show those states in it.

#include <mdview/markdown_view.h>
#include <ui/element.h>
#include <ui/theme.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>

#include <cstdio>
#include <string>

// Parses the options, reads the file, sets up the view and then runs the event loop. The Tab
// presses and the screenshot are timers started before app.exec() that fire inside it, at 50 and
// 300 ms, so the picture is due after the presses.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::theme().install();
    QString path, screenshot, scroll_text;
    bool dark = false;
    bool select_all = false;
    bool chinese = false;
    int tabs = 0;
    float zoom = 1.0f;
    int width = 900, height = 800;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Options with a value read it through ++i, which also moves the loop past it; the test of
        // i + 1 keeps that within the list.
        if (a == "--dark")
            dark = true;
        else if (a == "--zoom" && i + 1 < args.size())
            zoom = args[++i].toFloat();
        else if (a == "--width" && i + 1 < args.size())
            width = args[++i].toInt();
        else if (a == "--height" && i + 1 < args.size())
            height = args[++i].toInt();
        else if (a == "--screenshot" && i + 1 < args.size())
            screenshot = args[++i];
        else if (a == "--select-all")
            select_all = true;
        else if (a == "--chinese")
            chinese = true;
        else if (a == "--tabs" && i + 1 < args.size())
            tabs = args[++i].toInt();
        else if (a == "--scroll-to" && i + 1 < args.size())
            scroll_text = args[++i];
        else
            path = a;
    }
    if (path.isEmpty()) {
        std::fprintf(stderr,
                     "usage: mdview-demo [--dark] [--zoom REM] [--screenshot OUT.png] FILE\n");
        // Exit status 2 means wrong usage, 1 a file that can't be opened.
        return 2;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    ui::theme().set_mode(dark ? ui::ThemeMode::Dark : ui::ThemeMode::Light);

    // The length is passed along with the pointer, so a zero byte in the file doesn't cut the text
    // short.
    mdview::MarkdownView view(std::string(bytes.constData(), std::size_t(bytes.size())));
    view.setWindowTitle(QStringLiteral("mdview-demo — ") + path);
    mdview::ViewConfig config;
    config.text_size_rem = zoom;
    config.padding_rem = {1.5f, 2.0f, 3.0f, 2.0f};
    config.code_block_element = [](const mdview::CodeBlockInfo& info) {
        return ui::copy_button_element(info.code, "copy-code");
    };
    config.on_link = [](const std::string& target, mdview::LinkClick click) {
        std::printf("link %s (button %d/%d)\n", target.c_str(), int(click.pressed),
                    int(click.released));
        // Standard output is usually buffered in blocks when it goes to a pipe or file; flushing
        // makes each click appear at once.
        std::fflush(stdout);
    };
    config.language = chinese ? mdview::ViewLanguage::Chinese : mdview::ViewLanguage::English;
    view.configure(config);
    view.resize(width, height);
    if (select_all)
        view.select_all();
    if (!scroll_text.isEmpty()) {
        const auto shown = view.snapshot().shown_text();
        // The first occurrence wins, and text that isn't found leaves the scroll position alone.
        const auto at = shown.find(scroll_text.toStdString());
        if (at != std::string_view::npos) {
            // The range is in UTF-8 bytes, so its length comes from toUtf8() and not from the
            // QString's own size, which counts UTF-16 units: for "公式" that is 6 against 2.
            view.scroll_to({at, at + std::uint64_t(scroll_text.toUtf8().size())},
                           mdview::ScrollAnchor::Third);
        }
    }
    view.show();
    if (tabs > 0) {
        // Capturing by reference works here because main's locals live until app.exec() has
        // returned.
        QTimer::singleShot(50, [&] {
            view.activateWindow();
            view.setFocus(Qt::TabFocusReason);
            for (int i = 0; i < tabs; ++i) {
                // sendEvent delivers at once and doesn't take ownership, so the event can live on
                // the stack; postEvent would need one on the heap.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QApplication::sendEvent(&view, &press);
            }
        });
    }
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(300, [&] {
            // grab() paints the widget itself rather than copying the screen, so windows lying
            // over it don't show. The image format follows from the suffix of the file name.
            view.grab().toImage().save(screenshot);
            app.quit();
        });
    }
    return app.exec();
}
