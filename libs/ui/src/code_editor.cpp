#include <ui/code_editor.h>

#include "markdown_lexer.h"
#include "widget_theme.h"

#include <ui/theme.h>
#include <ui/units.h>

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr int kLineNumberMargin = 0;
constexpr int kCaretPeriodMs = 530;

constexpr const char* kPlainAccessibleProperty = "velloq_plain_accessible";

// QScintilla's own accessibility interface, once created (Qt creates it even with no screen
// reader running), counts the characters from the start of the text on every caret move: a
// keystroke near the end of a 32 MiB document then costs a fifth of a second. While no
// assistive technology is active our editors get Qt's generic widget interface instead.
QAccessibleInterface* plain_editor_accessible(const QString& /*class_name*/, QObject* object) {
    if (object == nullptr || QAccessible::isActive() || !object->isWidgetType() ||
        !object->property(kPlainAccessibleProperty).toBool()) {
        return nullptr;
    }
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
}

void install_plain_editor_accessible() {
    static const bool installed = [] {
        QAccessible::installFactory(plain_editor_accessible);
        return true;
    }();
    (void)installed;
}

int digits(long value) {
    int count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

} // namespace

CodeEditor::CodeEditor(EditorSyntax syntax, QWidget* parent)
    : QWidget(parent)
    , editor_(new QsciScintilla(this)) {
    setObjectName(QStringLiteral("code-editor"));
    install_plain_editor_accessible();
    editor_->setProperty(kPlainAccessibleProperty, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor_);
    setFocusProxy(editor_);

    detail::style_scroll_bar(editor_->verticalScrollBar());
    detail::style_scroll_bar(editor_->horizontalScrollBar());
    editor_->setUtf8(true);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setEolMode(QsciScintilla::EolUnix);
    editor_->setWrapMode(QsciScintilla::WrapNone);
    editor_->setTabWidth(4);
    editor_->setIndentationsUseTabs(false);
    editor_->setAutoIndent(true);
    editor_->setBraceMatching(QsciScintilla::NoBraceMatch);
    editor_->setMarginType(kLineNumberMargin, QsciScintilla::NumberMargin);
    editor_->setMarginLineNumbers(kLineNumberMargin, true);
    editor_->setMarginWidth(1, 0);
    editor_->SendScintilla(QsciScintilla::SCI_SETMARGINLEFT, 0UL,
                           static_cast<long>(std::lround(rem_px(0.5F))));
    editor_->setMarginWidth(2, 0);
    editor_->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTHTRACKING, 1);
    editor_->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTH, 1);
    editor_->SendScintilla(QsciScintilla::SCI_SETCARETPERIOD, kCaretPeriodMs);
    editor_->setCaretWidth(2);
    editor_->setCaretLineVisible(true);
    editor_->setExtraAscent(2);
    editor_->setExtraDescent(2);

    // The window zooms the whole interface and may bind Ctrl+Minus and Ctrl+Backslash itself; the
    // editor's own zoom and word-part moves would take those keys first.
    for (const QsciCommand::Command command :
         {QsciCommand::ZoomIn, QsciCommand::ZoomOut, QsciCommand::WordPartLeft,
          QsciCommand::WordPartLeftExtend, QsciCommand::WordPartRight,
          QsciCommand::WordPartRightExtend}) {
        if (QsciCommand* bound = editor_->standardCommands()->find(command)) {
            bound->setKey(0);
            bound->setAlternateKey(0);
        }
    }

    if (syntax == EditorSyntax::Markdown) {
        lexer_ = new MarkdownLexer(editor_);
        editor_->setLexer(lexer_);
    }

    // QScintilla answers every insertion and deletion it is told about with an accessibility
    // event whose character offset it counts from the start of the text, which makes each
    // keystroke near the end of a 32 MiB document cost half a second. So the editor asks
    // only for the "about to change" notifications, which nothing else in QScintilla handles,
    // and reports the change on the next event-loop turn, once the text has changed.
    editor_->SendScintilla(QsciScintilla::SCI_SETMODEVENTMASK,
                           static_cast<unsigned long>(QsciScintilla::SC_MOD_BEFOREINSERT |
                                                      QsciScintilla::SC_MOD_BEFOREDELETE));
    connect(editor_, &QsciScintilla::SCN_MODIFIED, this,
            [this](int, int, const char*, int, int, int, int, int, int, int) { note_change(); });

    set_text_size_px(rem_px(0.875F));
    detail::follow_theme(this, [this] { apply_theme(); });
}

CodeEditor::~CodeEditor() = default;

