#include "file_uri.h"

#include <string>

namespace platform {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Only `text` is folded to lower case, so `prefix` must already be lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::filesystem::path> path_from_file_uri(std::string_view uri) {
    constexpr std::string_view kScheme = "file://";
    if (!starts_with_ignoring_case(uri, kScheme)) {
        return std::nullopt;
    }
    uri.remove_prefix(kScheme.size());
    const auto slash = uri.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view host = uri.substr(0, slash);
    constexpr std::string_view kLocalHost = "localhost";
    // The length test is needed because the prefix test alone would accept "localhostx".
    if (!host.empty() &&
        !(host.size() == kLocalHost.size() && starts_with_ignoring_case(host, kLocalHost))) {
        return std::nullopt;
    }
    std::string_view encoded = uri.substr(slash);
    encoded = encoded.substr(0, encoded.find_first_of("?#"));

    std::string decoded;
    decoded.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            decoded.push_back(encoded[i]);
            continue;
        }
        // Two characters must follow the percent sign. In "/a%4" it stands at index 2 and the size
        // is 4, so the escape is rejected.
        if (i + 2 >= encoded.size()) {
            return std::nullopt;
        }
        const int high = hex_value(encoded[i + 1]);
        const int low = hex_value(encoded[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        // "%C3" gives 12 * 16 + 3 = 195, stored as one raw byte.
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return std::filesystem::path(std::move(decoded));
}

} // namespace platform
