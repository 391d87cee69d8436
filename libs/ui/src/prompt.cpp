/*
 * Asks the user a question in a window-modal dialog and reports the picked answer by its index, or
 * no value if the dialog was dismissed. show_prompt builds and opens it without blocking. A click
 * or Enter leads to answer(), which stores the index and accepts; dismissal skips that step, and
 * both ways meet in done(), which queues the callback once. Open prompts are also kept in a shared
 * list, in opening order, so that current() can find the newest visible one. The dialog deletes
 * itself after closing, so a pointer to it must not be kept beyond that.
 */
#include <ui/prompt.h>

#include "widget_theme.h"

#include <ui/button.h>
#include <ui/units.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace ui {

namespace {

// Layouts and fixed sizes take whole pixels, so the result is rounded, not cut off. With a rem of
// 16 px, 0.375 rem gives 6.
int rem_int(float rem) {
    return static_cast<int>(std::lround(rem_px(rem)));
}

constexpr float kPaddingRem = 1.5F;
constexpr float kLevelIconRem = 2.0F;

// Built on first use. The list does not own the prompts: a QPointer turns null when its prompt is
// destroyed, so readers must check for null.
std::vector<QPointer<Prompt>>& open_prompts() {
    static std::vector<QPointer<Prompt>> prompts;
    return prompts;
}

struct LevelColors {
    QColor stroke;
    QColor fill;
};

LevelColors level_colors(PromptLevel level) {
    const Theme& colors = theme();
    switch (level) {
    case PromptLevel::Warning:
        return {colors.color(ColorName::WarningForeground),
                colors.color(ColorName::WarningBackground)};
    case PromptLevel::Critical:
        return {colors.color(ColorName::DangerForeground),
                colors.color(ColorName::DangerBackground)};
    case PromptLevel::Information:
        break;
    }
    // Information has no colour pair of its own here: it uses the link colour, at 15 % opacity for
    // the fill.
    return {colors.color(ColorName::Link), with_opacity(colors.color(ColorName::Link), 0.15F)};
}

// The level's sign: a triangle with "!" for warnings, a circle with "i" or "!" otherwise.
void paint_level_icon(QPainter& painter, PromptLevel level, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const LevelColors colors = level_colors(level);
    // The sign is drawn in fractions of the width, so it scales with the icon. At 24 px the stroke
    // is 2 px and the triangle's tip lies 1.92 px below the top.
    const qreal stroke = rect.width() / 12.0;
    QPen pen(colors.stroke, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(colors.fill);
    const QPointF center = rect.center();
    const qreal w = rect.width();
    if (level == PromptLevel::Warning) {
        QPainterPath triangle;
        triangle.moveTo(center.x(), rect.top() + w * 0.08);
        triangle.lineTo(rect.right() - w * 0.04, rect.bottom() - w * 0.1);
        triangle.lineTo(rect.left() + w * 0.04, rect.bottom() - w * 0.1);
        triangle.closeSubpath();
        painter.drawPath(triangle);
        painter.drawLine(QPointF(center.x(), rect.top() + w * 0.38),
                         QPointF(center.x(), rect.top() + w * 0.62));
        // With a round pen cap a point is drawn as a round dot as wide as the stroke.
        painter.drawPoint(QPointF(center.x(), rect.top() + w * 0.76));
    } else {
        // A pen reaches half its width outside the path, so without this inset the circle would be
        // cut off at the widget's edge.
        painter.drawEllipse(rect.adjusted(stroke, stroke, -stroke, -stroke));
        if (level == PromptLevel::Information) {
            painter.drawPoint(QPointF(center.x(), rect.top() + w * 0.3));
            painter.drawLine(QPointF(center.x(), rect.top() + w * 0.45),
                             QPointF(center.x(), rect.top() + w * 0.72));
        } else {
            painter.drawLine(QPointF(center.x(), rect.top() + w * 0.28),
                             QPointF(center.x(), rect.top() + w * 0.55));
            painter.drawPoint(QPointF(center.x(), rect.top() + w * 0.72));
        }
    }
    painter.restore();
}

// Looks up its colours at each paint, not at construction, so a repaint is enough to show a
// changed theme.
class LevelIcon : public QWidget {
public:
    LevelIcon(PromptLevel level, QWidget* parent)
        : QWidget(parent)
        , level_(level) {
        setFixedSize(rem_int(kLevelIconRem), rem_int(kLevelIconRem));
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        paint_level_icon(painter, level_, QRectF(rect()));
    }

private:
    PromptLevel level_;
};

} // namespace

Prompt::Prompt(QWidget* window, PromptRequest request, PromptAnswer on_answer)
    : QDialog(window)
    , request_(std::move(request))
    , on_answer_(std::move(on_answer)) {
    setObjectName(QStringLiteral("prompt"));
    setWindowModality(Qt::WindowModal);
    // show_prompt creates the dialog with new and nothing here deletes it, so closing has to free
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setSizeGripEnabled(false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(rem_int(kPaddingRem), rem_int(kPaddingRem), rem_int(kPaddingRem),
                              rem_int(1.25F));
    outer->setSpacing(rem_int(1.25F));

    auto* body = new QHBoxLayout;
    body->setSpacing(rem_int(1.0F));
    auto* icon = new LevelIcon(request_.level, this);
    body->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(rem_int(0.375F));
    message_ = new QLabel(request_.message, this);
    message_->setObjectName(QStringLiteral("prompt-message"));
    message_->setWordWrap(true);
    // QLabel otherwise guesses the format, and a message that contains tags would be rendered as
    // rich text instead of shown as written.
    message_->setTextFormat(Qt::PlainText);
    QFont message_font = detail::font_at_rem(font(), 1.0F);
    message_font.setWeight(QFont::DemiBold);
    message_->setFont(message_font);
    texts->addWidget(message_);
    detail_ = new QLabel(request_.detail, this);
    detail_->setObjectName(QStringLiteral("prompt-detail"));
    detail_->setWordWrap(true);
    detail_->setTextFormat(Qt::PlainText);
    detail_->setFont(detail::font_at_rem(font(), 0.875F));
    // A hidden label takes no room in the layout, so a prompt without detail text leaves no empty
    // line.
    detail_->setVisible(!request_.detail.isEmpty());
    texts->addWidget(detail_);
    body->addLayout(texts, 1);
    outer->addLayout(body);

    auto* row = new QHBoxLayout;
    row->setSpacing(rem_int(0.5F));
    row->addStretch(1);
    // The index ties everything together: position in request_.answers, object name, place in
    // buttons_ and the value handed to the callback. Answer 0 is the primary one.
    for (int i = 0; i < request_.answers.size(); ++i) {
        auto* button = new Button(QStringLiteral("prompt-answer-%1").arg(i), this);
        button->set_label(request_.answers[i]);
        button->set_variant(i == 0 ? ButtonVariant::Primary : ButtonVariant::Default);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setMinimumWidth(rem_int(5.0F));
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        button->set_on_click([this, i] { answer(i); });
        row->addWidget(button);
        buttons_.push_back(button);
    }
    outer->addLayout(row);

    setMinimumWidth(rem_int(26.0F));
    setMaximumWidth(rem_int(36.0F));
    refresh_palette();
    detail::follow_theme(this, [this] { refresh_palette(); });
    // Focus on the first answer lets Enter pick it at once. A request without answers has no
    // button to focus.
    if (!buttons_.empty()) {
        buttons_.front()->setFocus(Qt::OtherFocusReason);
    }
    open_prompts().emplace_back(this);
}

Prompt::~Prompt() {
    auto& prompts = open_prompts();
    // done() has normally removed the entry already; this covers a prompt destroyed without it,
    // for example along with its parent window. The QPointer still equals this here, since Qt
    // clears it only in the base class destructor.
    std::erase_if(prompts, [this](const QPointer<Prompt>& p) { return p.isNull() || p == this; });
}

Button* Prompt::answer_button(int index) const {
    return index >= 0 && index < static_cast<int>(buttons_.size())
               ? buttons_[static_cast<std::size_t>(index)]
               : nullptr;
}

void Prompt::answer(int index) {
    // Also covers Enter in a prompt without answers, where index 0 is out of range and nothing
    // happens.
    if (index < 0 || index >= static_cast<int>(buttons_.size())) {
        return;
    }
    // Must come before accept(), which runs done(), where the value is read.
    chosen_ = index;
    accept();
}

Prompt* Prompt::current() {
    auto& prompts = open_prompts();
    // Walks backwards because new prompts are appended. Prompts that were built but are not
    // showing are skipped.
    for (auto it = prompts.rbegin(); it != prompts.rend(); ++it) {
        if (!it->isNull() && (*it)->isVisible()) {
            return it->data();
        }
    }
    return nullptr;
}

void Prompt::done(int result) {
    // Closing schedules the deletion through deleteLater, so the members can still be used below.
    QDialog::done(result);
    // The callback is moved out further down, so a second call must not get that far.
    if (delivered_) {
        return;
    }
    delivered_ = true;
    std::erase_if(open_prompts(),
                  [this](const QPointer<Prompt>& p) { return p.isNull() || p == this; });
    // The answer runs on a later turn, outside the dialog's own event handling, and does not
    // depend on the dialog still existing then.
    const std::optional<int> chosen = result == QDialog::Accepted ? chosen_ : std::nullopt;
    // The application object is the receiver, not the dialog: Qt drops queued calls whose receiver
    // is gone, and the dialog may be deleted first. The lambda owns the callback for the same
    // reason.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [on_answer = std::move(on_answer_), chosen] {
            if (on_answer) {
                on_answer(chosen);
            }
        },
        Qt::QueuedConnection);
}

