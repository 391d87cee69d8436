/*
 * Builds the window caption; an empty title leaves just the mark and suffix.
 */
#include "reader/window_title.h"

namespace orvane::reader {

std::string window_title(bool dirty, std::string_view title) {
    std::string result = dirty ? "*" : "";
    result += title;
    result += " \u2014 Velloq";
    return result;
}

} // namespace orvane::reader
