/*
 * Checks a finished document in four stages and reports the first problem found: the encoding of
 * the shown text, the block tree, the inline runs, then the offset mapping. The order matters,
 * because the mapping stage subtracts and indexes with run ranges that the run stage has already
 * proved to be ordered and inside both texts. Nothing is changed, and an empty result means that
 * all stages passed.
 */
#include "model_invariants.h"

#include "utf8_text.h"

namespace mdview {
namespace {

std::string at(std::string_view what, std::uint64_t index) {
    return std::string(what) + " " + std::to_string(index);
}

std::optional<std::string> check_blocks(const Document& doc) {
    const auto blocks = doc.blocks();
    const std::uint64_t shown_size = doc.shown_text().size();
    const std::uint64_t source_size = doc.source().size();
    std::uint64_t previous_leaf_end = 0;
    for (std::uint32_t i = 0; i < blocks.size(); ++i) {
        const Block& block = blocks[i];
        // Blocks are stored in pre-order and subtree_end is the index just past the last
        // descendant, so a childless block at index 4 has 5.
        if (block.subtree_end <= i || block.subtree_end > blocks.size()) {
            return at("subtree end out of order at block", i);
        }
        if (block.parent != kNone) {
            // The parent >= i test must come first: it keeps the lookups after it on a block that
            // this loop has already passed. The child's subtree must end within its parent's, and
            // the depth must be exactly one more.
            if (block.parent >= i || blocks[block.parent].subtree_end < block.subtree_end ||
                !is_container(blocks[block.parent].kind) ||
                blocks[block.parent].depth + 1 != block.depth) {
                return at("bad parent of block", i);
            }
        } else if (block.depth != 0) {
            return at("top-level block with depth at", i);
        }
        if (block.shown.start > block.shown.end || block.shown.end > shown_size) {
            return at("shown slice out of the text at block", i);
        }
        if (block.source.start > block.source.end || block.source.end > source_size) {
            return at("source range out of the text at block", i);
        }
        if (!is_container(block.kind)) {
            // Leaf slices must ascend in block order. Touching slices such as 0..5 and 5..9 pass,
            // and so do gaps.
            if (block.shown.start < previous_leaf_end) {
                return at("leaf slices overlap at block", i);
            }
            previous_leaf_end = block.shown.end;
            const auto runs = doc.runs(block);
            // Comparing only the first and last run is enough once check_runs has shown that the
            // runs are in order.
            if (!runs.empty() && (runs.front().shown_start < block.shown.start ||
                                  runs.back().shown_end > block.shown.end)) {
                return at("runs outside the slice of block", i);
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> check_runs(const Document& doc) {
    const auto runs = doc.runs();
    const std::string_view shown = doc.shown_text();
    const std::string_view source = doc.source();
    for (std::uint64_t i = 0; i < runs.size(); ++i) {
        const InlineRun& run = runs[i];
        // These range tests guard the substr calls below, which throw on a start past the end and
        // need lengths that do not wrap.
        if (run.shown_start > run.shown_end || run.shown_end > shown.size() ||
            run.source_start > run.source_end || run.source_end > source.size()) {
            return at("range out of the text at run", i);
        }
        if (i > 0) {
            const InlineRun& previous = runs[i - 1];
            // Both sequences may touch or leave gaps, but neither may overlap or go back.
            if (run.shown_start < previous.shown_end) {
                return at("shown ranges overlap at run", i);
            }
            if (run.source_start < previous.source_end) {
                return at("source ranges overlap or go back at run", i);
            }
        }
        // An exact run has the same bytes, and so the same length, in both texts: shown 4..9 can
        // pair with source 6..11, but not with 6..12.
        if (run.exact && shown.substr(run.shown_start, run.shown_end - run.shown_start) !=
                             source.substr(run.source_start, run.source_end - run.source_start)) {
            return at("exact run differs from its source at run", i);
        }
        if (run.link != kNone && run.link >= doc.links().size()) {
            return at("link index out of range at run", i);
        }
    }
    return std::nullopt;
}

std::optional<std::string> check_mapping(const Document& doc) {
    const std::string_view shown = doc.shown_text();
    const std::string_view source = doc.source();
    std::uint64_t previous_source = 0;
    // Every shown offset maps into the source, never backwards.
    for (std::uint64_t offset = 0; offset <= shown.size(); ++offset) {
        const std::uint64_t mapped = doc.shown_to_source(offset);
        if (mapped > source.size()) {
            return at("shown offset maps past the source:", offset);
        }
        if (mapped < previous_source) {
            return at("shown_to_source goes back at shown offset", offset);
        }
        previous_source = mapped;
    }
    for (std::uint64_t i = 0; i < doc.runs().size(); ++i) {
        const InlineRun& run = doc.runs()[i];
        // A run that is empty on either side has no text to compare in both directions.
        if (run.shown_start == run.shown_end || run.source_start == run.source_end) {
            continue;
        }
        const auto mapped = doc.map_source_to_shown(run.source_start, run.source_end);
        if (!utf8::is_boundary(source, run.source_start) ||
            !utf8::is_boundary(source, run.source_end)) {
            continue; // the source of a replaced invalid byte
        }
        // For a run that is not exact, the mapped range may be wider than the run but must cover
        // it. Exact runs have to match it precisely below.
        if (!mapped || mapped->start > run.shown_start || mapped->end < run.shown_end) {
            return at("a run's source does not map onto its text at run", i);
        }
        if (run.exact) {
            if (*mapped != run.shown()) {
                return at("an exact run's source maps elsewhere at run", i);
            }
            // With an exact run shown at 10 and its source at 14, shown offset 12 must map to 16.
            for (std::uint64_t k = 0; k < run.shown_end - run.shown_start; ++k) {
                if (doc.shown_to_source(run.shown_start + k) != run.source_start + k) {
                    return at("an exact run does not map back byte for byte at run", i);
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> find_invariant_violation(const Document& doc) {
    // Only the shown text has to be valid UTF-8. The source may contain invalid bytes, which
    // check_mapping allows for.
    if (!utf8::is_valid(doc.shown_text())) {
        return "the shown text is not valid UTF-8";
    }
    if (auto problem = check_blocks(doc)) {
        return problem;
    }
    if (auto problem = check_runs(doc)) {
        return problem;
    }
    return check_mapping(doc);
}

} // namespace mdview
