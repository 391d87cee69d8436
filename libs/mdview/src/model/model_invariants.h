#pragma once

// Consistency checks of a built Document, shared by the tests and the fuzzer: the structure
// (nesting, slices, run order) and the mapping between source and shown offsets.

#include "mdview/model.h"

#include <optional>
#include <string>

namespace mdview {

// The first broken invariant, described, or nothing when the document is consistent.
std::optional<std::string> find_invariant_violation(const Document& document);

} // namespace mdview
