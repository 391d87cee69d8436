#include "ui/scheduler.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace ui {

Scheduler::Scheduler(QObject* parent)
    : QObject(parent) {}

void Scheduler::request_redraw() {
    if (pending_)
        return;
    pending_ = true;
    // A frame run directly in the meantime clears pending_, which turns this post into a no-op.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (pending_)
                run_frame();
        },
        Qt::QueuedConnection);
}

void Scheduler::set_render(std::function<void()> render) {
    render_ = std::move(render);
}

void Scheduler::next_frame(std::function<void()> callback) {
    if (!callback)
        return;
    queued_.push_back(std::move(callback));
    request_redraw();
}

void Scheduler::next_frame(const QObject* guard, std::function<void()> callback) {
    if (!callback)
        return;
    next_frame([guard = QPointer<const QObject>(guard), callback = std::move(callback)] {
        if (guard)
            callback();
    });
}

void Scheduler::run_frame() {
    if (in_frame_) {
        request_redraw();
        return;
    }
    pending_ = false;
    in_frame_ = true;
    // Callbacks queued from here on belong to the following frame.
    std::vector<std::function<void()>> due = std::move(queued_);
    queued_.clear();
    // A copy, so that a render pass may replace the render function safely.
    if (const std::function<void()> render = render_)
        render();
    ++frame_number_;
    for (std::function<void()>& callback : due)
        callback();
    in_frame_ = false;
    emit frame_completed(frame_number_);
    if (!queued_.empty())
        request_redraw();
}

Scheduler& scheduler() {
    static Scheduler instance;
    return instance;
}

} // namespace ui
