// Frame costs of the Markdown view on generated 1 MiB and 32 MiB documents, in a 1200x800
// window: the first layout and paint after a new text, a relayout after a zoom step, a scroll
// by one screen, the hit test, a scroll request, and the whole way from a file to a painted
// window.

#include "generated_markdown.h"

#include <mdview/markdown_view.h>
#include <ui/element.h>
#include <ui/theme.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

namespace {

// Generates each size on first use and keeps it. Map entries do not move on insertion, so a
// returned reference stays valid when another size is added.
const std::string& document(std::int64_t mib) {
    static std::map<std::int64_t, std::string> texts;
    auto it = texts.find(mib);
    if (it == texts.end()) {
        it = texts.emplace(mib, mdview::bench::generated_markdown(std::size_t(mib) << 20)).first;
    }
    return it->second;
}

mdview::ViewConfig reader_config(float zoom = 1.0f) {
    mdview::ViewConfig config;
    config.text_size_rem = zoom;
    config.padding_rem = {1.5f, 2.0f, 3.0f, 2.0f};
    config.code_block_element = [](const mdview::CodeBlockInfo& info) {
        return ui::copy_button_element(info.code, "copy-code");
    };
    return config;
}

// One image shared by all the frames, so its allocation is not repeated in the timings. Its size
// must match the one make_view gives the view.
QImage& canvas() {
    static QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    return image;
}

// The painter ends when it goes out of scope, which finishes the frame and frees the image for the
// next painter.
void paint(mdview::MarkdownView& view) {
    QPainter painter(&canvas());
    view.render(&painter);
}

std::unique_ptr<mdview::MarkdownView> make_view(const std::string& text) {
    auto view = std::make_unique<mdview::MarkdownView>(text);
    view->configure(reader_config());
    view->resize(1200, 800);
    return view;
}

// Uses a new view each time, because one that has painted can no longer give a first frame.
// Creating and destroying it stay outside the timing.
void BM_FirstLayoutAndPaint(benchmark::State& state) {
    const std::string& text = document(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto view = make_view(text);
        state.ResumeTiming();
        paint(*view);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
// The count is fixed because untimed work does not add to the library's time target, which could
// otherwise call for very many slow iterations.
BENCHMARK(BM_FirstLayoutAndPaint)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(5);

// One line of N KiB in a code block (0) or a table cell (1): the first paint must not grow
// with the line.
void BM_LongLineFirstPaint(benchmark::State& state) {
    // Each step adds 9 bytes in UTF-8, so 64 KiB ends at 65,538 bytes. The text holds no pipe or
    // line break, which keeps it in one cell or one code line.
    std::string line;
    while (line.size() < std::size_t(state.range(0)) << 10)
        line += "word \u4e2d ";
    const std::string text = state.range(1) == 0 ? "Above\n\n```\n" + line + "\n```\n"
                                                 : "| h | g |\n|---|---|\n| " + line + " | x |\n";
    for (auto _ : state) {
        state.PauseTiming();
        auto view = make_view(text);
        state.ResumeTiming();
        paint(*view);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LongLineFirstPaint)
    ->Args({64, 0})
    ->Args({1024, 0})
    ->Args({64, 1})
    ->Args({1024, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_ZoomStepRelayout(benchmark::State& state) {
    auto view = make_view(document(state.range(0)));
    paint(*view);
    // An empty range at the middle of the text. The paint after the request carries the scroll out
    // before timing starts, so the relayouts are measured deep in the document.
    const mdview::ShownRange middle{view->snapshot().shown_text().size() / 2,
                                    view->snapshot().shown_text().size() / 2};
    view->scroll_to(middle, mdview::ScrollAnchor::Top);
    paint(*view);
    float zoom = 1.0f;
    for (auto _ : state) {
        // Goes from 1.0 to 2.0 in eighths, which a float holds exactly, then starts over. Each
        // configuration thus differs from the one before.
        zoom = zoom >= 2.0f ? 1.0f : zoom + 0.125f;
        view->configure(reader_config(zoom));
        paint(*view);
    }
}
BENCHMARK(BM_ZoomStepRelayout)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_ScrollOneScreen(benchmark::State& state) {
    auto view = make_view(document(state.range(0)));
    paint(*view);
    // sendEvent delivers at once and does not take ownership, so the same two events on the stack
    // can be sent again and again.
    QKeyEvent page_down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    int screens = 0;
    for (auto _ : state) {
        // Returns to the top every 400 screens; the page down that follows shares the same paint.
        if (++screens % 400 == 0)
            QApplication::sendEvent(view.get(), &home);
        QApplication::sendEvent(view.get(), &page_down);
        paint(*view);
    }
}
BENCHMARK(BM_ScrollOneScreen)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_HitTest(benchmark::State& state) {
    auto view = make_view(document(state.range(0)));
    paint(*view);
    int y = 0;
    for (auto _ : state) {
        // 37 and 800 have no common factor, so the test visits every pixel row before one repeats.
        y = (y + 37) % 800;
        benchmark::DoNotOptimize(view->source_offset_at(QPoint(600, y)));
    }
}
BENCHMARK(BM_HitTest)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);

// A scroll request to a far place, carried out by the next layout (without painting).
void BM_ScrollRequest(benchmark::State& state) {
    auto view = make_view(document(state.range(0)));
    paint(*view);
    const std::uint64_t size = view->snapshot().shown_text().size();
    std::uint64_t at = 0;
    for (auto _ : state) {
        // Jumps about a seventh of the text each time. The extra offset keeps rounds from landing
        // on the same places: with 700,000 bytes, seven steps from 0 end at 86,415.
        at = (at + size / 7 + 12345) % size;
        view->scroll_to({at, at}, mdview::ScrollAnchor::Third);
        // Asking for the rectangle brings the layout into the timed part. The paint below is
        // untimed and finishes the frame before the next request.
        benchmark::DoNotOptimize(view->range_rect({at, at}));
        state.PauseTiming();
        paint(*view);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScrollRequest)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The same request including the paint that carries it out.
void BM_ScrollRequestAndPaint(benchmark::State& state) {
    auto view = make_view(document(state.range(0)));
    paint(*view);
    const std::uint64_t size = view->snapshot().shown_text().size();
    std::uint64_t at = 0;
    for (auto _ : state) {
        at = (at + size / 7 + 12345) % size;
        view->scroll_to({at, at}, mdview::ScrollAnchor::Third);
        paint(*view);
    }
}
BENCHMARK(BM_ScrollRequestAndPaint)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);

// From the file's bytes on disk to the first painted frame: read, build the model, lay out
// and paint.
void BM_FileToPaintedWindow(benchmark::State& state) {
    const std::string path = "/tmp/velloq-bench-view-" + std::to_string(state.range(0)) + ".md";
    {
        // The enclosing scope closes the stream, so the whole file is written out before the first
        // read.
        std::ofstream out(path, std::ios::binary);
        out << document(state.range(0));
    }
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses stop this from being parsed as a function declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Here the creation of the view is timed too, unlike in the first-paint benchmark; only
        // its destruction is left out.
        auto view = make_view(text);
        paint(*view);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_FileToPaintedWindow)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The platform must be set before the application object is built, since that is when Qt reads it.
// QApplication removes its own arguments first, then the benchmark library parses the rest. The
// application outlives the benchmarks, whose widgets need it.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::theme().install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
