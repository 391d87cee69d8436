#pragma once

// The block model of a Markdown document: what the view lays out, paints, searches and maps.
//
// A Document is built once from the Markdown source (build_document) and is immutable after.
// It holds
//   - the blocks in document order (a pre-order walk: a container comes before its children),
//   - the inline runs of every text-bearing block, each with its formats and source range,
//   - one UTF-8 buffer, shown_text, with everything the reader sees; every block and run
//     refers to its slice of it by byte offsets, so nothing else owns text,
//   - the mapping between source byte offsets and shown byte offsets.
//
// Offsets are byte offsets: into the Markdown source given to build_document (source_*) or
// into shown_text (shown_*). Ranges are half-open [start, end).
//
// The shown text separates blocks by one "\n" (the block slices never include it). Table
// cells are separated by "\t" and rows by "\n" inside the table's slice. A soft break shows as
// " ", a hard break as "\n". List markers, task boxes, fences and heading marks are painted,
// not shown text. Code blocks show their code, formulas their TeX text, images their alt
// text, raw HTML its source text.

#include "mdview/large_buffer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mdview {

// Inputs longer than this are cut at this size before parsing (offsets stay 32-bit inside).
inline constexpr std::uint64_t kMaxSourceBytes = std::uint64_t{1} << 30;
// The front-matter closing line must come within this many lines after the opening "---".
inline constexpr std::uint32_t kFrontMatterMaxLines = 99;
// Marks an absent index (no parent, no link).
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

struct SourceRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    friend constexpr bool operator==(SourceRange, SourceRange) = default;
};

struct ShownRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    constexpr bool empty() const { return start >= end; }
    friend constexpr bool operator==(ShownRange, ShownRange) = default;
};

enum class BlockKind : std::uint8_t {
    // Containers: they show no text of their own; their slice spans their children's.
    BlockQuote,
    List,
    ListItem,
    // Leaves: each has a slice of shown text (possibly empty) and, where noted, inline runs.
    Paragraph,     // runs
    Heading,       // runs; level 1..6
    ThematicBreak, // empty slice
    CodeBlock,     // slice = the code (its value); lang in code_info()
    HtmlBlock,     // slice = the raw HTML source lines, shown as muted text, never interpreted
    DisplayMath,   // slice = the TeX text between the "$$" (its value)
    FrontMatter,   // slice = the metadata lines between the "---" lines, shown muted
    Table,         // cells in table_cells(); each cell has runs
};

constexpr bool is_container(BlockKind kind) {
    return kind <= BlockKind::ListItem;
}

// Bit flags of Block::flags.
namespace block_flag {
inline constexpr std::uint8_t Ordered = 1; // List: ordered ("1." / "1)"), else bullet
inline constexpr std::uint8_t Tight = 2;   // List: tight (no blank lines between items)
inline constexpr std::uint8_t Task = 4;    // ListItem: a task item with a box
inline constexpr std::uint8_t Checked = 8; // ListItem: the task box is ticked
inline constexpr std::uint8_t Fenced = 16; // CodeBlock: fenced, else indented
inline constexpr std::uint8_t Setext = 32; // Heading: underlined, else "#" heading
} // namespace block_flag

struct Block {
    BlockKind kind = BlockKind::Paragraph;
    std::uint8_t level = 0; // Heading: 1..6
    std::uint8_t flags = 0; // block_flag bits
    // List: the bullet ('-', '*', '+') or the delimiter ('.', ')'); CodeBlock: the fence
    // character ('`', '~') or 0 when indented.
    char marker = 0;
    // List: the start number of an ordered list; ListItem: its number in an ordered list.
    std::uint32_t number = 0;
    std::uint32_t parent = kNone;  // index of the enclosing container block
    std::uint32_t depth = 0;       // number of enclosing containers
    std::uint32_t subtree_end = 0; // one past the index of the last descendant
    // Kind-specific index: CodeBlock into code_infos, Table into tables.
    std::uint32_t extra = kNone;
    std::uint32_t first_run = 0; // inline runs [first_run, first_run + run_count)
    std::uint32_t run_count = 0;
    SourceRange source; // the block's source lines, container prefixes of its first line included
    ShownRange shown;   // its slice of shown_text
};

// Bit flags of InlineRun::format; they combine (strong inside a link inside emphasis ...).
namespace format {
inline constexpr std::uint16_t Emphasis = 1;
inline constexpr std::uint16_t Strong = 2;
inline constexpr std::uint16_t Strikethrough = 4;
inline constexpr std::uint16_t Code = 8;       // inline code span
inline constexpr std::uint16_t Link = 16;      // inside a link; InlineRun::link names it
inline constexpr std::uint16_t Image = 32;     // the alt text of an image; InlineRun::link names it
inline constexpr std::uint16_t Math = 64;      // an inline formula ($...$, or $$...$$ in a line)
inline constexpr std::uint16_t RawHtml = 128;  // inline raw HTML shown as text, muted
inline constexpr std::uint16_t Autolink = 256; // <https://...>, www., e-mail (also has Link)
} // namespace format

enum class RunKind : std::uint8_t {
    Text,      // ordinary text, mapped byte for byte when exact
    SoftBreak, // shown as " "
    HardBreak, // shown as "\n"
    Math,      // one inline formula; the slice is its TeX text (its value)
};

struct InlineRun {
    std::uint32_t shown_start = 0;
    std::uint32_t shown_end = 0;
    std::uint32_t source_start = 0;
    std::uint32_t source_end = 0;
    std::uint32_t link = kNone; // index into links() for Link and Image runs
    std::uint16_t format = 0;   // format bits
    RunKind kind = RunKind::Text;
    // True when shown bytes and source bytes correspond one to one (same length, same text).
    // Otherwise (entities, escapes, formulas, breaks) the run maps as a whole.
    bool exact = false;

