#pragma once

#include "diagnostics.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mermaid {

struct SankeyLink {
    std::size_t source = 0, target = 0; // indices into SankeyDiagram::nodes
    double value = 0;
};

struct SankeyDiagram {
    std::vector<std::string> nodes; // in order of first appearance
    std::vector<SankeyLink> links;
};

inline constexpr std::size_t kMaxSankeyLinks = 10000;

// Parses the CSV lines after "sankey-beta"/"sankey": source,target,value with RFC 4180 quoting
// ("a, b" and "" for a quote inside quotes). Blank lines are skipped.
std::variant<SankeyDiagram, ParseError> parse_sankey(std::string_view body, std::size_t offset);

} // namespace mermaid
