// Building the block model against md4c's own parse of the same text, the model's memory,
// and the cost of the mapping queries.
//
// The model must build in at most 1.5 times md4c's parse (both run here, back to back) and
// take at most 6 times the source size in memory (BM_ModelMemory's counters).

#include "generated_markdown.h"

#include <mdview/model.h>

#include <benchmark/benchmark.h>
#include <md4c.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <unistd.h>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

const std::string& corpus(std::size_t mebibytes) {
    static const std::string small = mdview::bench::generated_markdown(kMiB);
    static const std::string large = mdview::bench::generated_markdown(32 * kMiB);
    return mebibytes == 1 ? small : large;
}

int ignore_block(MD_BLOCKTYPE, void*, void*) {
    return 0;
}
int ignore_span(MD_SPANTYPE, void*, void*) {
    return 0;
}
int ignore_text(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*) {
    return 0;
}

void BM_Md4cParse(benchmark::State& state) {
    const std::string& text = corpus(static_cast<std::size_t>(state.range(0)));
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB | MD_FLAG_LATEXMATHSPANS;
    parser.enter_block = ignore_block;
    parser.leave_block = ignore_block;
    parser.enter_span = ignore_span;
    parser.leave_span = ignore_span;
    parser.text = ignore_text;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, nullptr));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_BuildDocument(benchmark::State& state) {
    const std::string& text = corpus(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        mdview::Document document = mdview::build_document(text);
        benchmark::DoNotOptimize(document.blocks().data());
        state.PauseTiming(); // the destruction is not part of the build
        document = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    const mdview::Document document = mdview::build_document(text);
    state.counters["blocks"] = static_cast<double>(document.blocks().size());
    state.counters["runs"] = static_cast<double>(document.runs().size());
}

// The same from a shared text, which the document keeps without copying it.
void BM_BuildDocumentShared(benchmark::State& state) {
    const auto text =
        std::make_shared<const std::string>(corpus(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        mdview::Document document = mdview::build_document(text);
        benchmark::DoNotOptimize(document.blocks().data());
        state.PauseTiming();
        document = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
}

// md4c's parse and the model build of the same text, alternated within each iteration so
// that both see the same machine load; the counters give each one's fastest time and their
// ratio, which is what the 1.5 bound is checked against on a shared, busy machine.
void BM_BuildToParseRatio(benchmark::State& state) {
    const std::string& text = corpus(static_cast<std::size_t>(state.range(0)));
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB | MD_FLAG_LATEXMATHSPANS;
    parser.enter_block = ignore_block;
    parser.leave_block = ignore_block;
    parser.enter_span = ignore_span;
    parser.leave_span = ignore_span;
    parser.text = ignore_text;
    using Clock = std::chrono::steady_clock;
    double best_parse = std::numeric_limits<double>::infinity();
    double best_build = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        const Clock::time_point parse_start = Clock::now();
        benchmark::DoNotOptimize(
            md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, nullptr));
        const Clock::time_point build_start = Clock::now();
        mdview::Document document = mdview::build_document(text);
        benchmark::DoNotOptimize(document.blocks().data());
        const Clock::time_point build_end = Clock::now();
        const double parse = std::chrono::duration<double>(build_start - parse_start).count();
        const double build = std::chrono::duration<double>(build_end - build_start).count();
        best_parse = std::min(best_parse, parse);
        best_build = std::min(best_build, build);
        state.SetIterationTime(parse + build);
        state.PauseTiming();
        document = {};
        state.ResumeTiming();
    }
    state.counters["parse_ms"] = best_parse * 1e3;
    state.counters["build_ms"] = best_build * 1e3;
    state.counters["ratio"] = best_build / best_parse;
}

// Resident memory of the process, from /proc/self/statm.
std::int64_t resident_bytes() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    long pages = 0;
    long resident = 0;
    if (file != nullptr) {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(file);
    }
    return static_cast<std::int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

// The bytes a model's arrays and texts hold (the shared source not counted).
double used_bytes(const mdview::Document& document) {
    double bytes = static_cast<double>(document.shown_text().capacity());
    bytes += static_cast<double>(document.blocks().size_bytes() + document.runs().size_bytes() +
                                 document.spans().size_bytes() + document.tables().size_bytes());
    for (const mdview::Link& link : document.links()) {
        bytes += sizeof(link) + static_cast<double>(link.target.capacity() + link.title.capacity());
    }
    for (const mdview::Block& block : document.blocks()) {
        bytes += static_cast<double>(document.table_cells(block).size_bytes());
        bytes += sizeof(std::uint32_t); // its entry in the leaf index, at most
    }
    return bytes;
}

// What a built model holds: the bytes its arrays use, and the resident memory it adds
// (reserved pages that were never written are not resident; the source text is included).
void BM_ModelMemory(benchmark::State& state) {
    const std::string& text = corpus(static_cast<std::size_t>(state.range(0)));
    double used = 0;
    double resident = 0;
    for (auto _ : state) {
        const std::int64_t resident_before = resident_bytes();
        const mdview::Document document = mdview::build_document(text);
        resident = static_cast<double>(resident_bytes() - resident_before);
        used = used_bytes(document) + static_cast<double>(text.size());
        benchmark::DoNotOptimize(document.blocks().data());
    }
    const auto size = static_cast<double>(text.size());
    state.counters["used_per_source_byte"] = used / size;
    state.counters["resident_per_source_byte"] = resident / size;
}

void BM_MapSourceToShown(benchmark::State& state) {
    const std::string& text = corpus(32);
    const mdview::Document document = mdview::build_document(text);
    std::uint64_t offset = 0;
    for (auto _ : state) {
        offset = (offset + 7919 * 64) % (text.size() - 64);
        benchmark::DoNotOptimize(document.map_source_to_shown(offset, offset + 64));
    }
}

void BM_ShownToSource(benchmark::State& state) {
    const std::string& text = corpus(32);
    const mdview::Document document = mdview::build_document(text);
    const std::uint64_t size = document.shown_text().size();
    std::uint64_t offset = 0;
    for (auto _ : state) {
        offset = (offset + 7919 * 64) % size;
        benchmark::DoNotOptimize(document.shown_to_source(offset));
    }
}

BENCHMARK(BM_Md4cParse)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildDocument)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildDocumentShared)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildToParseRatio)
    ->Arg(1)
    ->Arg(32)
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelMemory)->Arg(1)->Arg(32)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapSourceToShown);
BENCHMARK(BM_ShownToSource);

} // namespace

BENCHMARK_MAIN();
