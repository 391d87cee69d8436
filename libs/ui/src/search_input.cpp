/*
 * Draws a rounded search field around a frameless QLineEdit, with an optional icon on the left and
 * a clear button on the right. The line edit holds the text and the keyboard focus, while the
 * outer widget paints background, outline and icon and places both children by hand in relayout().
 * Typed, set and cleared text leaves through the line edit's textChanged, which also shows or
 * hides the clear button. Enter and focus changes are caught by an event filter on the line edit
 * and passed on as signals.
 */
#include <ui/search_input.h>

#include "widget_theme.h"

#include <ui/button.h>
#include <ui/theme.h>
#include <ui/units.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <cmath>

namespace ui {

namespace {

constexpr float kHorizontalPaddingRem = 0.5F;
constexpr float kPrefixIconRem = 0.875F;
constexpr float kPrefixGapRem = 0.375F;
constexpr float kCornerRadiusRem = 0.375F;

} // namespace

SearchInput::SearchInput(QWidget* parent)
    : QWidget(parent)
    , edit_(new QLineEdit(this))
    , clear_(new Button(QStringLiteral("clear"), this)) {
    edit_->setFrame(false);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit_->installEventFilter(this);
    setFocusProxy(edit_);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    clear_->set_icon(IconName::X);
    clear_->set_size(ButtonSize::ExtraSmall);
    clear_->set_variant(ButtonVariant::Ghost);
    clear_->setFocusPolicy(Qt::NoFocus);
    // An explicit hide() is needed: without it the button would appear together with its parent
    // while the field is still empty.
    clear_->hide();
    clear_->set_on_click([this] {
        // Clearing runs the textChanged handler below, which hides this button and emits
        // text_changed.
        edit_->clear();
        edit_->setFocus(Qt::OtherFocusReason);
    });

    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        clear_->setVisible(clear_enabled_ && !text.isEmpty());
        emit text_changed(text);
    });

    set_size(InputSize::Default);
    refresh_palette();
    detail::follow_theme(this, [this] { refresh_palette(); });
}

QString SearchInput::text() const {
    return edit_->text();
}

void SearchInput::set_text(const QString& text) {
    // QLineEdit::setText() moves the cursor to the end and drops the selection and undo history,
    // so equal text is left alone.
    if (edit_->text() != text) {
        edit_->setText(text);
    }
}

void SearchInput::set_placeholder(const QString& placeholder) {
    edit_->setPlaceholderText(placeholder);
}

QString SearchInput::placeholder() const {
    return edit_->placeholderText();
}

void SearchInput::set_prefix_icon(std::optional<IconName> icon) {
    prefix_icon_ = icon;
    relayout();
    update();
}

void SearchInput::set_clear_button(bool enabled) {
    clear_enabled_ = enabled;
    clear_->setVisible(clear_enabled_ && !edit_->text().isEmpty());
}

void SearchInput::set_size(InputSize size) {
    size_ = size;
    edit_->setFont(detail::font_at_rem(font(), size_ == InputSize::Small ? 0.8125F : 0.875F));
    updateGeometry();
    relayout();
}

void SearchInput::focus() {
    edit_->setFocus(Qt::OtherFocusReason);
    edit_->end(false);
}

bool SearchInput::has_focus() const {
    return edit_->hasFocus();
}

float SearchInput::height_px() const {
    return size_ == InputSize::Small ? rem_px(2.0F) : rem_px(2.25F);
}

QSize SearchInput::sizeHint() const {
    return {static_cast<int>(std::lround(rem_px(15.0F))),
            static_cast<int>(std::lround(height_px()))};
}

QSize SearchInput::minimumSizeHint() const {
    return {static_cast<int>(std::lround(rem_px(5.0F))),
            static_cast<int>(std::lround(height_px()))};
}

void SearchInput::refresh_palette() {
    QPalette palette = edit_->palette();
    // Transparent, so that the rounded background from paintEvent() shows through the line edit.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme().color(ColorName::Foreground));
    palette.setColor(QPalette::PlaceholderText, theme().color(ColorName::MutedForeground));
    palette.setColor(QPalette::Highlight, theme().color(ColorName::Selection));
    palette.setColor(QPalette::HighlightedText, theme().color(ColorName::Foreground));
    edit_->setPalette(palette);
}

// Works from both edges towards the middle. With a 16 px rem, a width of 240, an icon and a button
// 20 px wide, left is 8 + 20 = 28, the button starts at 236 - 20 = 216 and the line edit spans 28
// to 212.
void SearchInput::relayout() {
    const int padding = static_cast<int>(std::lround(rem_px(kHorizontalPaddingRem)));
    int left = padding;
    if (prefix_icon_) {
        left += static_cast<int>(std::lround(rem_px(kPrefixIconRem) + rem_px(kPrefixGapRem)));
    }
    const QSize clear_size = clear_->sizeHint();
    const int right_edge = width() - padding / 2;
    const int clear_left = right_edge - clear_size.width();
    clear_->setGeometry(clear_left, (height() - clear_size.height()) / 2, clear_size.width(),
                        clear_size.height());
    // Tests clear_enabled_ and not the button's visibility, so the text area keeps its width when
    // the first character makes the button appear.
    const int edit_right = clear_enabled_ ? clear_left - padding / 2 : width() - padding;
    // One pixel above and below stays free for the outline; max() prevents a negative size in a
    // very small widget.
    edit_->setGeometry(left, 1, std::max(0, edit_right - left), std::max(0, height() - 2));
}

void SearchInput::resizeEvent(QResizeEvent* /*event*/) {
    relayout();
}

void SearchInput::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& colors = theme();
    const qreal radius = rem_px(kCornerRadiusRem);
    const bool focused = edit_->hasFocus();
    painter.setBrush(colors.color(ColorName::Background));
    painter.setPen(
        QPen(colors.color(focused ? ColorName::FocusRing : ColorName::InputBorder), 1.0));
    // Moving in by half a pixel centres the 1 px pen on the outermost pixels, so the stroke is not
    // cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    if (prefix_icon_) {
        const qreal side = rem_px(kPrefixIconRem);
        const QRectF icon_rect(rem_px(kHorizontalPaddingRem), (height() - side) / 2.0, side, side);
        paint_icon(painter, *prefix_icon_, icon_rect, colors.color(ColorName::MutedForeground));
    }
}

bool SearchInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                emit enter_pressed(key->modifiers().testFlag(Qt::ShiftModifier));
                // Consumed here, so the line edit does not see Enter and its own returnPressed
                // stays silent.
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // The outline belongs to the outer widget, and a focus change in the line edit does
            // not repaint that by itself.
            update();
            emit focus_changed(event->type() == QEvent::FocusIn);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ui
