#include "markdown_lexer.h"

#include <ui/theme.h>

#include <Qsci/qsciscintilla.h>

#include <algorithm>

namespace ui {

namespace {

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
    return {};
}

void MarkdownLexer::styleText(int start, int end) {
    QsciScintilla* sci = editor();
    if (sci == nullptr || end <= start) {
        return;
    }
    const auto send = [sci](unsigned int message, unsigned long w = 0, long l = 0) {
        return sci->SendScintilla(message, w, l);
    };
    const long first_line =
        send(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    const long last_line =
        send(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end));
    const long line_count = send(QsciScintilla::SCI_GETLINECOUNT);
    const long range_start =
        send(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(first_line));
    MarkdownLineState state =
        first_line > 0
            ? static_cast<MarkdownLineState>(
                  send(QsciScintilla::SCI_GETLINESTATE, static_cast<unsigned long>(first_line - 1)))
            : kMarkdownStartState;

    send(QsciScintilla::SCI_STARTSTYLING, static_cast<unsigned long>(range_start), 0);
    for (long line = first_line; line <= last_line && line < line_count; ++line) {
        const long line_start =
            send(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long content_end =
            send(QsciScintilla::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        const long next_start = line + 1 < line_count ? send(QsciScintilla::SCI_POSITIONFROMLINE,
                                                             static_cast<unsigned long>(line + 1))
                                                      : send(QsciScintilla::SCI_GETLENGTH);
        const auto content_length = static_cast<std::size_t>(content_end - line_start);
        const auto full_length = static_cast<std::size_t>(next_start - line_start);
        const auto* bytes = reinterpret_cast<const char*>(sci->SendScintilla(
            QsciScintilla::SCI_GETRANGEPOINTER, static_cast<unsigned long>(line_start),
            static_cast<long>(content_length)));
        line_styles_.resize(std::max<std::size_t>(content_length, 1));
        const MarkdownLineState entry = state;
        state = style_markdown_line(std::string_view(bytes, content_length), state,
                                    std::span(line_styles_.data(), content_length));
        // The line end takes the style of the block it belongs to, so fenced code keeps its
        // background to the edge of the view.
        const bool opens_or_closes_fence =
            (entry == kMarkdownStartState) != (state == kMarkdownStartState);
        const MarkdownStyle line_end_style = opens_or_closes_fence ? MarkdownStyle::FenceMark
                                             : entry != kMarkdownStartState
                                                 ? MarkdownStyle::Code
                                                 : MarkdownStyle::Default;
        style_bytes_.resize(std::max<std::size_t>(full_length, 1));
        for (std::size_t i = 0; i < content_length; ++i) {
            style_bytes_[i] = static_cast<char>(line_styles_[i]);
        }
        std::fill(style_bytes_.begin() + static_cast<std::ptrdiff_t>(content_length),
                  style_bytes_.begin() + static_cast<std::ptrdiff_t>(full_length),
                  static_cast<char>(line_end_style));
        if (full_length > 0) {
            sci->SendScintilla(QsciScintilla::SCI_SETSTYLINGEX,
                               static_cast<unsigned long>(full_length), style_bytes_.data());
        }
        send(QsciScintilla::SCI_SETLINESTATE, static_cast<unsigned long>(line), state);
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
