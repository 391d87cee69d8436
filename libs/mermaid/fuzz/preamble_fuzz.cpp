/*
 * Feeds the same unprefixed bytes to the preamble reader, with a theme lookup on its config, and
 * to the JSON and YAML config parsers.
 */
#include "config_tree.h"
#include "source_preamble.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    mermaid::Preamble preamble = mermaid::read_preamble(text);
    (void)preamble.config.text("theme");
    (void)mermaid::parse_json_config(text);
    (void)mermaid::parse_yaml_config(text);
    return 0;
}
