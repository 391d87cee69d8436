#include "zenuml_model.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = "zenuml\n";
    text.append(reinterpret_cast<const char*>(data), size);
    (void)mermaid::parse_zenuml(text, 0);
    return 0;
}
