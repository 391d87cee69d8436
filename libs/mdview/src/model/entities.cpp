/*
 * Decodes one complete character reference and appends its text to the caller's string. Numeric
 * forms are parsed digit by digit, while named forms are found by binary search in a static table.
 * A false return leaves the output untouched.
 */
#include "entities.h"

#include "utf8_text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace mdview {
namespace {

struct NamedEntity {
    std::string_view name;
    std::string_view text;
};

// Entries must stay sorted by name in byte order, without '&' or ';', or lookups will miss.
constexpr NamedEntity kNamedEntities[] = {
#include "entity_table.inc"
};

bool append_numeric(std::string& out, std::string_view digits, int base) {
    if (digits.empty()) {
        return false;
    }
    // The cap also prevents wraparound: 0x110000 * 16 + 15 still fits in 32 bits.
    std::uint32_t value = 0;
    for (const char c : digits) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        // Saturate: anything past U+10FFFF becomes U+FFFD anyway.
        value = std::min<std::uint32_t>(value * base + digit, 0x110000);
    }
    utf8::append_code_point(out, value);
    return true;
}

} // namespace

bool append_decoded_entity(std::string& out, std::string_view reference) {
    // Three characters guarantee a non-empty body, which front() below requires.
    if (reference.size() < 3 || reference.front() != '&' || reference.back() != ';') {
        return false;
    }
    const std::string_view body = reference.substr(1, reference.size() - 2);
    if (body.front() == '#') {
        if (body.size() > 1 && (body[1] == 'x' || body[1] == 'X')) {
            // "&#x41;" passes "41" and yields 65; "&#x;" passes no digits and fails.
            return append_numeric(out, body.substr(2), 16);
        }
        return append_numeric(out, body.substr(1), 10);
    }
    const auto found = std::lower_bound(
        std::begin(kNamedEntities), std::end(kNamedEntities), body,
        [](const NamedEntity& entity, std::string_view name) { return entity.name < name; });
    // lower_bound may stop at the next greater name, so equality is checked.
    if (found == std::end(kNamedEntities) || found->name != body) {
        return false;
    }
    out += found->text;
    return true;
}

} // namespace mdview
