/*
 * Styles Markdown in a QScintilla editor and gives each style its look. styleText widens the asked
 * range to whole lines, walks them while carrying the fence state from one line to the next, and
 * collects one style byte per text byte, which it writes back in large chunks. The state after
 * each line is stored in the editor, so a later call can start in the middle of the document. The
 * style bytes are the numeric values of MarkdownStyle, and apply_theme sets colours and fonts
 * under the same numbers, so the two must agree.
 */
#include "markdown_lexer.h"

#include <ui/theme.h>

#include <Qsci/qsciscintilla.h>

#include <algorithm>

namespace ui {

namespace {

// Used as the end of the loop in apply_theme, so Count has to stay the last enumerator: a style
// placed after it would get no colours or font.
constexpr int kStyleCount = static_cast<int>(MarkdownStyle::Count);

} // namespace

MarkdownLexer::MarkdownLexer(QObject* parent)
    : QsciLexerCustom(parent) {}

QString MarkdownLexer::description(int style) const {
    switch (static_cast<MarkdownStyle>(style)) {
    case MarkdownStyle::Default:
        return QStringLiteral("Default");
    case MarkdownStyle::Heading:
        return QStringLiteral("Heading");
    case MarkdownStyle::Emphasis:
        return QStringLiteral("Emphasis");
    case MarkdownStyle::Strong:
        return QStringLiteral("Strong emphasis");
    case MarkdownStyle::Code:
        return QStringLiteral("Code");
    case MarkdownStyle::FenceMark:
        return QStringLiteral("Code fence");
    case MarkdownStyle::Link:
        return QStringLiteral("Link");
    case MarkdownStyle::ListMarker:
        return QStringLiteral("List marker");
    case MarkdownStyle::Quote:
        return QStringLiteral("Block quote");
    case MarkdownStyle::Count:
        break;
    }
    // Count and numbers outside the enum end here. QScintilla takes an empty description to mean
    // that the style does not exist.
    return {};
}

void MarkdownLexer::styleText(int start, int end) {
    QsciScintilla* sci = editor();
    // A lexer that is not attached has no editor. An empty range has to stop here too, because end
    // - 1 below would lie before start.
    if (sci == nullptr || end <= start) {
        return;
    }
    // The signed and unsigned long parameters pick one SendScintilla overload for the numeric
    // messages. The call that passes a style buffer needs the pointer overload and goes to sci
    // directly.
    const auto send = [sci](unsigned int message, unsigned long w = 0, long l = 0) {
        return sci->SendScintilla(message, w, l);
    };
    // Whole lines: from the start of the first line to the end of the last one, its line end
    // included.
    const long first_line =
        send(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    const long last_line =
        send(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end - 1));
    const long line_count = send(QsciScintilla::SCI_GETLINECOUNT);
    const long range_start =
        send(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(first_line));
    // The range ends where the following line starts, which takes in the line end. The document's
    // last line has no line after it, so the document length closes the range.
    const long range_end =
        last_line + 1 < line_count
            ? send(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(last_line + 1))
            : send(QsciScintilla::SCI_GETLENGTH);
    if (range_end <= range_start) {
        return;
    }
    MarkdownLineState state =
        first_line > 0
            ? static_cast<MarkdownLineState>(
                  send(QsciScintilla::SCI_GETLINESTATE, static_cast<unsigned long>(first_line - 1)))
            : kMarkdownStartState;

    // One pointer to the whole range and one styling call per chunk of lines, instead of a
    // handful of editor calls per line: styling a 32 MiB document to its end stays quick.
    const auto range_length = static_cast<std::size_t>(range_end - range_start);
    // The pointer reads the editor's own memory, not a copy, so the text must not change while the
    // loop runs. The loop only writes styles and line states.
    const auto* bytes = reinterpret_cast<const char*>(sci->SendScintilla(
        QsciScintilla::SCI_GETRANGEPOINTER, static_cast<unsigned long>(range_start),
        static_cast<long>(range_length)));
    const std::string_view text(bytes, range_length);
    // Sets where styling begins. Each SCI_SETSTYLINGEX then moves that position on by its own
    // length, so the chunks join up only if every text byte gets exactly one style byte.
    send(QsciScintilla::SCI_STARTSTYLING, static_cast<unsigned long>(range_start), 0);

    // 1 MiB, checked only after a whole line, so a chunk can be longer. A 32 MiB document takes at
    // most 32 styling calls.
    constexpr std::size_t kChunkBytes = 1 << 20;
    std::size_t chunk_start = 0;
    std::size_t position = 0;
    long line = first_line;
    style_bytes_.clear();
    while (position < text.size()) {
        // Scintilla ends a line at LF, CR LF or a lone CR.
        std::size_t content_end = position;
        while (content_end < text.size() && text[content_end] != '\n' &&
               text[content_end] != '\r') {
            ++content_end;
        }
        std::size_t next = content_end;
        // For "ab\r\ncd" the first line has content_end 2 and next 4. A last line without a line
        // end leaves next equal to content_end, so no line-end bytes are styled.
        if (next < text.size()) {
            next +=
                (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
        }
        const std::size_t content_length = content_end - position;
        // At least one slot is kept because data() of an empty vector may be null; the span still
        // gets the true length, 0 for a blank line.
        line_styles_.resize(std::max<std::size_t>(content_length, 1));
        const MarkdownLineState entry = state;
        state = style_markdown_line(text.substr(position, content_length), state,
                                    std::span(line_styles_.data(), content_length));
        // The line end takes the style of the block it belongs to, so fenced code keeps its
        // background to the edge of the view.
        const bool opens_or_closes_fence =
            (entry == kMarkdownStartState) != (state == kMarkdownStartState);
        // A line that moves into or out of the start state is a fence line. With an opening fence,
        // one code line and a closing fence, the line ends become FenceMark, Code and FenceMark; a
        // line that starts and ends outside gets Default.
        const MarkdownStyle line_end_style = opens_or_closes_fence ? MarkdownStyle::FenceMark
                                             : entry != kMarkdownStartState
                                                 ? MarkdownStyle::Code
                                                 : MarkdownStyle::Default;
        for (std::size_t i = 0; i < content_length; ++i) {
            style_bytes_.push_back(static_cast<char>(line_styles_[i]));
        }
        // One byte for LF or CR, two for CR LF. A missing byte here would shift the styles of all
        // later lines.
        style_bytes_.insert(style_bytes_.end(), next - content_end,
                            static_cast<char>(line_end_style));
        send(QsciScintilla::SCI_SETLINESTATE, static_cast<unsigned long>(line), state);
        ++line;
        position = next;
        // The second condition flushes the last, usually shorter chunk, so nothing stays in the
        // buffer when the loop ends.
        if (position - chunk_start >= kChunkBytes || position >= text.size()) {
            sci->SendScintilla(QsciScintilla::SCI_SETSTYLINGEX,
                               static_cast<unsigned long>(style_bytes_.size()),
                               style_bytes_.data());
            style_bytes_.clear();
            chunk_start = position;
        }
    }
}

void MarkdownLexer::apply_theme(const QFont& font) {
    const Theme& colors = theme();
    const QColor background = colors.color(ColorName::Background);
    const QColor foreground = colors.color(ColorName::Foreground);
    const QColor code_paper = colors.color(ColorName::Muted);
    setDefaultPaper(background);
    setDefaultColor(foreground);
    setDefaultFont(font);
    QFont bold = font;
    bold.setBold(true);
    QFont italic = font;
    italic.setItalic(true);
    // Every style starts from the plain look and the cases change only what differs. All four
    // properties are set each time, so a later call leaves nothing of an earlier theme behind.
    for (int style = 0; style < kStyleCount; ++style) {
        QColor color = foreground;
        QColor paper = background;
        QFont style_font = font;
        bool eol_fill = false;
        switch (static_cast<MarkdownStyle>(style)) {
        case MarkdownStyle::Heading:
        case MarkdownStyle::Strong:
            style_font = bold;
            break;
        case MarkdownStyle::Emphasis:
            style_font = italic;
            break;
        case MarkdownStyle::Code:
            color = colors.color(ColorName::SecondaryForeground);
            paper = code_paper;
            // Extends the paper from the line end to the edge of the view. It works only because
            // styleText gives the line ends of fenced blocks the Code or FenceMark style.
            eol_fill = true;
            break;
        case MarkdownStyle::FenceMark:
            color = colors.color(ColorName::MutedForeground);
            paper = code_paper;
            eol_fill = true;
            break;
        case MarkdownStyle::Link:
            color = colors.color(ColorName::Link);
            break;
        case MarkdownStyle::ListMarker:
            color = colors.color(ColorName::Accent);
            style_font = bold;
            break;
        case MarkdownStyle::Quote:
            color = colors.color(ColorName::MutedForeground);
            style_font = italic;
            break;
        case MarkdownStyle::Default:
        case MarkdownStyle::Count:
            break;
        }
        setColor(color, style);
        setPaper(paper, style);
        setFont(style_font, style);
        setEolFill(eol_fill, style);
    }
}

} // namespace ui
