// Builds the block model from arbitrary bytes and checks its invariants: consistent nesting
// and slices, ordered runs, exact runs equal to their source, and a mapping that stays inside
// both texts, on character boundaries, and round-trips exact text.

#include <mdview/model.h>

#include "model_invariants.h"
#include "utf8_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const mdview::Document document = mdview::build_document(text);
    if (const auto problem = mdview::find_invariant_violation(document)) {
        fail(problem->c_str());
    }
    // Source ranges picked from the input itself.
    const std::string_view shown = document.shown_text();
    for (std::size_t i = 0; i + 1 < size && i < 64; i += 2) {
        const std::uint64_t start = data[i] * size / 256;
        const std::uint64_t end = start + data[i + 1] % 32;
        const auto range = document.map_source_to_shown(start, end);
        if (!range) {
            continue;
        }
        if (start >= end || end > size || range->start >= range->end || range->end > shown.size()) {
            fail("a mapped range leaves the text");
        }
        if (!mdview::utf8::is_boundary(shown, range->start) ||
            !mdview::utf8::is_boundary(shown, range->end)) {
            fail("a mapped range cuts a character of the shown text");
        }
    }
    return 0;
}
