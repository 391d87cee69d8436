#pragma once
// Bounds that keep hostile or runaway input from exhausting the stack, memory or time.
#include <cstddef>

namespace mathtex::detail {

inline constexpr int kMaxNesting = 80;                    // groups, arguments, environments
inline constexpr int kMaxMacroExpansions = 1000;          // per formula
inline constexpr int kMaxMacroArguments = 9;              // #1 to #9, as in TeX
inline constexpr std::size_t kMaxPendingTokens = 50000;   // waiting to be read
inline constexpr std::size_t kMaxExpandedTokens = 100000; // produced by all expansions
inline constexpr std::size_t kMaxDrawnItems = 100000;     // glyphs and rules of one formula
inline constexpr std::size_t kMaxSvgBytes = 16u << 20;
inline constexpr float kMaxExtentEm = 2000.0f; // any box side or explicit space
inline constexpr std::size_t kMaxArrayCells = 10000;

} // namespace mathtex::detail