void Prompt::keyPressEvent(QKeyEvent* event) {
    // Enter picks the focused answer; QDialog's default-button handling is not used because
    // our buttons are not QPushButtons.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            if (buttons_[i]->hasFocus()) {
                answer(static_cast<int>(i));
                return;
            }
        }
        // No answer has the focus, so the first one is taken.
        answer(0);
        return;
    }
    // Other keys keep QDialog's handling; Escape rejects there and so reaches done() without a
    // chosen answer.
    QDialog::keyPressEvent(event);
}

// Needs detail_, so the constructor calls it only after the labels exist. The detail text gets its
// own muted colour instead of the dialog's text colour.
void Prompt::refresh_palette() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme().color(ColorName::Background));
    palette.setColor(QPalette::WindowText, theme().color(ColorName::Foreground));
    setPalette(palette);
    QPalette detail_palette = detail_->palette();
    detail_palette.setColor(QPalette::WindowText, theme().color(ColorName::MutedForeground));
    detail_->setPalette(detail_palette);
}

void Prompt::paintEvent(QPaintEvent* /*event*/) {
    // A hairline frame keeps the prompt apart from the window also where no window manager
    // decorates it.
    QPainter painter(this);
    painter.fillRect(rect(), theme().color(ColorName::Background));
    painter.setPen(theme().color(ColorName::Border));
    painter.setBrush(Qt::NoBrush);
    // A one pixel outline drawn around a rectangle covers one more column and row than its size.
    // For a 100 px wide prompt, the reduced width of 99 puts the right edge on column 99, the last
    // visible one.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

Prompt* show_prompt(QWidget* window, PromptRequest request, PromptAnswer on_answer) {
    auto* prompt = new Prompt(window, std::move(request), std::move(on_answer));
    prompt->open();
    return prompt;
}

} // namespace ui
