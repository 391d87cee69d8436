#pragma once

// White-space trimming with the Unicode White_Space property. Internal to the document model.

#include <string_view>

namespace orvane::document {

std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

inline std::string_view trim(std::string_view text) {
    return trim_start(trim_end(text));
}

} // namespace orvane::document
