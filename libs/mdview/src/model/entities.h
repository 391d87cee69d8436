#pragma once

// Decoding of HTML character references ("&amp;", "&#233;", "&#x1F600;").

#include <string>
#include <string_view>

namespace mdview {

// Appends the text that the reference (with its "&" and ";") stands for and returns true;
// returns false and appends nothing when it is no known reference. Numeric references to 0,
// surrogates or values past U+10FFFF give U+FFFD.
bool append_decoded_entity(std::string& out, std::string_view reference);

} // namespace mdview
