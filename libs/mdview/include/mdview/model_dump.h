#pragma once

// A text dump of a Document's blocks and runs, one block per line, for tests and debugging:
//
//   Heading level=2 src=0..8 "Title"
//     "Ti"  "tle"{em}
//
// Containers indent their children by two spaces. Runs follow on an indented line when the
// block has any: each run's shown text quoted, its formats in braces.

#include "mdview/model.h"

#include <string>

namespace mdview {

std::string dump_document(const Document& document);

} // namespace mdview
