// Render time per diagram of the test corpus and its subfolders (every diagram type, from a few
// to a few hundred elements) and of a 2,000-node, 4,000-edge flowchart.
//   mermaid_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <mermaid/mermaid.h>

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Binary mode hands the renderer the bytes exactly as stored. A file that cannot be opened gives
// an empty string, not an error.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void render_text(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        mermaid::Result result = mermaid::render(text);
        if (!result.ok()) {
            // SkipWithError only marks the run as failed, so the loop has to be left by hand.
            state.SkipWithError(result.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(result.svg().data());
    }
}

// The standard fixes the sequence of mt19937, so the constant seed repeats the same draws on every
// run.
std::string large_flowchart() {
    std::mt19937 random(42);
    std::string text = "flowchart TD\n";
    auto link = [&](unsigned from, unsigned to) {
        text += 'n';
        text += std::to_string(from);
        text += " --> n";
        text += std::to_string(to);
        text += '\n';
    };
    // Each node after n0 gets one edge from an earlier node: 1,999 edges that leave no node
    // unconnected. For i = 1 the remainder is 0, which gives "n0 --> n1".
    for (unsigned i = 1; i < 2000; ++i)
        link(random() % i, i);
    // These 2,001 edges bring the total to 4,000. They may repeat, point backwards or join a node
    // to itself.
    for (unsigned i = 0; i < 2001; ++i)
        link(random() % 2000, random() % 2000);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QGuiApplication, which picks its platform on construction. A value set by
    // the user wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(MERMAID_CORPUS))
        if (entry.path().extension() == ".mmd")
            files.push_back(entry.path());
    // Directory iteration has no defined order; sorting keeps reports comparable.
    std::sort(files.begin(), files.end());
    // Files are read here, at registration, so disk access stays out of the timings.
    for (const auto& path : files)
        benchmark::RegisterBenchmark(std::string("render/").append(path.stem().string()).c_str(),
                                     render_text, read_file(path))
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("render/flowchart-2000-nodes-4000-edges", render_text,
                                 large_flowchart())
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
