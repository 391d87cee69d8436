#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

namespace orvane::reader {

// The largest file Velloq opens: 32 MiB.
constexpr std::uint64_t kMaxDocumentBytes = 33'554'432;

// The system's message for an error code, trailing white space removed, then " (os error N)".
std::string os_error_text(std::error_code error);

struct FileTooLarge {
    std::uint64_t size = 0;
};

// The whole file's bytes, or why they could not be had: the file's metadata (following links)
// or its read failed, or it is larger than kMaxDocumentBytes.
using ReadResult = std::variant<std::string, std::error_code, FileTooLarge>;

ReadResult read_document_file(const std::filesystem::path& path);

// Replaces the file's content with `bytes` so that a failure at any point leaves the old content
// whole: the bytes go to a new file in the same folder, which is flushed to disk and then renamed
// over the original. A symbolic link is written through to its target, and the original's
// permissions are kept. Returns the first error, or no error on success.
std::error_code write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

} // namespace orvane::reader
