/*
 * Creates a Document from Markdown text by storing at most its first kMaxSourceBytes bytes as the
 * source; longer input is cut there.
 */
#include "mdview/model.h"

namespace mdview {

class DocumentBuilder {
public:
    static Document build(std::string_view markdown) {
        Document document;
        document.source_.assign(markdown.substr(0, kMaxSourceBytes));
        return document;
    }
};

Document build_document(std::string_view markdown) {
    return DocumentBuilder::build(markdown);
}

std::optional<std::uint32_t> front_matter_end_line(std::string_view) {
    return std::nullopt;
}

} // namespace mdview
