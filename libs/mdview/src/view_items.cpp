/*
 * Flattens the block tree into the list of items to lay out, and finds an item's text or a block's
 * first item in that list. build_items walks the blocks once in pre-order, keeping a stack of open
 * containers from which each item's quote and list counts and its gap are derived. Table rows and
 * pieces of long paragraphs share one block index, so the list stays sorted by block, which the
 * two lookup functions depend on.
 */
#include "view_items.h"

#include <algorithm>
#include <cstring>

namespace mdview {
namespace {

ItemKind item_kind(BlockKind kind) {
    switch (kind) {
    case BlockKind::Heading:
        return ItemKind::Heading;
    case BlockKind::CodeBlock:
        return ItemKind::Code;
    case BlockKind::Table:
        return ItemKind::TableRow;
    case BlockKind::ThematicBreak:
        return ItemKind::Rule;
    case BlockKind::HtmlBlock:
        return ItemKind::Html;
    case BlockKind::DisplayMath:
        return ItemKind::Math;
    case BlockKind::FrontMatter:
        return ItemKind::FrontMatter;
    default:
        return ItemKind::Text;
    }
}

// Counts line breaks plus one, so empty text has one line and a final line break adds another:
// "a\nb" and "a\n" both give 2.
std::uint32_t count_lines(std::string_view text) {
    std::uint32_t lines = 1;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const void* hit = std::memchr(p, '\n', std::size_t(end - p));
        if (!hit)
            break;
        ++lines;
        p = static_cast<const char*>(hit) + 1;
    }
    return lines;
}

// Clamps instead of wrapping; a plain cast would turn 65536 into 0.
std::uint16_t saturate(std::uint32_t v) {
    return std::uint16_t(std::min<std::uint32_t>(v, 0xFFFF));
}

// The item is passed by value and serves as a template. The first piece keeps the caller's gap and
// scan_from. Later ones get no gap, the next row number and an empty container range, so
// containers open only at the first piece.
void push_pieces(const Document& document, const Block& block, Item item,
                 std::vector<Item>& items) {
    const std::string_view text = document.shown(block.shown);
    const auto size = std::uint32_t(text.size());
    std::uint32_t start = 0;
    while (start < size) {
        std::uint32_t end = std::min(size, start + kParagraphPieceBytes);
        if (end < size) {
            // Prefer the last space of the piece; else cut between two UTF-8 characters.
            std::uint32_t cut = end;
            // The search goes back at most half a piece, which keeps pieces cut at a space at 2048
            // bytes or more. The space stays with the earlier piece: if the last one is at index
            // 4000, the cut is at 4001.
            while (cut > start + kParagraphPieceBytes / 2 && text[cut - 1] != ' ')
                --cut;
            if (text[cut - 1] == ' ') {
                end = cut;
            } else {
                // text[end] would begin the next piece, so end moves back while it is a
                // continuation byte. A three-byte character at 4095..4097 moves the cut from 4096
                // to 4095. The start + 1 limit guarantees progress.
                while (end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
                    --end;
            }
        }
        item.offset = start;
        items.push_back(item);
        item.gap = Gap::None;
        item.row += 1;
        item.scan_from = item.block;
        start = end;
    }
}

} // namespace

ShownRange item_range(const Document& document, const std::vector<Item>& items, std::size_t index) {
    const Item& item = items[index];
    const ShownRange whole = document.blocks()[item.block].shown;
    // Only text items are split by offset, so each row of a table gets the whole slice of its
    // block, as does a paragraph with a single item.
    if (item.kind != ItemKind::Text ||
        (item.offset == 0 && (index + 1 >= items.size() || items[index + 1].block != item.block))) {
        return whole;
    }
    // A piece ends where the next piece of the same block starts, and the last one at the end of
    // the slice. With a slice starting at 100 and pieces at 0 and 4001, the first covers
    // 100..4101.
    const std::uint64_t end = index + 1 < items.size() && items[index + 1].block == item.block
                                  ? whole.start + items[index + 1].offset
                                  : whole.end;
    return {whole.start + item.offset, end};
}

std::vector<Item> build_items(const Document& document) {
    const auto blocks = document.blocks();
    std::vector<Item> items;
    items.reserve(blocks.size());

    struct Open {
        std::uint32_t end;
        bool quote;
        bool list_item;
        bool tight;
    };
    std::vector<Open> open; // containers enclosing the current block
    std::uint32_t quotes = 0;
    std::uint32_t lists = 0;
    std::uint32_t scan_from = 0;
    bool previous_in_list = false;

    for (std::uint32_t i = 0; i < blocks.size(); ++i) {
        // Closes each container whose subtree ended before this block, taking back exactly what it
        // added to the counters; the bools count as 0 or 1.
        while (!open.empty() && open.back().end <= i) {
            quotes -= open.back().quote;
            lists -= open.back().list_item;
            open.pop_back();
        }
        const Block& block = blocks[i];
        if (is_container(block.kind)) {
            bool tight = false;
            if (block.kind == BlockKind::ListItem && block.parent != kNone) {
                tight = (blocks[block.parent].flags & block_flag::Tight) != 0;
            }
            // In pre-order the first child, if any, directly follows its container.
            const bool has_leaf = i + 1 < block.subtree_end;
            if (block.kind == BlockKind::ListItem && !has_leaf) {
                Item item;
                item.block = i;
                item.kind = ItemKind::EmptyListItem;
                item.scan_from = scan_from;
                // Taken before this list item is pushed, so the count in lists leaves out the item
                // itself, whereas a leaf inside it would include it.
                item.quotes = saturate(quotes);
                item.lists = saturate(lists);
                item.gap = items.empty()                 ? Gap::None
                           : (tight && previous_in_list) ? Gap::Small
                                                         : Gap::Normal;
                items.push_back(item);
                scan_from = i;
                previous_in_list = true;
            }
            open.push_back({block.subtree_end, block.kind == BlockKind::BlockQuote,
                            block.kind == BlockKind::ListItem, tight});
            quotes += open.back().quote;
            lists += open.back().list_item;
            continue;
        }
        bool tight_list = false;
        // The innermost list item decides the tightness. A block quote found first ends the
        // search, so a quoted paragraph in a tight list is not treated as tight; plain list
        // containers are passed over.
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            if (it->list_item) {
                tight_list = it->tight;
                break;
            }
            if (it->quote)
                break;
        }
        Item item;
        item.block = i;
        item.kind = item_kind(block.kind);
        item.scan_from = scan_from;
        item.quotes = saturate(quotes);
        item.lists = saturate(lists);
        if (items.empty()) {
            item.gap = Gap::None;
        } else if (item.kind == ItemKind::Heading || item.kind == ItemKind::Rule ||
                   items.back().kind == ItemKind::Rule) {
            // Headings and thematic breaks keep a wider space (1.5 em) around them.
            item.gap = Gap::Heading;
        } else if (tight_list && previous_in_list && lists > 0) {
            item.gap = Gap::Small;
        } else {
            item.gap = Gap::Normal;
        }
        if (item.kind == ItemKind::Code || item.kind == ItemKind::Html ||
            item.kind == ItemKind::FrontMatter || item.kind == ItemKind::Math) {
            item.lines = count_lines(document.shown(block.shown));
        }
        if (item.kind == ItemKind::TableRow && block.extra != kNone) {
            const Table& table = document.tables()[block.extra];
            // A table with no rows still yields one item, so its block stays present in the list.
            // Only row 0 carries the gap and the range of opening containers.
            for (std::uint32_t row = 0; row < std::max<std::uint32_t>(table.rows, 1); ++row) {
                Item row_item = item;
                row_item.row = row;
                if (row > 0) {
                    row_item.gap = Gap::None;
                    row_item.scan_from = i;
                }
                items.push_back(row_item);
            }
        } else if (item.kind == ItemKind::Text &&
                   block.shown.end - block.shown.start > kParagraphPieceBytes) {
            push_pieces(document, block, item, items);
        } else {
            items.push_back(item);
        }
        // The next item's range starts just after this leaf: with leaf 3, containers 4 and 5 and
        // leaf 6, it is [4, 6).
        scan_from = i + 1;
        previous_in_list = lists > 0;
    }
    return items;
}

std::size_t first_item_of_block(const std::vector<Item>& items, std::uint32_t block) {
    // The binary search needs the block order that build_items produces, and lower_bound lands on
    // the first row or piece of the block.
    auto it = std::lower_bound(items.begin(), items.end(), block,
                               [](const Item& item, std::uint32_t b) { return item.block < b; });
    if (it == items.end() || it->block != block)
        return items.size();
    return std::size_t(it - items.begin());
}

} // namespace mdview
