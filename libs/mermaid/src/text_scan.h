#pragma once

// Scanning pieces the diagram parsers share.

#include "flowchart_model.h"

#include <cctype>
#include <optional>
#include <string_view>

namespace mermaid {

// Without the white space at both ends.
inline std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Up to the first white space.
inline std::string_view first_word(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && !std::isspace(static_cast<unsigned char>(s[n])))
        ++n;
    return s.substr(0, n);
}

// The word of a `direction` statement.
inline std::optional<FlowDirection> direction_word(std::string_view word) {
    if (word == "TB" || word == "TD")
        return FlowDirection::TopDown;
    if (word == "BT")
        return FlowDirection::BottomUp;
    if (word == "LR")
        return FlowDirection::LeftRight;
    if (word == "RL")
        return FlowDirection::RightLeft;
    return std::nullopt;
}

} // namespace mermaid
