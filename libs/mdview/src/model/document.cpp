/*
 * Resolves blocks and ranges into views over the document's flat arrays, so results are valid only
 * while that storage stays unchanged. A block's extra field is an index whose target depends on
 * the block's kind, so block lookups check kind before bounds and return an empty span or null on
 * a mismatch.
 */
#include "mdview/model.h"

#include <algorithm>

namespace mdview {

std::span<const TableCell> Document::table_cells(const Block& table) const {
    if (table.kind != BlockKind::Table || table.extra >= tables_.size()) {
        return {};
    }
    const Table& info = tables_[table.extra];
    // Widening rows first keeps the product in size_t.
    return std::span(cells_).subspan(info.first_cell, std::size_t{info.rows} * info.columns);
}

std::span<const Alignment> Document::table_alignments(const Block& table) const {
    if (table.kind != BlockKind::Table || table.extra >= tables_.size()) {
        return {};
    }
    const Table& info = tables_[table.extra];
    return std::span(alignments_).subspan(info.first_alignment, info.columns);
}

const CodeInfo* Document::code_info(const Block& block) const {
    if (block.kind != BlockKind::CodeBlock || block.extra >= code_infos_.size()) {
        return nullptr;
    }
    return &code_infos_[block.extra];
}

std::span<const InlineSpan> Document::spans(std::uint32_t first_run,
                                            std::uint32_t run_count) const {
    const std::uint32_t end = first_run + run_count;
    // Both searches need spans_ sorted by first_run. Runs 4 with count 3 select spans starting at
    // 4 to 6; one starting at 3 is excluded.
    const auto begin = std::partition_point(
        spans_.begin(), spans_.end(), [&](const InlineSpan& s) { return s.first_run < first_run; });
    const auto stop = std::partition_point(begin, spans_.end(),
                                           [&](const InlineSpan& s) { return s.first_run < end; });
    return {begin, stop};
}

std::string_view Document::shown(ShownRange range) const {
    const std::uint64_t size = shown_text_.size();
    // Clamping start first keeps the bounds of the next clamp ordered, so a reversed range comes
    // out empty.
    const std::uint64_t start = std::min(range.start, size);
    const std::uint64_t end = std::clamp(range.end, start, size);
    return std::string_view(shown_text_).substr(start, end - start);
}

} // namespace mdview
