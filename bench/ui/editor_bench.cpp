// Times the code editor against QPlainTextEdit + QSyntaxHighlighter on a large Markdown text.
//
//   ui_editor_bench [--mib N] [--keys K] [--skip-plain]
//
// Figures: "set" is the call that replaces the text; "shown" adds the first paint; "key" is the
// mean time of one typed character including its repaint, at the start of the document and
// after jumping to its end; "end" is the jump itself (it styles everything up to the end);
// "read" is getting the whole text back; "rss" is the growth of the resident set.

#include <ui/code_editor.h>
#include <ui/markdown_highlighter.h>
#include <ui/theme.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Repeats the chunk until the size is reached, then cuts to exactly that many bytes. The extra
// chunk in the reservation covers the overshoot, so the string never reallocates while growing.
std::string make_markdown(std::size_t bytes) {
    const std::string chunk =
        "## Section heading\n\n"
        "Some *emphasis*, **strong** text, `inline code` and a [link](https://example.org).\n"
        "- a list item with a few words in it\n"
        "- another list item, 中文 text too\n"
        "> a quoted line that goes on for a while\n\n"
        "```cpp\nint main() { return 0; }\n```\n\n"
        "A plain paragraph line that is longer than the others, to look like real prose.\n\n";
    std::string text;
    text.reserve(bytes + chunk.size());
    while (text.size() < bytes) {
        text += chunk;
    }
    text.resize(bytes);
    return text;
}

// The second field of statm is the resident set in pages, counted here as 4,096 bytes each: 25,600
// pages give 100 MiB. Where the file cannot be read, the result is 0.
double rss_mib() {
    std::ifstream statm("/proc/self/statm");
    long pages_total = 0;
    long pages_resident = 0;
    statm >> pages_total >> pages_resident;
    return static_cast<double>(pages_resident) * 4096.0 / (1024.0 * 1024.0);
}

// Reads the timer without stopping it, so successive readings add up from the same start.
double ms(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The same line styler, driven by QSyntaxHighlighter (which styles every block eagerly).
class BlockHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override {
        const QByteArray bytes = text.toUtf8();
        // The buffer is a member so that its capacity is reused from one block to the next.
        styles_.resize(static_cast<std::size_t>(bytes.size()));
        // Qt answers -1 when there is no previous block or it has no state yet; the styler then
        // begins from its own start state.
        const int previous = previousBlockState();
        const ui::MarkdownLineState state = ui::style_markdown_line(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            previous < 0 ? ui::kMarkdownStartState : previous, styles_);
        // The stored state is what the next block starts from, and Qt goes on to restyle that
        // block when the state changes.
        setCurrentBlockState(state);
        // Byte offsets equal character offsets only for ASCII; good enough for timing.
        QTextCharFormat format;
        format.setForeground(Qt::blue);
        // Bounded by both lengths, since the text counts UTF-16 units and the styles count UTF-8
        // bytes.
        for (int i = 0; i < text.size() && i < bytes.size(); ++i) {
            if (styles_[static_cast<std::size_t>(i)] != ui::MarkdownStyle::Default) {
                setFormat(i, 1, format);
            }
        }
    }

private:
    std::vector<ui::MarkdownStyle> styles_;
};

// Results of one editor run. set_ms and shown_ms count from the same start, so the second includes
// the first; the key figures are microseconds per key, and rss_mib is a difference, not a total.
struct Figures {
    double set_ms = 0;
    double shown_ms = 0;
    double key_start_us = 0;
    double end_ms = 0;
    double key_end_us = 0;
    double read_ms = 0;
    double rss_mib = 0;
};

// Returns microseconds per key, so keys must be at least 1; 50 keys in 100 ms give 2,000.
// repaint() paints at once, whereas update() would leave the painting to the event loop and out of
// the figure.
double type_keys(QWidget* target, int keys) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < keys; ++i) {
        QTest::keyClick(target, 'a');
        QWidget* window = target->window();
        window->repaint();
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e3 / keys;
}

