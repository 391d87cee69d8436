// Parse, layout and SVG writing over a corpus of formulas of every kind.
//
// BM_Corpus reports the median, 90th percentile and slowest of the per-formula times
// (each the mean over all iterations) as counters, in microseconds.
#include <mathtex/mathtex.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& corpus() {
    static const std::vector<std::string> formulas = [] {
        std::vector<std::string> lines;
        std::ifstream in(MATHTEX_CORPUS);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                lines.push_back(line);
        return lines;
    }();
    return formulas;
}

// The static handle keeps the font alive for the references handed out, and the load happens once,
// on the first call.
const mathtex::FontContext& font() {
    static const mathtex::FontHandle handle = *mathtex::load_math_font();
    return *handle;
}

// Times each formula on its own and adds the time to that formula's slot, so a slow formula stays
// visible instead of vanishing in the total for the pass.
void BM_Corpus(benchmark::State& state) {
    const auto& formulas = corpus();
    const auto& f = font();
    // Warm the outline cache, as a running program has after its first formulas.
    for (const auto& tex : formulas)
        benchmark::DoNotOptimize(mathtex::render(tex, mathtex::Style::Display, f));
    std::vector<double> total_ns(formulas.size(), 0);
    std::size_t failures = 0, svg_bytes = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < formulas.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            auto svg = mathtex::render(formulas[i], mathtex::Style::Display, f);
            // Forces the result to exist before the second clock reading; the bookkeeping below
            // stays outside the measured interval.
            benchmark::DoNotOptimize(svg);
            const auto end = std::chrono::steady_clock::now();
            total_ns[i] += std::chrono::duration<double, std::nano>(end - start).count();
            // Counts over all iterations, not per pass: 3 failing formulas in 10 iterations are
            // reported as 30.
            failures += svg.ok() ? 0 : 1;
            svg_bytes += svg.ok() ? svg->svg.size() : 0;
        }
    }
    // Turns the sums into means in microseconds: 5,000,000 ns over 100 iterations gives 50.
    std::vector<double> per_formula_us;
    for (double ns : total_ns)
        per_formula_us.push_back(ns / static_cast<double>(state.iterations()) / 1000.0);
    // The picks below are positions in ascending order, so they need this sort. With 200 formulas
    // the median is element 100, the 90th percentile element 180 and the slowest element 199.
    std::sort(per_formula_us.begin(), per_formula_us.end());
    state.counters["formulas"] = static_cast<double>(formulas.size());
    state.counters["median_us"] = per_formula_us[per_formula_us.size() / 2];
    state.counters["p90_us"] = per_formula_us[per_formula_us.size() * 9 / 10];
    state.counters["max_us"] = per_formula_us.back();
    state.counters["failures"] = static_cast<double>(failures);
    // The formula cache keeps these bytes, so their size is its memory.
    state.counters["svg_bytes_mean"] =
        static_cast<double>(svg_bytes) /
        static_cast<double>(formulas.size() * static_cast<std::size_t>(state.iterations()));
}
BENCHMARK(BM_Corpus)->Unit(benchmark::kMillisecond);

// The three stages apart, over the whole corpus.
void BM_ParseOnly(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& tex : corpus())
            benchmark::DoNotOptimize(mathtex::parse(tex));
    // An item is one formula, so the reported rate is formulas per second.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus().size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMicrosecond);

// Parses before the timed loop so that only layout is measured. Formulas that fail to parse are
// left out, which is why the item count comes from the trees and not from the corpus.
void BM_LayoutOnly(benchmark::State& state) {
    std::vector<mathtex::Formula> trees;
    for (const auto& tex : corpus())
        if (auto tree = mathtex::parse(tex))
            trees.push_back(*tree);
    for (auto _ : state)
        for (const auto& tree : trees)
            benchmark::DoNotOptimize(mathtex::layout(tree, mathtex::Style::Display, font()));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(trees.size()));
}
BENCHMARK(BM_LayoutOnly)->Unit(benchmark::kMicrosecond);

// Needs both earlier stages to succeed: a formula that fails in parsing or in layout gives no box
// and is not counted as an item.
void BM_SvgOnly(benchmark::State& state) {
    std::vector<mathtex::Box> boxes;
    for (const auto& tex : corpus())
        if (auto tree = mathtex::parse(tex))
            if (auto box = mathtex::layout(*tree, mathtex::Style::Display, font()))
                boxes.push_back(*box);
    for (auto _ : state)
        for (const auto& box : boxes)
            benchmark::DoNotOptimize(mathtex::to_svg(box, font()));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(boxes.size()));
}
BENCHMARK(BM_SvgOnly)->Unit(benchmark::kMicrosecond);

// Calls the loader directly, because font() keeps its handle and would do the work only once.
void BM_LoadFont(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(mathtex::load_math_font());
}
BENCHMARK(BM_LoadFont)->Unit(benchmark::kMillisecond);

} // namespace
