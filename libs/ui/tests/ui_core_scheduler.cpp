/*
 * Checks when frames and next-frame callbacks run, turning the event loop by hand with
 * processEvents. All cases share the one ui::scheduler(), so init() empties it before each of
 * them, and frame numbers are compared with a value taken at the start of the case.
 */
#include <ui/scheduler.h>

#include <QPointer>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

class SchedulerTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Drain whatever an earlier case left queued.
        QCoreApplication::processEvents();
        // A second turn also runs a frame that was requested during the first.
        QCoreApplication::processEvents();
        // The earlier render callback refers to locals of a finished case, so it must not stay
        // installed.
        ui::scheduler().set_render({});
    }

    void requests_coalesce_into_one_frame() {
        ui::Scheduler& s = ui::scheduler();
        int renders = 0;
        s.set_render([&] { ++renders; });
        const std::uint64_t before = s.frame_number();
        for (int i = 0; i < 5; ++i)
            s.request_redraw();
        QCOMPARE(renders, 0); // nothing runs before the event loop turns
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(renders, 1);
        QCOMPARE(s.frame_number(), before + 1);
        QVERIFY(!s.redraw_pending());
    }

    void request_during_frame_schedules_another() {
        ui::Scheduler& s = ui::scheduler();
        int renders = 0;
        s.set_render([&] {
            // Only the first render asks again; an unconditional request would keep frames coming
            // for ever.
            if (++renders == 1)
                s.request_redraw();
        });
        s.request_redraw();
        QCoreApplication::processEvents();
        // The request made inside the frame waits for the next turn and does not run within the
        // same one.
        QCOMPARE(renders, 1);
        QCoreApplication::processEvents();
        QCOMPARE(renders, 2);
    }

    void direct_frame_cancels_posted_one() {
        ui::Scheduler& s = ui::scheduler();
        int renders = 0;
        s.set_render([&] { ++renders; });
        s.request_redraw();
        // Running a frame directly also answers the pending request, so the turn below must not
        // render a second time.
        s.run_frame();
        QCoreApplication::processEvents();
        QCOMPARE(renders, 1);
    }

    void next_frame_runs_after_the_following_frame() {
        ui::Scheduler& s = ui::scheduler();
        std::vector<std::string> log;
        int frame = 0;
        s.set_render([&] {
            ++frame;
            log.push_back("render " + std::to_string(frame));
            if (frame == 1) {
                // Queued during render 1, the probe skips the end of that frame and runs after
                // render 2. The probe it queues in turn runs after render 3. No redraw is
                // requested here, so next_frame itself has to bring the further frames about.
                s.next_frame([&] {
                    log.push_back("probe after " + std::to_string(frame));
                    s.next_frame(
                        [&] { log.push_back("second probe after " + std::to_string(frame)); });
                });
            }
        });
        s.request_redraw();
        // More turns than the three frames need, so that a surplus frame would show up in the log.
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
        const std::vector<std::string> expected = {"render 1", "render 2", "probe after 2",
                                                   "render 3", "second probe after 3"};
        QCOMPARE(log, expected);
    }

    void next_frame_outside_a_frame_requests_one() {
        ui::Scheduler& s = ui::scheduler();
        const std::uint64_t before = s.frame_number();
        std::uint64_t seen = 0;
        s.next_frame([&] { seen = s.frame_number(); });
        QVERIFY(s.redraw_pending());
        QCoreApplication::processEvents();
        // The frame number has already gone up by the time the callback runs.
        QCOMPARE(seen, before + 1);
    }

    void callbacks_run_in_queue_order() {
        ui::Scheduler& s = ui::scheduler();
        std::string order;
        s.next_frame([&] { order += 'a'; });
        s.next_frame([&] { order += 'b'; });
        s.next_frame([&] { order += 'c'; });
        QCoreApplication::processEvents();
        QCOMPARE(order, std::string("abc"));
    }

    void weak_handles_skip_destroyed_objects() {
        ui::Scheduler& s = ui::scheduler();
        // The weights 1, 10 and 100 tell from the sum which callbacks ran: 10 means only the one
        // for the living object.
        int ran = 0;
        auto* guarded = new QObject;
        auto* kept = new QObject;
        s.next_frame(guarded, [&] { ++ran; });
        s.next_frame(kept, [&] { ran += 10; });
        auto shared = std::make_shared<int>(7);
        s.next_frame([&ran, weak = std::weak_ptr<int>(shared)] {
            if (const auto alive = weak.lock())
                ran += 100;
        });
        // Both go away after queueing but before the frame, which is the case the guards are for.
        delete guarded;
        shared.reset();
        QCoreApplication::processEvents();
        QCOMPARE(ran, 10);
        delete kept;
    }
};

QTEST_MAIN(SchedulerTest)
#include "ui_core_scheduler.moc"
