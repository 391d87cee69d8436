/*
 * Answers each position query with a constant, whatever the arguments: no range, offset zero, or
 * kNone.
 */
#include "mdview/model.h"

namespace mdview {

std::optional<ShownRange> Document::map_source_to_shown(std::uint64_t, std::uint64_t) const {
    return std::nullopt;
}

std::uint64_t Document::shown_to_source(std::uint64_t) const {
    return 0;
}

std::uint32_t Document::block_at_shown(std::uint64_t) const {
    return kNone;
}

} // namespace mdview
