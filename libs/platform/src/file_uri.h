#pragma once
// file:// URIs as the desktop portal hands them back.

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// The local path of a "file://" URI with an empty or "localhost" host, percent escapes
// decoded to the raw bytes of the name (which need not be UTF-8). Nothing for any other
// scheme or host, a relative or empty path, a malformed escape or an escaped NUL.
std::optional<std::filesystem::path> path_from_file_uri(std::string_view uri);

} // namespace platform
