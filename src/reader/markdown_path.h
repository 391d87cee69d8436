#pragma once

#include <filesystem>
#include <string>

namespace orvane::reader {

// True when the final component's extension is "md" or "markdown" in any ASCII case. A name
// whose only full stop is its first character (".md") has no extension. Touches no file.
bool has_markdown_extension(const std::filesystem::path& path);

// The path as UTF-8 for showing it; what is not valid Unicode becomes U+FFFD.
std::string path_display_text(const std::filesystem::path& path);

// The final component of the path as UTF-8 for showing it, like path_display_text.
std::string file_name_display_text(const std::filesystem::path& path);

// Whether the path names an existing regular file, following symbolic links; false on any error.
bool is_existing_regular_file(const std::filesystem::path& path);

} // namespace orvane::reader
