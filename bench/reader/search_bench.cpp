// What typing one character into the search bar costs on a 32 MiB document: the scan for the
// query over the shown text, handing every match to the view, and the frame that paints them.
// Run on the offscreen platform: QT_QPA_PLATFORM=offscreen build/bench/reader/reader_search_bench

#include "../document/generated_document.h"

#include "reader/find_matches.h"

#include <mdview/markdown_view.h>
#include <ui/theme.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

namespace {

constexpr std::size_t kDocumentBytes = 32u << 20;

// The one document view that both benchmarks work on. The constructor paints it once through
// grab(), so the work of a first paint is not charged to a timed iteration.
struct BigView {
    BigView() {
        view = std::make_unique<mdview::MarkdownView>(
            orvane::bench::generated_markdown(kDocumentBytes));
        view->resize(860, 760);
        view->grab();
    }
    std::unique_ptr<mdview::MarkdownView> view;
};

// Built on first use, inside a running benchmark and therefore after main has made the
// QApplication that a widget needs. A namespace-scope object would be constructed too early.
BigView& big_view() {
    static BigView instance;
    return instance;
}

void find_matches_over_shown_text(benchmark::State& state, const char* query) {
    auto snapshot = big_view().view->snapshot();
    std::size_t found = 0;
    for (auto _ : state) {
        auto matches = orvane::reader::find_matches(snapshot.shown_text(), query);
        found = matches.size();
        benchmark::DoNotOptimize(matches.data());
    }
    state.counters["matches"] = double(found);
    // Iterations times text size lets the library report the scan as bytes per second.
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(snapshot.shown_text().size()));
}

// One keystroke: search, highlight every match, paint the next frame.
void keystroke_to_painted_frame(benchmark::State& state, const char* query) {
    mdview::MarkdownView& view = *big_view().view;
    // Taken once, outside the timed loop, so an iteration pays for the search but not for the
    // snapshot.
    auto snapshot = view.snapshot();
    QColor current = ui::theme().color(ui::ColorName::WarningBackground);
    QColor other = ui::with_opacity(current, 0.3f);
    std::size_t found = 0;
    for (auto _ : state) {
        auto matches = orvane::reader::find_matches(snapshot.shown_text(), query);
        // Built anew in each iteration because the vector is moved into the view below.
        std::vector<mdview::Highlight> highlights;
        highlights.reserve(matches.size());
        // The first match gets the full colour and the others the same colour at 30 % opacity.
        for (std::size_t i = 0; i < matches.size(); ++i)
            highlights.push_back({{matches[i].first, matches[i].second}, i == 0 ? current : other});
        view.set_highlights(std::move(highlights));
        // A query without matches has no matches[0] to scroll to.
        if (!matches.empty())
            view.scroll_to({matches[0].first, matches[0].second}, mdview::ScrollAnchor::Third);
        // grab() paints synchronously into a pixmap, so the cost of the frame falls inside the
        // iteration without an event loop.
        QPixmap frame = view.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        found = matches.size();
    }
    state.counters["matches"] = double(found);
}

// Registration runs before main but stores only the function and the query, so no widget is
// created yet.
BENCHMARK_CAPTURE(find_matches_over_shown_text, rare_word, "Velloq")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(find_matches_over_shown_text, common_letter, "e")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keystroke_to_painted_frame, rare_word, "Velloq")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keystroke_to_painted_frame, common_word, "the")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keystroke_to_painted_frame, common_letter, "e")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