void CodeEditor::set_text(std::string_view utf8) {
    setting_text_ = true;
    ++text_generation_;
    change_pending_ = false;
    // Keeping the old text in the undo history would let one undo bring back the previous
    // document, and would double the memory for a large one.
    editor_->SendScintilla(QsciScintilla::SCI_SETUNDOCOLLECTION, 0UL);
    editor_->SendScintilla(QsciScintilla::SCI_CLEARALL);
    if (!utf8.empty()) {
        editor_->SendScintilla(QsciScintilla::SCI_APPENDTEXT,
                               static_cast<unsigned long>(utf8.size()), utf8.data());
    }
    editor_->SendScintilla(QsciScintilla::SCI_SETUNDOCOLLECTION, 1UL);
    editor_->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    editor_->SendScintilla(QsciScintilla::SCI_SETSAVEPOINT);
    editor_->SendScintilla(QsciScintilla::SCI_GOTOPOS, 0UL);
    setting_text_ = false;
    update_line_number_width();
}

void CodeEditor::note_change() {
    if (setting_text_ || change_pending_) {
        return;
    }
    change_pending_ = true;
    // A text set by the program before the report goes out replaces the edit, and with it
    // the report.
    QMetaObject::invokeMethod(
        this,
        [this, generation = text_generation_] {
            if (generation != text_generation_) {
                return;
            }
            change_pending_ = false;
            update_line_number_width();
            emit text_changed();
        },
        Qt::QueuedConnection);
}

std::string CodeEditor::text() const {
    const std::size_t length = text_size();
    if (length == 0) {
        return {};
    }
    // The character pointer closes the gap of the buffer once and gives the whole text in one
    // piece, embedded NUL bytes included.
    const auto* bytes = reinterpret_cast<const char*>(
        editor_->SendScintilla(QsciScintilla::SCI_GETCHARACTERPOINTER));
    return std::string(bytes, length);
}

std::size_t CodeEditor::text_size() const {
    return static_cast<std::size_t>(
        std::max(0L, editor_->SendScintilla(QsciScintilla::SCI_GETLENGTH)));
}

void CodeEditor::focus() {
    editor_->setFocus(Qt::OtherFocusReason);
}

bool CodeEditor::has_focus() const {
    return editor_->hasFocus();
}

void CodeEditor::restart_cursor_blink() {
    // Changing the period shows the caret and restarts its timer; going through 0 makes the
    // change take effect even though the period ends up as before.
    editor_->SendScintilla(QsciScintilla::SCI_SETCARETPERIOD, 0UL);
    editor_->SendScintilla(QsciScintilla::SCI_SETCARETPERIOD,
                           static_cast<unsigned long>(kCaretPeriodMs));
}

void CodeEditor::set_text_size_px(float size_px) {
    text_size_px_ = std::max(1.0F, size_px);
    apply_theme();
}

QWidget* CodeEditor::input_widget() const {
    return editor_->viewport();
}

void CodeEditor::update_line_number_width() {
    const int needed = std::max(3, digits(editor_->lines()));
    if (needed == line_number_digits_) {
        return;
    }
    line_number_digits_ = needed;
    // One digit of room on each side of the numbers.
    editor_->setMarginWidth(kLineNumberMargin, QString(needed + 2, QLatin1Char('9')));
}

void CodeEditor::apply_theme() {
    const Theme& colors = theme();
    // QScintilla sizes its styles in points; a pixel-sized font would come out at its default.
    QFont font = Theme::monospace_font(text_size_px_);
    font.setPointSizeF(text_size_px_ * 72.0 / std::max(1, editor_->logicalDpiY()));
    const QColor background = colors.color(ColorName::Background);
    const QColor foreground = colors.color(ColorName::Foreground);
    if (lexer_ != nullptr) {
        lexer_->apply_theme(font);
    } else {
        editor_->setFont(font);
        editor_->setPaper(background);
        editor_->setColor(foreground);
    }
    editor_->SendScintilla(QsciScintilla::SCI_STYLESETBACK, QsciScintilla::STYLE_DEFAULT,
                           background);
    editor_->setMarginsFont(font);
    editor_->setMarginsBackgroundColor(colors.color(ColorName::SidebarBackground));
    editor_->setMarginsForegroundColor(colors.color(ColorName::MutedForeground));
    editor_->setCaretForegroundColor(foreground);
    editor_->setCaretLineBackgroundColor(colors.color(ColorName::Muted));
    editor_->setSelectionBackgroundColor(colors.color(ColorName::Selection));
    editor_->setSelectionForegroundColor(colors.color(ColorName::SelectionForeground));
    editor_->setMatchedBraceBackgroundColor(colors.color(ColorName::Selection));
    line_number_digits_ = 0;
    update_line_number_width();
}

} // namespace ui