    constexpr ShownRange shown() const { return {shown_start, shown_end}; }
    constexpr SourceRange source() const { return {source_start, source_end}; }
};

// The nesting of inline formats, for writers that need it (HTML): a span covers the runs
// [first_run, run_end). Spans are ordered by first_run, an enclosing span before the spans
// inside it; each covers at least one run (an empty link or image gets an empty run).
enum class SpanKind : std::uint8_t { Emphasis, Strong, Strikethrough, Code, Link, Image };

struct InlineSpan {
    std::uint32_t first_run = 0;
    std::uint32_t run_end = 0;
    std::uint32_t link = kNone; // Link and Image: index into links()
    SpanKind kind = SpanKind::Emphasis;
};

enum class Alignment : std::uint8_t { Default, Left, Center, Right };

struct Table {
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;            // header row included
    std::uint32_t header_rows = 0;     // 1 in GitHub tables
    std::uint32_t first_cell = 0;      // cells [first_cell, first_cell + rows * columns), row-major
    std::uint32_t first_alignment = 0; // alignments [first_alignment, + columns)
};

struct TableCell {
    std::uint32_t first_run = 0;
    std::uint32_t run_count = 0;
    ShownRange shown; // empty cells (also ones padded to the column count) have an empty slice
};

struct Link {
    std::string target; // destination with escapes resolved and entities decoded
    std::string title;  // empty when absent
    // For an image inside a link: the index of that link, so a click can follow it.
    std::uint32_t enclosing = kNone;
};

struct CodeInfo {
    std::optional<std::string> lang; // first word of the info string; absent when none
    std::string info;                // the whole info string, decoded
    // The code ended with a line end that the value leaves out (also true for one empty line).
    bool final_newline = false;
};

class Document {
public:
    Document() = default;

    std::string_view source() const {
        return source_ ? std::string_view(*source_) : std::string_view();
    }
    // The source text itself, shared with whoever built the document from a shared string.
    const std::shared_ptr<const std::string>& shared_source() const { return source_; }
    const std::string& shown_text() const { return shown_text_; }

    std::span<const Block> blocks() const { return blocks_; }
    std::span<const InlineRun> runs() const { return runs_; }
    std::span<const InlineRun> runs(const Block& block) const {
        return std::span(runs_).subspan(block.first_run, block.run_count);
    }
    std::span<const InlineRun> runs(const TableCell& cell) const {
        return std::span(runs_).subspan(cell.first_run, cell.run_count);
    }
    std::span<const Link> links() const { return links_; }
    std::span<const InlineSpan> spans() const { return spans_; }
    // The spans over the runs [first_run, first_run + run_count) of a block or a cell.
    std::span<const InlineSpan> spans(std::uint32_t first_run, std::uint32_t run_count) const;
    std::span<const Table> tables() const { return tables_; }
    std::span<const TableCell> table_cells(const Block& table) const;
    std::span<const Alignment> table_alignments(const Block& table) const;
    const CodeInfo* code_info(const Block& block) const;

    std::string_view shown(ShownRange range) const;
    // The value handed to plugins: the code of a CodeBlock, the TeX of a DisplayMath block.
    std::string_view value(const Block& block) const { return shown(block.shown); }
    // The TeX text of an inline Math run.
    std::string_view value(const InlineRun& run) const { return shown(run.shown()); }

    // The shown range that corresponds to source bytes [start, end): exact inside plain text,
    // the whole run or block for formulas, pictures and other atomic content. Nothing when
    // start >= end, end is past the source, start or end cuts a UTF-8 character, or no shown
    // text comes from that source range (front-matter fences, markup characters only).
    std::optional<ShownRange> map_source_to_shown(std::uint64_t start, std::uint64_t end) const;
    // The source offset shown at shown_offset: exact inside plain text, the start of the run
    // or block for atomic content. Offsets past the end map to the end of the source.
    std::uint64_t shown_to_source(std::uint64_t shown_offset) const;
    // Index of the leaf block whose slice holds shown_offset (the one before it when the offset
    // falls on a separator); kNone when there are no leaf blocks.
    std::uint32_t block_at_shown(std::uint64_t shown_offset) const;

private:
    friend class DocumentBuilder;

    std::shared_ptr<const std::string> source_;
    std::string shown_text_;
    std::vector<Block, LargeBufferAllocator<Block>> blocks_;
    std::vector<InlineRun, LargeBufferAllocator<InlineRun>> runs_;
    std::vector<Link> links_;
    std::vector<InlineSpan, LargeBufferAllocator<InlineSpan>> spans_;
    std::vector<Table> tables_;
    std::vector<TableCell> cells_;
    std::vector<Alignment> alignments_;
    std::vector<CodeInfo> code_infos_;
    // Leaf blocks in shown order, for the mapping searches.
    std::vector<std::uint32_t, LargeBufferAllocator<std::uint32_t>> leaves_;
};

// Parses markdown (GitHub dialect, "$" and "$$" formulas, raw HTML kept as text) into a
// Document. Never fails: any byte sequence gives a document; invalid UTF-8 is shown as U+FFFD.
// The Document keeps its own copy of the source.
Document build_document(std::string_view markdown);
// The same without a copy: the Document shares the given text (a null pointer reads as an
// empty text). Only a text longer than kMaxSourceBytes is copied, cut to that size.
Document build_document(std::shared_ptr<const std::string> markdown);

// The end of a front-matter block: the index of its closing line, counted in lines split at
// LF, when the first line is exactly "---" (trailing white space allowed) and one of the next
// kFrontMatterMaxLines lines is "---" or "...". Nothing otherwise.
std::optional<std::uint32_t> front_matter_end_line(std::string_view markdown);

} // namespace mdview
