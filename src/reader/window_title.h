#pragma once

#include <string>
#include <string_view>

namespace orvane::reader {

// "*" while there are unsaved changes, the document's title, " — " and the product name.
std::string window_title(bool dirty, std::string_view title);

} // namespace orvane::reader
