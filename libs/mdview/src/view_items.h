#pragma once

// The view's items: what the layout measures and paints one by one. Every leaf block of the
// model is one item, except tables, which give one item per row so that long tables are
// virtualised like the rest; a list item without any content gives an item for its marker.

#include "mdview/model.h"

#include <cstdint>
#include <vector>

namespace mdview {

enum class ItemKind : std::uint8_t {
    Text, // paragraph
    Heading,
    Code,
    TableRow,
    Rule,
    Html,
    Math, // display formula
    FrontMatter,
    EmptyListItem,
};

// The space above an item, in units of the body text size.
enum class Gap : std::uint8_t { None, Small, Normal, Heading };

struct Item {
    std::uint32_t block = 0;     // leaf block (or the empty list item)
    std::uint32_t row = 0;       // table row
    std::uint32_t lines = 1;     // code, html, front matter: its line count
    std::uint32_t scan_from = 0; // containers in [scan_from, block) may open at this item
    std::uint32_t offset = 0;    // a long paragraph's piece: its start within the block's slice
    std::uint16_t quotes = 0;    // enclosing block quotes (saturating)
    std::uint16_t lists = 0;     // enclosing list items (saturating)
    ItemKind kind = ItemKind::Text;
    Gap gap = Gap::None;
};

// Paragraphs longer than this many shown bytes are split into pieces (at white space where
// possible) that are laid out one at a time, so that a huge paragraph costs only what shows.
inline constexpr std::uint32_t kParagraphPieceBytes = 4096;

std::vector<Item> build_items(const Document& document);

// The shown text an item lays out: its block's slice, or its piece of a long paragraph.
ShownRange item_range(const Document& document, const std::vector<Item>& items, std::size_t index);

// First item of `block` (items are sorted by block); items.size() when none.
std::size_t first_item_of_block(const std::vector<Item>& items, std::uint32_t block);

} // namespace mdview
