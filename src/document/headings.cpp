/*
 * Collects headings by running the shared line walk with rules whose sink appends to a vector.
 */
#include "document/document.h"

#include "document/heading_rules.h"

namespace orvane::document {

std::vector<Heading> scan_headings(std::string_view text) {
    std::vector<Heading> headings;
    auto append = [&headings](const DocLine& line, std::string_view heading_text,
                              std::uint8_t level) {
        // The text is copied, so the result does not depend on `text` staying alive. The range
        // spans the whole line, indentation and "#" marks included.
        headings.push_back(
            Heading{std::string(heading_text), line.start, line.start + line.text.size(), level});
    };
    HeadingRules rules(append);
    walk_lines(text, rules);
    return headings;
}

} // namespace orvane::document
