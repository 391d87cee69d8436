#pragma once

// Writes a Document as HTML: what the view shows, in the markup a browser would use for it.
// Used by tools/md2html and the conformance test, and for copying a document as HTML.

#include "mdview/model.h"

#include <string>

namespace mdview {

struct HtmlOptions {
    // Write raw HTML blocks and inline HTML through unescaped. By default they are written as
    // escaped text, the way the view shows them.
    bool raw_html = false;
};

std::string to_html(const Document& document, const HtmlOptions& options = {});

} // namespace mdview