Figures measure_code_editor(const std::string& text, int keys) {
    Figures f;
    ui::CodeEditor editor;
    editor.resize(1000, 800);
    editor.show();
    // Lets the window come up before the baseline is taken, so that its creation counts neither as
    // memory growth nor as time.
    QApplication::processEvents();
    const double rss_before = rss_mib();
    QElapsedTimer timer;
    timer.start();
    editor.set_text(text);
    f.set_ms = ms(timer);
    editor.repaint();
    // The timer is still running from before set_text, so this is the set time plus the paint.
    f.shown_ms = ms(timer);
    // Read after the paint, to include what painting allocates.
    f.rss_mib = rss_mib() - rss_before;
    editor.focus();
    f.key_start_us = type_keys(editor.input_widget(), keys);
    timer.restart();
    QTest::keyClick(editor.input_widget(), Qt::Key_End, Qt::ControlModifier);
    editor.repaint();
    f.end_ms = ms(timer);
    f.key_end_us = type_keys(editor.input_widget(), keys);
    timer.restart();
    const std::string back = editor.text();
    f.read_ms = ms(timer);
    // Each of the two typing runs inserts one byte per key, so 50 keys must leave the text 100
    // bytes longer. A mismatch is reported on stderr, but the figures are still returned.
    if (back.size() != text.size() + 2 * static_cast<std::size_t>(keys)) {
        std::fprintf(stderr, "unexpected text size %zu\n", back.size());
    }
    return f;
}

// Follows the same steps as measure_code_editor so that the figures compare. The conversions
// between UTF-8 and QString are part of the set and read times.
Figures measure_plain_text_edit(const std::string& text, int keys) {
    Figures f;
    QPlainTextEdit editor;
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    // The document is the parent and deletes the highlighter. It is attached before the text
    // arrives, so that styling is part of what is measured.
    new BlockHighlighter(editor.document());
    editor.resize(1000, 800);
    editor.show();
    QApplication::processEvents();
    const double rss_before = rss_mib();
    QElapsedTimer timer;
    timer.start();
    editor.setPlainText(QString::fromStdString(text));
    f.set_ms = ms(timer);
    editor.repaint();
    f.shown_ms = ms(timer);
    f.rss_mib = rss_mib() - rss_before;
    editor.setFocus();
    f.key_start_us = type_keys(editor.viewport(), keys);
    timer.restart();
    QTest::keyClick(editor.viewport(), Qt::Key_End, Qt::ControlModifier);
    editor.repaint();
    f.end_ms = ms(timer);
    f.key_end_us = type_keys(editor.viewport(), keys);
    timer.restart();
    const std::string back = editor.toPlainText().toStdString();
    f.read_ms = ms(timer);
    return f;
}

// The line styler alone over the whole text, as the editor runs it when styling to the end.
double measure_styler_ms(const std::string& text) {
    std::vector<ui::MarkdownStyle> styles;
    // Carried from line to line, because how a line is styled can depend on the lines before it.
    ui::MarkdownLineState state = ui::kMarkdownStartState;
    QElapsedTimer timer;
    timer.start();
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string::npos) {
            end = text.size();
        }
        // An empty line still gets a one-element buffer, so data() has storage to point at, while
        // the span passed on has length 0.
        styles.resize(std::max<std::size_t>(end - position, 1));
        state = ui::style_markdown_line(std::string_view(text).substr(position, end - position),
                                        state, std::span(styles.data(), end - position));
        // Steps over the newline. For "ab\n\ncd" the position runs 0, 3, 4, 7; the last is past
        // the end and stops the loop, although no newline closes the text.
        position = end + 1;
    }
    return ms(timer);
}

void print(const char* name, const Figures& f) {
    std::printf("%-34s set %8.1f ms  shown %8.1f ms  key %7.0f us  end %7.1f ms  key@end %7.0f us"
                "  read %6.1f ms  rss +%6.1f MiB\n",
                name, f.set_ms, f.shown_ms, f.key_start_us, f.end_ms, f.key_end_us, f.read_ms,
                f.rss_mib);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::theme().install();
    std::size_t mib = 32;
    int keys = 50;
    bool plain = true;
    for (int i = 1; i < argc; ++i) {
        // An option that takes a value is only accepted when another argument follows; ++i then
        // consumes that value.
        if (std::strcmp(argv[i], "--mib") == 0 && i + 1 < argc) {
            mib = std::stoul(argv[++i]);
        } else if (std::strcmp(argv[i], "--keys") == 0 && i + 1 < argc) {
            // type_keys divides by this number, so it is kept at 1 or more.
            keys = std::max(1, std::stoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--skip-plain") == 0) {
            plain = false;
        }
    }
    const std::string text = make_markdown(mib * 1024 * 1024);
    std::printf("%zu MiB of Markdown, %d keystrokes per figure\n", mib, keys);
    std::printf("%-34s %8.1f ms for the whole text\n", "Markdown line styler alone",
                measure_styler_ms(text));
    print("ui::CodeEditor (QScintilla)", measure_code_editor(text, keys));
    if (plain) {
        print("QPlainTextEdit + QSyntaxHighlighter", measure_plain_text_edit(text, keys));
    }
    return 0;
}
