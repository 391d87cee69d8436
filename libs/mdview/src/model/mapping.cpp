#include "mdview/model.h"

#include "utf8_text.h"

#include <algorithm>

namespace mdview {

// Runs are in shown order and their source ranges never overlap or go back, so both
// directions are binary searches over the one run array.

std::optional<ShownRange> Document::map_source_to_shown(std::uint64_t start,
                                                        std::uint64_t end) const {
    const std::string_view text = source();
    if (start >= end || end > text.size() || !utf8::is_boundary(text, start) ||
        !utf8::is_boundary(text, end)) {
        return std::nullopt;
    }
    // The first run that ends after start, and the first run that starts at or after end.
    const auto first = std::partition_point(
        runs_.begin(), runs_.end(), [&](const InlineRun& run) { return run.source_end <= start; });
    const auto last = std::partition_point(
        first, runs_.end(), [&](const InlineRun& run) { return run.source_start < end; });
    // Skip runs that show nothing (an image without alt text shows only a picture).
    auto begin_run = first;
    while (begin_run != last && begin_run->shown_start == begin_run->shown_end) {
        ++begin_run;
    }
    auto end_run = last;
    while (end_run != begin_run &&
           std::prev(end_run)->shown_start == std::prev(end_run)->shown_end) {
        --end_run;
    }
    if (begin_run == end_run) {
        return std::nullopt;
    }
    const InlineRun& head = *begin_run;
    const InlineRun& tail = *std::prev(end_run);
    std::uint64_t shown_start = head.shown_start;
    if (head.exact && start > head.source_start) {
        shown_start += start - head.source_start;
    }
    std::uint64_t shown_end = tail.shown_end;
    if (tail.exact && end < tail.source_end) {
        shown_end -= tail.source_end - end;
    }
    if (shown_start >= shown_end) {
        return std::nullopt;
    }
    return ShownRange{shown_start, shown_end};
}

std::uint64_t Document::shown_to_source(std::uint64_t shown_offset) const {
    // The first run that ends after the offset: it holds the offset unless the offset lies in
    // a gap (a separator between blocks or cells) or past the last run.
    const auto run = std::partition_point(runs_.begin(), runs_.end(), [&](const InlineRun& r) {
        return r.shown_end <= shown_offset;
    });
    if (run != runs_.end() && run->shown_start <= shown_offset) {
        return run->exact ? run->source_start + (shown_offset - run->shown_start)
                          : run->source_start;
    }
    if (run != runs_.begin() && std::prev(run)->shown_end == shown_offset) {
        return std::prev(run)->source_end; // right behind a run's text
    }
    if (run != runs_.end()) {
        return run->source_start;
    }
    return runs_.empty() ? 0 : source().size();
}

std::uint32_t Document::block_at_shown(std::uint64_t shown_offset) const {
    if (leaves_.empty()) {
        return kNone;
    }
    const auto after = std::partition_point(leaves_.begin(), leaves_.end(), [&](std::uint32_t i) {
        return blocks_[i].shown.start <= shown_offset;
    });
    return after == leaves_.begin() ? leaves_.front() : *std::prev(after);
}

} // namespace mdview
