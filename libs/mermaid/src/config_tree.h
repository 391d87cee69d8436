#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mermaid {

// The part of Mermaid's configuration that a diagram can carry (front matter `config:` and
// init directives): a tree of maps with text leaves. Numbers and booleans stay text.
struct ConfigTree {
    std::string scalar;
    std::map<std::string, ConfigTree> children;

    const ConfigTree* find(std::string_view dotted_path) const;
    std::optional<std::string> text(std::string_view dotted_path) const;
    std::optional<double> number(std::string_view dotted_path) const;
    std::optional<bool> flag(std::string_view dotted_path) const;
    // Later values win, as when Mermaid merges several directives.
    void merge(const ConfigTree& other);
};

// Tolerant JSON (single quotes and bare keys allowed) as written in init directives. Returns
// nothing when the text is not a JSON object.
std::optional<ConfigTree> parse_json_config(std::string_view text);

// The small YAML subset of front matter: nested maps by indentation, scalars, quoted scalars.
ConfigTree parse_yaml_config(std::string_view text);

} // namespace mermaid
