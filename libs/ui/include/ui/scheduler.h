#pragma once

// The frame model on Qt's event loop.
//
// A frame is one render pass: the render function given to set_render() runs and brings the
// long-lived widgets in line with the application state. Requests for a redraw coalesce:
// however many arrive, one frame runs on the next event-loop turn. Next-frame callbacks run
// after the next frame completes, so a callback queued during frame N runs after frame N+1
// (queueing one also requests that frame); code that must see the result of two layouts
// ("two frames later") relies on that order.
//
// Weak handles: the scheduler outlives most objects, so callbacks that refer to a long-lived
// object capture a QPointer or std::weak_ptr and do nothing once it is gone:
//
//     ui::scheduler().next_frame([view = QPointer(view)] { if (view) view->probe(); });
//
// Everything runs on the UI thread; the scheduler is not thread-safe.

#include <QObject>

#include <cstdint>
#include <functional>
#include <vector>

namespace ui {

class Scheduler : public QObject {
    Q_OBJECT
public:
    explicit Scheduler(QObject* parent = nullptr);

    // Asks for one frame on the next event-loop turn (coalesced).
    void request_redraw();
    bool redraw_pending() const { return pending_; }

    // The render pass. Replaces any earlier one; an empty function clears it.
    void set_render(std::function<void()> render);

    // Runs `callback` after the next frame completes (and requests that frame).
    void next_frame(std::function<void()> callback);
    // The same, skipped when `guard` has been destroyed by then.
    void next_frame(const QObject* guard, std::function<void()> callback);

    // Frames completed so far.
    std::uint64_t frame_number() const { return frame_number_; }
    // True while a frame (render or its callbacks) is running.
    bool in_frame() const { return in_frame_; }

    // Runs a frame now, as the event loop would. A request made during the frame schedules
    // another one; a nested call while a frame runs only requests one.
    void run_frame();

signals:
    // After each frame, when its callbacks have run.
    void frame_completed(std::uint64_t frame_number);

private:
    std::function<void()> render_;
    std::vector<std::function<void()>> queued_;
    std::uint64_t frame_number_ = 0;
    bool pending_ = false;
    bool in_frame_ = false;
};

// The process-wide scheduler.
Scheduler& scheduler();

} // namespace ui
