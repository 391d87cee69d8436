// What one frame of the whole window costs: the Reader brings every widget in line and the
// document view is configured again with new plugin states, with and without a repaint.
// Run: QT_QPA_PLATFORM=offscreen build/bench/reader/reader_frame_bench [FILE.md]

#include "reader/reader_window.h"

#include <ui/scheduler.h>
#include <ui/theme.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

template <typename Step>
double milliseconds_per(int count, Step step) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        step();
    return double(timer.nsecsElapsed()) / 1e6 / count;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ui::theme().install();
    orvane::reader::ReaderWindow window;
    window.resize(1200, 800);
    std::vector<std::string> arguments;
    if (argc > 1)
        arguments.emplace_back(argv[1]);
    window.attach_reader(arguments);
    window.show();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        ui::scheduler().run_frame();
    }
    constexpr int kFrames = 200;
    std::printf("frame:            %.3f ms\n", milliseconds_per(kFrames, [] {
                    ui::scheduler().request_redraw();
                    ui::scheduler().run_frame();
                }));
    std::printf("frame and repaint: %.3f ms\n", milliseconds_per(kFrames, [&] {
                    ui::scheduler().request_redraw();
                    ui::scheduler().run_frame();
                    window.repaint();
                }));
    return 0;
}
