// Throughput of the document model on a generated 32 MiB document (the largest file the reader
// opens), valid and with ill-formed UTF-8.

#include "generated_document.h"

#include "document/document.h"

#include <benchmark/benchmark.h>

namespace {

using namespace orvane::document;

constexpr std::size_t kDocumentSize = 32u << 20;

const std::string& valid_bytes() {
    static const std::string bytes = orvane::bench::generated_markdown(kDocumentSize);
    return bytes;
}

const std::string& invalid_bytes() {
    static const std::string bytes = orvane::bench::generated_invalid_markdown(kDocumentSize);
    return bytes;
}

// A quarter of the size: below the allocator's threshold for fresh mappings once one has been
// freed, so the output buffer is recycled and the figure shows the decoder without page faults.
const std::string& small_valid_bytes() {
    static const std::string bytes = orvane::bench::generated_markdown(kDocumentSize / 4);
    return bytes;
}

const std::string& crlf_text() {
    static const std::string text = encode_text(valid_bytes(), false, true);
    return text;
}

void set_throughput(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The floor for anything that returns a fresh copy of the document: allocation, page faults and
// the copy itself.
void BM_copy_reference(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        std::string copy(bytes);
        benchmark::DoNotOptimize(copy.data());
    }
    set_throughput(state, bytes.size());
}

void BM_decode_text(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        DecodedText decoded = decode_text(bytes);
        benchmark::DoNotOptimize(decoded.text.data());
    }
    set_throughput(state, bytes.size());
}

void BM_encode_text_lf(benchmark::State& state) {
    const std::string& text = valid_bytes();
    for (auto _ : state) {
        std::string bytes = encode_text(text, true, false);
        benchmark::DoNotOptimize(bytes.data());
    }
    set_throughput(state, text.size());
}

void BM_encode_text_crlf(benchmark::State& state) {
    const std::string& text = valid_bytes();
    for (auto _ : state) {
        std::string bytes = encode_text(text, true, true);
        benchmark::DoNotOptimize(bytes.data());
    }
    set_throughput(state, text.size());
}

void BM_scan_headings(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        std::vector<Heading> headings = scan_headings(text);
        benchmark::DoNotOptimize(headings.data());
    }
    set_throughput(state, text.size());
}

void BM_document_stats(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        DocStats stats = document_stats(text);
        benchmark::DoNotOptimize(stats);
    }
    set_throughput(state, text.size());
}

const std::string& decoded_invalid() {
    static const std::string text = decode_text(invalid_bytes()).text;
    return text;
}

BENCHMARK_CAPTURE(BM_copy_reference, valid, valid_bytes())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_copy_reference, valid_8MiB, small_valid_bytes())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_decode_text, valid, valid_bytes())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_decode_text, invalid, invalid_bytes())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_decode_text, valid_8MiB, small_valid_bytes())->Unit(benchmark::kMillisecond);
// Inputs shaped to defeat the line scanner: one huge line, a line per byte, every line a fence,
// every line an underline of the one before, backtick runs with a backtick at their end.
const std::string& pathological(int kind) {
    static const std::string inputs[] = {
        std::string(kDocumentSize, '#'),
        std::string(kDocumentSize, '\n'),
        [] {
            std::string s;
            while (s.size() < kDocumentSize) {
                s += "```\n~~~~\n";
            }
            return s;
        }(),
        [] {
            std::string s;
            while (s.size() < kDocumentSize) {
                s += "a\n===\n---\n";
            }
            return s;
        }(),
        [] {
            std::string s(kDocumentSize, '`');
            s.back() = '\n';
            return s;
        }(),
    };
    return inputs[kind];
}

BENCHMARK(BM_encode_text_lf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_encode_text_crlf)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_scan_headings, valid, valid_bytes())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_scan_headings, crlf, crlf_text())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_scan_headings, invalid_decoded, decoded_invalid())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_document_stats, valid, valid_bytes())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_document_stats, crlf, crlf_text())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_document_stats, invalid_decoded, decoded_invalid())
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_scan_headings, hashes_one_line, pathological(0))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_scan_headings, empty_lines, pathological(1))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_scan_headings, fence_lines, pathological(2))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_scan_headings, underlines, pathological(3))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_scan_headings, backticks_one_line, pathological(4))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_document_stats, empty_lines, pathological(1))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_document_stats, underlines, pathological(3))->Unit(benchmark::kMillisecond);

} // namespace
