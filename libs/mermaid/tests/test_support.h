#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mermaid::testing {

inline std::filesystem::path data_dir() {
    return MERMAID_TEST_DATA;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The corpus of diagrams under tests/data, in name order.
inline std::vector<std::filesystem::path> corpus(const std::string& prefix) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir()))
        if (entry.path().extension() == ".mmd" &&
            entry.path().filename().string().starts_with(prefix))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Compares a layout dump with the checked-in .layout file next to `source`, or rewrites that
// file when MERMAID_REBASELINE=1 (see ./rebaseline). Returns the difference as a message, or
// nothing when they match or the file was rewritten.
inline std::string compare_layout_dump(const std::filesystem::path& source,
                                       const std::string& actual) {
    std::filesystem::path expected_path = source;
    expected_path.replace_extension(".layout");
    if (const char* rebaseline = std::getenv("MERMAID_REBASELINE");
        rebaseline && *rebaseline == '1') {
        std::ofstream(expected_path, std::ios::binary) << actual;
        return {};
    }
    if (!std::filesystem::exists(expected_path))
        return expected_path.string() + " is missing; run libs/mermaid/tests/rebaseline";
    std::string expected = read_file(expected_path);
    if (expected == actual)
        return {};
    return "layout of " + source.string() + " changed:\n--- expected\n" + expected +
           "--- actual\n" + actual;
}

} // namespace mermaid::testing
