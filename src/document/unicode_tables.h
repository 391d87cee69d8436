#pragma once

// Character properties from the Unicode Character Database, generated into unicode_tables.cpp
// by scripts/gen-unicode-tables.

namespace orvane::document::unicode {

// The Unicode version the tables were generated from, e.g. "15.0.0".
extern const char* const kUnicodeVersion;

// Alphabetic, or general category Nd, Nl or No.
bool is_word_character(char32_t c);

// The White_Space property.
bool is_white_space(char32_t c);

} // namespace orvane::document::unicode
