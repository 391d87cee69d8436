/*
 * Puts a button's stored UTF-8 text on the system clipboard at each click, shows a check mark in
 * place of the copy icon, and lets a single-shot timer put the copy icon back.
 */
#include <ui/copy_button.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace ui {

void copy_text_to_clipboard(std::string_view utf8) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return;
    }
    clipboard->setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

CopyButton::CopyButton(std::string value, const QString& id, QWidget* parent)
    : Button(id, parent)
    , value_(std::move(value))
    , feedback_(new QTimer(this)) {
    set_icon(IconName::Copy);
    set_size(ButtonSize::Small);
    set_variant(ButtonVariant::Ghost);
    feedback_->setSingleShot(true);
    feedback_->setInterval(kFeedbackMs);
    connect(feedback_, &QTimer::timeout, this, [this] { set_icon(IconName::Copy); });
    set_on_click([this] { copy(); });
}

void CopyButton::set_value(std::string value) {
    value_ = std::move(value);
}

bool CopyButton::showing_feedback() const {
    return feedback_->isActive();
}

void CopyButton::copy() {
    copy_text_to_clipboard(value_);
    set_icon(IconName::Check);
    // Starting a running timer restarts it, so a second click keeps the check mark for a full
    // interval from that click.
    feedback_->start();
    emit copied();
}

} // namespace ui
