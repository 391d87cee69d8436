/*
 * Turns filesystem paths into UTF-8 text and answers two questions about them: does the extension
 * mark Markdown, and is a regular file there. The display functions and the extension test share
 * native_to_utf8, which is compiled in one of two forms, for UTF-16 units on Windows and for bytes
 * elsewhere. Its lossy flag separates the two uses: display gets U+FFFD in place of what cannot be
 * decoded, while the extension test gets nullopt and answers false. No state is kept between
 * calls.
 */
#include "reader/markdown_path.h"

#include <optional>
#include <string_view>
#include <system_error>

namespace orvane::reader {

namespace {

// Picks one to four bytes by range; the bytes after the lead carry six bits each. U+00E9 takes the
// second branch and gives C3 A9. The value is not checked here, so callers must pass neither a
// lone surrogate nor a value above 0x10FFFF.
void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += char(code_point);
    } else if (code_point < 0x800) {
        out += char(0xC0 | (code_point >> 6));
        out += char(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += char(0xE0 | (code_point >> 12));
        out += char(0x80 | ((code_point >> 6) & 0x3F));
        out += char(0x80 | (code_point & 0x3F));
    } else {
        out += char(0xF0 | (code_point >> 18));
        out += char(0x80 | ((code_point >> 12) & 0x3F));
        out += char(0x80 | ((code_point >> 6) & 0x3F));
        out += char(0x80 | (code_point & 0x3F));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

#ifdef _WIN32
// Windows paths are UTF-16 code units that need not pair up.
std::optional<std::string> native_to_utf8(const std::wstring& native, bool lossy) {
    std::string out;
    for (std::size_t i = 0; i < native.size(); ++i) {
        char32_t unit = native[i];
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The size test must stand
        // before the look ahead.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < native.size() && native[i + 1] >= 0xDC00 &&
            native[i + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (native[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            if (!lossy)
                return std::nullopt;
            append_utf8(out, kReplacement);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}
#else
// POSIX paths are bytes; they are shown as UTF-8, each invalid sequence as one U+FFFD.
std::optional<std::string> native_to_utf8(const std::string& native, bool lossy) {
    std::string out;
    out.reserve(native.size());
    auto bytes = reinterpret_cast<const unsigned char*>(native.data());
    std::size_t size = native.size();
    for (std::size_t i = 0; i < size;) {
        unsigned char lead = bytes[i];
        std::size_t length = 0;
        char32_t code_point = 0;
        // Bounds for the second byte. 0xE0 and 0xF0 raise the lower one against overlong forms,
        // 0xED lowers the upper one against surrogates, and 0xF4 keeps the result within 0x10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        if (lead < 0x80) {
            out += char(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code_point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code_point = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code_point = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F;
        }
        // Counts the lead and the continuation bytes accepted so far, so a byte that breaks the
        // sequence is read again as a lead. E2 82 41 stops at 2 and shows as U+FFFD followed by
        // "A".
        std::size_t consumed = 1;
        // length is still 0 for a byte that cannot lead, such as 0x80 or 0xC0.
        bool valid = length > 0;
        for (; valid && consumed < length; ++consumed) {
            if (i + consumed >= size) {
                valid = false;
                break;
            }
            unsigned char next = bytes[i + consumed];
            if (next < low || next > high) {
                valid = false;
                break;
            }
            low = 0x80;
            high = 0xBF;
            code_point = (code_point << 6) | (next & 0x3F);
        }
        if (!valid) {
            if (!lossy)
                return std::nullopt;
            append_utf8(out, kReplacement);
            i += consumed;
            continue;
        }
        append_utf8(out, code_point);
        i += length;
    }
    return out;
}
#endif

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

bool has_markdown_extension(const std::filesystem::path& path) {
    // path::extension() already treats a leading dot as part of the stem, so ".md" has none.
    auto extension = path.extension().native();
    // "notes." has the extension ".", which leaves nothing to compare.
    if (extension.size() < 2)
        return false;
    auto text = native_to_utf8(extension.substr(1), false);
    if (!text)
        return false;
    std::string lowered;
    for (char c : *text)
        lowered += ascii_lower(c);
    return lowered == "md" || lowered == "markdown";
}

std::string path_display_text(const std::filesystem::path& path) {
    // With lossy set, native_to_utf8 has no way to nullopt, so the dereference holds.
    return *native_to_utf8(path.native(), true);
}

std::string file_name_display_text(const std::filesystem::path& path) {
    return *native_to_utf8(path.filename().native(), true);
}

bool is_existing_regular_file(const std::filesystem::path& path) {
    // With an error_code, a failure gives false instead of an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace orvane::reader
