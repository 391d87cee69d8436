#include "block_model.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = "block-beta\n";
    text.append(reinterpret_cast<const char*>(data), size);
    (void)mermaid::parse_block_diagram(text, 0);
    return 0;
}
