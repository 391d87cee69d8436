/*
 * Turns Markdown into a Document by running md4c over it and recording the parser's callbacks.
 * Block callbacks keep a stack of open blocks and at most one open leaf; text callbacks append to
 * one shown-text string and add runs that tie stretches of it to source ranges; span callbacks
 * change the format and link that new runs take on. Front matter is read first and md4c starts
 * behind it. md4c gives no source ranges for blocks, so these are worked out from text positions,
 * with a forward-moving cursor for blocks without text. A formula's text is held back until its
 * span closes.
 */
#include "mdview/model.h"

#include "entities.h"
#include "front_matter.h"
#include "inline_math_rule.h"
#include "utf8_text.h"

#include <md4c.h>

#include <algorithm>
#include <array>
#include <limits>

namespace mdview {
namespace {

constexpr unsigned kParserFlags = MD_DIALECT_GITHUB | MD_FLAG_LATEXMATHSPANS;
// The largest value means "no position". It also works as a start value for std::min, so that the
// first real offset replaces it.
constexpr std::uint64_t kUnset = std::numeric_limits<std::uint64_t>::max();

// The characters that can start inline markup md4c does not see inside a formula span:
// emphasis, code, links, images, raw HTML, entities, escapes, strikethrough and the
// permissive autolinks (scheme ":", e-mail "@", "www.").
constexpr std::array<bool, 256> kMarkupStart = [] {
    std::array<bool, 256> table{};
    for (const char c : std::string_view("*_`[]<&\\~!:@w")) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}();

// "5 and " holds none of the characters and can be kept as text; "5 and **only** " holds "*" and
// has to be parsed again.
bool holds_markup(std::string_view text) {
    for (const char c : text) {
        if (kMarkupStart[static_cast<unsigned char>(c)]) {
            return true;
        }
    }
    return false;
}

bool is_blank_line(std::string_view line) {
    return line.find_first_not_of(" \t\r\f\v") == std::string_view::npos;
}

// Appends an md4c attribute (a link target, a title, an info string) with its character
// references decoded.
void append_attribute(std::string& out, const MD_ATTRIBUTE& attribute, bool sanitize) {
    // Leaves before the offset arrays are read, as an absent attribute has nothing to read there.
    if (attribute.text == nullptr || attribute.size == 0) {
        return;
    }
    // md4c ends the offsets with the attribute's size, which stops the loop and makes index i + 1
    // valid. "a&amp;b" has offsets 0, 1, 6 and 7: the three pieces give "a", "&" and "b".
    for (unsigned i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        const MD_OFFSET begin = attribute.substr_offsets[i];
        const MD_OFFSET end = attribute.substr_offsets[i + 1];
        const std::string_view piece(attribute.text + begin, end - begin);
        switch (attribute.substr_types[i]) {
        case MD_TEXT_NULLCHAR:
            out += utf8::kReplacement;
            break;
        case MD_TEXT_ENTITY:
            // An unknown reference stays as it was written.
            if (!append_decoded_entity(out, piece)) {
                out += piece;
            }
            break;
        default:
            if (sanitize) {
                utf8::append_sanitized(out, piece);
            } else {
                out += piece;
            }
            break;
        }
    }
}

} // namespace

// Serves one parse: the constructor fixes the source text and reserves space, and build() fills
// the document and moves it out.
class DocumentBuilder {
public:
    // Null gives an empty document. A source within the limit is shared, not copied; a longer one
    // is replaced by a copy of its first kMaxSourceBytes bytes.
    explicit DocumentBuilder(std::shared_ptr<const std::string> markdown) {
        if (!markdown) {
            markdown = std::make_shared<const std::string>();
        } else if (markdown->size() > kMaxSourceBytes) {
            markdown = std::make_shared<const std::string>(markdown->substr(0, kMaxSourceBytes));
        }
        doc_.source_ = std::move(markdown);
        // A std::string ends in a NUL byte, which md4c's scans (strcspn) rely on.
        source_ = *doc_.source_;
        // base_ and source_ point into the string that doc_ keeps alive, so the offsets of all
        // callbacks can be taken against them during the parse.
        base_ = source_.data();
        size_ = source_.size();
        // One check over the whole source lets a valid document skip the checks on its pieces
        // later.
        sanitize_ = !utf8::is_valid(source_);
        // Shown text is a little shorter than the source in typical documents. Runs and
        // blocks are reserved above the densities of prose-heavy documents (a run per ~20
        // bytes, a block per ~100), so that they rarely grow; reserved pages that are never
        // written cost address space only.
        doc_.shown_text_.reserve(size_ + 16);
        // Has to follow the reserve above, because it advises the buffer that is in place now,
        // before text is written to it.
        large_buffer::advise_huge_pages(doc_.shown_text_.data(), doc_.shown_text_.capacity());
        doc_.runs_.reserve(size_ / 12 + 16);
        doc_.blocks_.reserve(size_ / 48 + 16);
        doc_.leaves_.reserve(size_ / 48 + 16);
        doc_.spans_.reserve(size_ / 64 + 16);
        // The smaller arrays too: growing one moves its elements and touches fresh pages
        // each time it doubles.
        doc_.links_.reserve(size_ / 256 + 16);
        doc_.cells_.reserve(size_ / 192 + 16);
        doc_.code_infos_.reserve(size_ / 2048 + 16);
    }

    Document build() {
        // Taken out before md4c runs, which would otherwise read the "---" lines as Markdown.
        if (const auto front = find_front_matter(source_)) {
            add_front_matter(*front);
            parse_start_ = front->end;
        }
        MD_PARSER parser{};
        parser.flags = kParserFlags;
        parser.enter_block = &DocumentBuilder::on_enter_block;
        parser.leave_block = &DocumentBuilder::on_leave_block;
        parser.enter_span = &DocumentBuilder::on_enter_span;
        parser.leave_span = &DocumentBuilder::on_leave_span;
        parser.text = &DocumentBuilder::on_text;
        // md4c takes a 32-bit size; kMaxSourceBytes keeps within it.
        md_parse(base_ + parse_start_, static_cast<MD_SIZE>(size_ - parse_start_), &parser, this);
        // Does nothing after a regular end, where leaving the document block has already closed
        // such a paragraph.
        close_implicit_paragraph();
        return std::move(doc_);
    }

private:
    // What was in force before a span opened: format and link are the outer values, which
    // leave_span puts back. first_run tells whether the span produced any runs.
    struct SpanFrame {
        MD_SPANTYPE type;
        std::uint32_t span; // index into spans_, or kNone for math
        std::uint16_t format;
        std::uint32_t link;
        std::uint32_t first_run;
    };

    // --- md4c trampolines -------------------------------------------------------------------
    static int on_enter_block(MD_BLOCKTYPE type, void* detail, void* self) {
        auto* builder = static_cast<DocumentBuilder*>(self);
        // During a second parse of rejected formula text, block events are dropped so that the
        // paragraph around it stays open; span and text events still go through. The callbacks
        // return 0 because md4c stops at any other value.
        if (!builder->reparsing_) {
            builder->enter_block(type, detail);
        }
        return 0;
    }
    static int on_leave_block(MD_BLOCKTYPE type, void*, void* self) {
        auto* builder = static_cast<DocumentBuilder*>(self);
        if (!builder->reparsing_) {
            builder->leave_block(type);
        }
        return 0;
    }
    static int on_enter_span(MD_SPANTYPE type, void* detail, void* self) {
        static_cast<DocumentBuilder*>(self)->enter_span(type, detail);
        return 0;
    }
    static int on_leave_span(MD_SPANTYPE type, void*, void* self) {
        static_cast<DocumentBuilder*>(self)->leave_span(type);
        return 0;
    }
    static int on_text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
        auto* builder = static_cast<DocumentBuilder*>(self);
        // Plain text and code inside a block, by far the most common calls, go straight on.
        if ((type == MD_TEXT_NORMAL || type == MD_TEXT_CODE) && !builder->in_math_ &&
            builder->leaf_ != kNone) {
            // Marks the paragraph as holding more than a formula, as text() does on the longer
            // way. Text in a formula must be collected instead, and text without a leaf first
            // needs one, so both go through text().
            builder->other_runs_ = true;
            builder->append_text(std::string_view(text, size), builder->offset_of(text));
            return 0;
        }
        builder->text(type, text, size);
        return 0;
    }

    // --- positions --------------------------------------------------------------------------
    // The source offset of a pointer md4c hands out, or kUnset for its own static strings
    // (line breaks, indentation, the space that stands for a newline in a code span).
    std::uint64_t offset_of(const char* text) const {
        // Compared as integers, because ordering pointers into different objects has no defined
        // result, and md4c's static strings are not part of the source.
        const auto address = reinterpret_cast<std::uintptr_t>(text);
        const auto begin = reinterpret_cast<std::uintptr_t>(base_);
        if (address < begin || address >= begin + size_) {
            return kUnset;
        }
        return address - begin;
    }

    // Lines end in LF, CRLF or a lone CR, as md4c reads them.
    bool is_line_start(std::uint64_t offset) const {
        // The "\n" of a CRLF pair is not a line start: in "a\r\nb", offset 2 is not one and offset
        // 3 is. The offset may equal size_, where base_ is not read at that place.
        return offset == 0 || base_[offset - 1] == '\n' ||
               (base_[offset - 1] == '\r' && (offset >= size_ || base_[offset] != '\n'));
    }

    std::uint64_t line_start(std::uint64_t offset) const {
        // Ends at offset 0 at the latest, which counts as a line start.
        while (!is_line_start(offset)) {
            --offset;
        }
        return offset;
    }

    // The first line end at or after offset (size_ when none).
    std::uint64_t line_break_at(std::uint64_t offset) const {
        while (offset < size_ && base_[offset] != '\n' && base_[offset] != '\r') {
            ++offset;
        }
        return offset;
    }

    std::uint64_t line_end(std::uint64_t offset) const { return line_break_at(offset); }

    // The line after offset's line, or kUnset at the end of the text.
    std::uint64_t next_line(std::uint64_t offset) const {
        const std::uint64_t end = line_break_at(offset);
        if (end >= size_) {
            return kUnset;
        }
        // Steps over CRLF as one line end: from offset 0 in "a\r\nb" the result is 3. When the
        // text ends in a line end the result is size_, not kUnset, so callers check for both.
        return base_[end] == '\r' && end + 1 < size_ && base_[end + 1] == '\n' ? end + 2 : end + 1;
    }

    // For blocks without text (rules, empty code blocks and items): the first line with
    // content after the last text seen.
    SourceRange guess_line_after_cursor() const {
        // Starting behind guessed positions too keeps two rules in a row from getting the same
        // line.
        const std::uint64_t from = std::max(cursor_, guess_cursor_);
        std::uint64_t start = from >= size_ ? size_ : from;
        // Inside a line, that line already belongs to earlier text. For "Text\n\n---\n" the cursor
        // is 4, so the search starts at 5, passes the blank line and returns 6 to 9.
        if (start < size_ && !is_line_start(start)) {
            start = next_line(start);
        }
        while (start != kUnset && start < size_) {
            const std::uint64_t end = line_end(start);
            if (!is_blank_line(std::string_view(base_ + start, end - start))) {
                return {start, end};
            }
            start = next_line(start);
        }
        // With no line left, the block gets an empty range at the end of the text.
        return {size_, size_};
    }

    // --- blocks -----------------------------------------------------------------------------
    std::uint32_t open_block(BlockKind kind) {
        // Blocks are appended as they open, so a parent comes before its children. The index stays
        // valid while the array grows; a reference to a block may not, so callers fetch the block
        // again.
        const auto index = static_cast<std::uint32_t>(doc_.blocks_.size());
        Block& block = doc_.blocks_.emplace_back();
        block.kind = kind;
        block.parent = open_.empty() ? kNone : open_.back();
        block.depth = static_cast<std::uint32_t>(open_.size());
        // An empty range that min and max can widen from; a start of kUnset means that nothing has
        // been recorded.
        block.source = {kUnset, 0};
        block.shown = {kUnset, 0};
        open_.push_back(index);
        return index;
    }

    // Extends the parent container's ranges by a finished child's.
    void include_in_parent(const Block& child) {
        if (child.parent == kNone) {
            return;
        }
        Block& parent = doc_.blocks_[child.parent];
        // A child without a position must not take part, or its end of 0 and unset start would
        // stand for a range.
        if (child.source.start != kUnset) {
            parent.source.start = std::min(parent.source.start, child.source.start);
            parent.source.end = std::max(parent.source.end, child.source.end);
        }
        if (child.shown.start != kUnset) {
            parent.shown.start = std::min(parent.shown.start, child.shown.start);
            parent.shown.end = std::max(parent.shown.end, child.shown.end);
        }
    }

    void close_block() {
        const std::uint32_t index = open_.back();
        open_.pop_back();
        Block& block = doc_.blocks_[index];
        // The descendants have been appended by now, so the array's size is the index just past
        // the last of them. List 0, item 1 and paragraph 2 all get 3 when nothing else follows
        // inside.
        block.subtree_end = static_cast<std::uint32_t>(doc_.blocks_.size());
        // Containers normally have their children's range by now, so this concerns blocks such as
        // rules, empty items and empty quotes. Moving guess_cursor_ on makes the next guess look
        // further down.
        if (block.source.start == kUnset) {
            block.source = guess_line_after_cursor();
            guess_cursor_ = std::max(guess_cursor_, block.source.end);
        }
        if (block.shown.start == kUnset) {
            const std::uint64_t here = doc_.shown_text_.size();
            block.shown = {here, here};
        }
        // Comes last, so that a guessed source range and an empty shown range also reach the
        // parent, and through its own closing the ancestors above.
        include_in_parent(block);
    }

    // Starts a leaf: a separator from the previous leaf, then its slice begins.
    void begin_leaf(BlockKind kind) {
        // The separator is added before the leaf's start is taken, so it lies between the two
        // slices and belongs to neither.
        if (!doc_.leaves_.empty()) {
            doc_.shown_text_ += '\n';
        }
        leaf_ = open_block(kind);
        doc_.leaves_.push_back(leaf_);
        Block& block = doc_.blocks_[leaf_];
        block.first_run = static_cast<std::uint32_t>(doc_.runs_.size());
        // New text may not be merged into a run of the previous leaf.
        run_floor_ = block.first_run;
        block.shown.start = doc_.shown_text_.size();
        leaf_first_source_ = kUnset;
        leaf_last_source_ = 0;
        display_math_runs_ = 0;
        other_runs_ = false;
    }

    void end_leaf() {
        // Must run while the leaf is on top of the open blocks, since close_block takes the top
        // one.
        Block& block = doc_.blocks_[leaf_];
        block.run_count = static_cast<std::uint32_t>(doc_.runs_.size()) - block.first_run;
        block.shown.end = doc_.shown_text_.size();
        if (leaf_first_source_ != kUnset) {
            // Widened to whole lines, so that markers count too: for "# Title" the text covers 2
            // to 7 and the block 0 to 7.
            block.source = {line_start(leaf_first_source_), line_end(leaf_last_source_)};
        }
        leaf_ = kNone;
        close_block();
    }

    void close_implicit_paragraph() {
        if (implicit_paragraph_) {
            implicit_paragraph_ = false;
            finish_paragraph();
        }
    }

    // Text that md4c puts straight into a tight list item belongs to an implied paragraph.
    void ensure_leaf() {
        // md4c sends no paragraph events for such items. The flag records that no leave event will
        // come, so close_implicit_paragraph has to end this one.
        if (leaf_ == kNone) {
            begin_leaf(BlockKind::Paragraph);
            implicit_paragraph_ = true;
        }
    }

    void finish_paragraph() {
        // The kind is known only now that all runs are in. A soft break does not set other_runs_,
        // but it adds a run, so the run count rules it out.
        Block& block = doc_.blocks_[leaf_];
        // A paragraph that holds nothing but one "$$...$$" formula is a display formula.
        if (display_math_runs_ == 1 && !other_runs_ && doc_.runs_.size() - block.first_run == 1) {
            block.kind = BlockKind::DisplayMath;
        }
        end_leaf();
    }

    void enter_block(MD_BLOCKTYPE type, void* detail) {
        if (type != MD_BLOCK_DOC && type != MD_BLOCK_TH && type != MD_BLOCK_TD &&
            type != MD_BLOCK_TR && type != MD_BLOCK_THEAD && type != MD_BLOCK_TBODY) {
            // In "- a" with a nested list below, the paragraph for "a" must end before the list
            // opens, or the list would become its child. Table parts are left out because they
            // open no block of their own.
            close_implicit_paragraph();
        }
        switch (type) {
        case MD_BLOCK_DOC:
            break;
        case MD_BLOCK_QUOTE:
            open_block(BlockKind::BlockQuote);
            // Each container pushes a counter, used or not, because leave_block pops one for each.
            item_counters_.push_back(0);
            break;
        case MD_BLOCK_UL: {
            const auto* ul = static_cast<const MD_BLOCK_UL_DETAIL*>(detail);
            const std::uint32_t index = open_block(BlockKind::List);
            Block& block = doc_.blocks_[index];
            block.flags = ul->is_tight ? block_flag::Tight : 0;
            block.marker = ul->mark;
            item_counters_.push_back(0);
            break;
        }
        case MD_BLOCK_OL: {
            const auto* ol = static_cast<const MD_BLOCK_OL_DETAIL*>(detail);
            const std::uint32_t index = open_block(BlockKind::List);
            Block& block = doc_.blocks_[index];
            block.flags = block_flag::Ordered | (ol->is_tight ? block_flag::Tight : 0);
            block.marker = ol->mark_delimiter;
            block.number = ol->start;
            // Items take their number from here: a list that starts at 3 numbers them 3, 4, 5.
            item_counters_.push_back(ol->start);
            break;
        }
        case MD_BLOCK_LI: {
            const auto* li = static_cast<const MD_BLOCK_LI_DETAIL*>(detail);
            // Read and advanced before the item pushes its own counter, while the list's counter
            // is still on top.
            const std::uint32_t number = item_counters_.empty() ? 0 : item_counters_.back()++;
            const std::uint32_t index = open_block(BlockKind::ListItem);
            item_counters_.push_back(0);
            Block& block = doc_.blocks_[index];
            block.number = number;
            if (li->is_task) {
                block.flags = block_flag::Task;
                if (li->task_mark == 'x' || li->task_mark == 'X') {
                    block.flags |= block_flag::Checked;
                }
                // The box's line belongs to the item even when nothing follows the box.
                const std::uint64_t mark = std::min(parse_start_ + li->task_mark_offset, size_);
                // md4c counts this offset from the start of its input, so the length of the front
                // matter was added. The range is set directly and later grows with the item's
                // children.
                block.source = {line_start(mark), line_end(mark)};
                cursor_ = std::max(cursor_, mark);
            }
            break;
        }
        case MD_BLOCK_HR:
            // A rule brings no text, so its source range comes from the guess made when it closes.
            begin_leaf(BlockKind::ThematicBreak);
            break;
        case MD_BLOCK_H: {
            begin_leaf(BlockKind::Heading);
            const auto* h = static_cast<const MD_BLOCK_H_DETAIL*>(detail);
            doc_.blocks_[leaf_].level = static_cast<std::uint8_t>(h->level);
            break;
        }
        case MD_BLOCK_CODE: {
            begin_leaf(BlockKind::CodeBlock);
            const auto* code = static_cast<const MD_BLOCK_CODE_DETAIL*>(detail);
            Block& block = doc_.blocks_[leaf_];
            // The fence character is 0 for indented code, which is how the two forms are told
            // apart.
            block.marker = code->fence_char;
            block.flags = code->fence_char != 0 ? block_flag::Fenced : 0;
            // The size before the append is the index of the new entry.
            block.extra = static_cast<std::uint32_t>(doc_.code_infos_.size());
            CodeInfo& info = doc_.code_infos_.emplace_back();
            append_attribute(info.info, code->info, sanitize_);
            // lang stays without a value when the block names no language, which differs from an
            // empty string.
            if (code->lang.size > 0) {
                info.lang.emplace();
                append_attribute(*info.lang, code->lang, sanitize_);
            }
            if (code->info.size > 0) {
                // Anchors the block at its opening fence line, even if no code follows. The size
                // of 0 marks the place without covering the info text.
                note_source(offset_of(code->info.text), 0);
            }
            break;
        }
        case MD_BLOCK_HTML:
            begin_leaf(BlockKind::HtmlBlock);
            break;
        case MD_BLOCK_P:
            begin_leaf(BlockKind::Paragraph);
            break;
        case MD_BLOCK_TABLE: {
            begin_leaf(BlockKind::Table);
            const auto* table = static_cast<const MD_BLOCK_TABLE_DETAIL*>(detail);
            Block& block = doc_.blocks_[leaf_];
            // Cells and alignments of all tables share two arrays; the table stores where its part
            // begins, taken before its own entries are added.
            block.extra = static_cast<std::uint32_t>(doc_.tables_.size());
            Table& info = doc_.tables_.emplace_back();
            info.columns = table->col_count;
            info.header_rows = table->head_row_count;
            info.first_cell = static_cast<std::uint32_t>(doc_.cells_.size());
            info.first_alignment = static_cast<std::uint32_t>(doc_.alignments_.size());
            doc_.alignments_.resize(doc_.alignments_.size() + info.columns, Alignment::Default);
            break;
        }
        case MD_BLOCK_THEAD:
        case MD_BLOCK_TBODY:
            break;
        case MD_BLOCK_TR: {
            Table& table = doc_.tables_.back();
            // In the shown text, rows are separated by line ends and cells by tabs, with nothing
            // after the last one: two rows of two cells give "a\tb\nc\td".
            if (table.rows > 0) {
                doc_.shown_text_ += '\n';
            }
            ++table.rows;
            row_cells_ = 0;
            break;
        }
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: {
            Table& table = doc_.tables_.back();
            const auto* td = static_cast<const MD_BLOCK_TD_DETAIL*>(detail);
            if (row_cells_ > 0) {
                doc_.shown_text_ += '\t';
            }
            // The first row sets the alignments for the whole table. The bound keeps the write
            // inside this table's part of the array. The cast relies on both enumerations using
            // the same values.
            if (table.rows == 1 && row_cells_ < table.columns) {
                doc_.alignments_[table.first_alignment + row_cells_] =
                    static_cast<Alignment>(td->align);
            }
            ++row_cells_;
            TableCell& cell = doc_.cells_.emplace_back();
            cell.first_run = static_cast<std::uint32_t>(doc_.runs_.size());
            // Keeps the cell's text in runs of its own, so that its run range does not reach into
            // the cell before.
            run_floor_ = cell.first_run;
            cell.shown.start = doc_.shown_text_.size();
            break;
        }
        }
    }

    void leave_block(MD_BLOCKTYPE type) {
        switch (type) {
        case MD_BLOCK_DOC:
            close_implicit_paragraph();
            break;
        case MD_BLOCK_QUOTE:
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
        case MD_BLOCK_LI:
            // The implied paragraph must be off the stack first, since close_block closes whatever
            // is on top.
            close_implicit_paragraph();
            item_counters_.pop_back();
            close_block();
            break;
        case MD_BLOCK_H:
            mark_heading_style();
            end_leaf();
            break;
        case MD_BLOCK_CODE:
        case MD_BLOCK_HTML:
            // Order matters: dropping the newline moves the last source position back onto the
            // last code line, and extend_to_fences looks for the closing fence on the line after
            // that position.
            drop_final_newline(type == MD_BLOCK_CODE);
            if (type == MD_BLOCK_CODE) {
                extend_to_fences();
            }
            end_leaf();
            break;
        case MD_BLOCK_P:
            finish_paragraph();
            break;
        case MD_BLOCK_HR:
        case MD_BLOCK_TABLE:
            end_leaf();
            break;
        case MD_BLOCK_THEAD:
        case MD_BLOCK_TBODY:
        case MD_BLOCK_TR:
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: {
            TableCell& cell = doc_.cells_.back();
            // The table's leaf stays open across cells, so the cell's range is fixed here.
            cell.run_count = static_cast<std::uint32_t>(doc_.runs_.size()) - cell.first_run;
            cell.shown.end = doc_.shown_text_.size();
            break;
        }
        }
    }

    // "# Title" has its mark before the text on the same line; an underlined heading not.
    void mark_heading_style() {
        Block& block = doc_.blocks_[leaf_];
        if (leaf_first_source_ == kUnset) {
            return;
        }
        // For "# Title" the text starts at 2 and what comes before it is "# ". Under "Title" with
        // a line of "=" nothing comes before, so the flag is set. A heading without text was left
        // unmarked above.
        const std::uint64_t start = line_start(leaf_first_source_);
        const std::string_view before(base_ + start, leaf_first_source_ - start);
        if (before.find('#') == std::string_view::npos) {
            block.flags |= block_flag::Setext;
        }
    }

    // A code block's value, like an HTML block's text, has no line end after its last line.
    void drop_final_newline(bool code) {
        Block& block = doc_.blocks_[leaf_];
        // The first test protects the separator in front of an empty leaf, which is also a line
        // end.
        if (doc_.shown_text_.size() > block.shown.start && doc_.shown_text_.back() == '\n') {
            doc_.shown_text_.pop_back();
            InlineRun& run = doc_.runs_.back();
            --run.shown_end;
            if (run.exact) {
                --run.source_end;
                // Otherwise the position would be the start of the next line, and widening to
                // whole lines would take that line in.
                leaf_last_source_ = std::min<std::uint64_t>(leaf_last_source_, run.source_end);
            }
            // A run that held nothing but the newline goes away, and so does the note that it was
            // waiting for a source end.
            if (run.shown_end == run.shown_start && !run.exact) {
                doc_.runs_.pop_back();
                previous_open_ended_ = false;
            }
            if (code) {
                // Remembers the newline for output that needs it, as the HTML writer does.
                doc_.code_infos_[block.extra].final_newline = true;
            }
        }
    }

    // A fenced block's source runs from its opening fence line to its closing fence line.
    void extend_to_fences() {
        Block& block = doc_.blocks_[leaf_];
        if (!(block.flags & block_flag::Fenced)) {
            return;
        }
        // A block with neither code nor info string has no position yet; the next line with
        // content is taken as its opening fence.
        if (leaf_first_source_ == kUnset) {
            const SourceRange guess = guess_line_after_cursor();
            leaf_first_source_ = guess.start;
            leaf_last_source_ = guess.end;
        } else if (doc_.code_infos_[block.extra].info.empty()) {
            // The first code line follows the fence line.
            const std::uint64_t start = line_start(leaf_first_source_);
            if (start > 0) {
                // Example: in "```\nab\n```" the code starts at 4, so the line before it starts at
                // 0. An info string needs no such step, as its position lies on the fence line.
                leaf_first_source_ = line_start(start - 1);
            }
        }
        const std::uint64_t after = next_line(leaf_last_source_);
        if (after != kUnset && after < size_) {
            const std::uint64_t end = line_end(after);
            const std::string_view line(base_ + after, end - after);
            // The marks are searched anywhere in the line, since a quote marker or indentation may
            // stand in front, and longer fences contain three marks too. Without them the range
            // ends with the code. In the example above it becomes 0 to 10.
            if (line.find(std::string(3, block.marker)) != std::string_view::npos) {
                leaf_last_source_ = end;
                // Keeps the closing fence from being guessed as the line of a rule or empty block
                // that follows.
                guess_cursor_ = std::max(guess_cursor_, end);
            }
        }
    }

    // --- spans ------------------------------------------------------------------------------
    void enter_span(MD_SPANTYPE type, void* detail) {
        // Comes before the run index is taken, so that the span starts inside the leaf that holds
        // it.
        ensure_leaf();
        const auto first_run = static_cast<std::uint32_t>(doc_.runs_.size());
        std::uint32_t span = kNone;
        // A formula becomes a single run, so it needs no span record; its stack frame still pairs
        // the open and close events.
        if (type != MD_SPAN_LATEXMATH && type != MD_SPAN_LATEXMATH_DISPLAY) {
            span = static_cast<std::uint32_t>(doc_.spans_.size());
            doc_.spans_.push_back({first_run, first_run, kNone, span_kind(type)});
        }
        // Saved before the switch changes them, so that closing the span brings back the outer
        // format and link.
        span_stack_.push_back({type, span, format_, link_, first_run});
        switch (type) {
        case MD_SPAN_EM:
            format_ |= format::Emphasis;
            break;
        case MD_SPAN_STRONG:
            format_ |= format::Strong;
            break;
        case MD_SPAN_DEL:
            format_ |= format::Strikethrough;
            break;
        case MD_SPAN_CODE:
            format_ |= format::Code;
            break;
        case MD_SPAN_A: {
            const auto* a = static_cast<const MD_SPAN_A_DETAIL*>(detail);
            add_link(a->href, a->title);
            format_ |= format::Link;
            break;
        }
        case MD_SPAN_IMG: {
            const auto* img = static_cast<const MD_SPAN_IMG_DETAIL*>(detail);
            add_link(img->src, img->title);
            format_ |= format::Image;
            break;
        }
        case MD_SPAN_LATEXMATH:
        case MD_SPAN_LATEXMATH_DISPLAY:
            // Starts a fresh collection; until the span closes, text() adds to math_ and shows
            // nothing.
            math_.clear();
            math_first_ = kUnset;
            math_last_ = 0;
            in_math_ = true;
            break;
        default:
            break;
        }
    }

    static SpanKind span_kind(MD_SPANTYPE type) {
        switch (type) {
        case MD_SPAN_STRONG:
            return SpanKind::Strong;
        case MD_SPAN_DEL:
            return SpanKind::Strikethrough;
        case MD_SPAN_CODE:
            return SpanKind::Code;
        case MD_SPAN_A:
            return SpanKind::Link;
        case MD_SPAN_IMG:
            return SpanKind::Image;
        default:
            return SpanKind::Emphasis;
        }
    }

    void add_link(const MD_ATTRIBUTE& target, const MD_ATTRIBUTE& title) {
        const auto index = static_cast<std::uint32_t>(doc_.links_.size());
        Link& link = doc_.links_.emplace_back();
        append_attribute(link.target, target, sanitize_);
        append_attribute(link.title, title, sanitize_);
        // For an image inside a link, the link gets index 0 and the image index 1 with enclosing
        // 0. The image is then the current link until leave_span restores the outer one.
        link.enclosing = link_;
        link_ = index;
    }

    void leave_span(MD_SPANTYPE type) {
        // md4c can close a span it never opened (seen with links inside emphasis that fails
        // to pair); such a close is ignored, and one that skips open spans closes those too.
        if (span_stack_.empty()) {
            return;
        }
        if (span_stack_.back().type != type) {
            const auto match =
                std::find_if(span_stack_.rbegin(), span_stack_.rend(),
                             [&](const SpanFrame& open) { return open.type == type; });
            if (match == span_stack_.rend()) {
                return;
            }
            // Each inner call closes the span on top, so the type always matches there and the
            // recursion stays one level deep; the search above ensures that the loop ends.
            while (span_stack_.back().type != type) {
                leave_span(span_stack_.back().type);
            }
        }
        const SpanFrame frame = span_stack_.back();
        span_stack_.pop_back();
        if (type == MD_SPAN_LATEXMATH || type == MD_SPAN_LATEXMATH_DISPLAY) {
            // Cleared before finish_math, which may parse the text again; that parse's text must
            // reach the runs, not math_.
            in_math_ = false;
            finish_math(type == MD_SPAN_LATEXMATH_DISPLAY);
        } else if (type == MD_SPAN_A) {
            // Needs link_ to be this link still, so it runs before the outer values are restored.
            mark_autolink(frame);
        }
        // The HTML writer opens spans at the runs they start with, so a span without a run would
        // not appear in the output.
        if ((type == MD_SPAN_IMG || type == MD_SPAN_A) && doc_.runs_.size() == frame.first_run) {
            // An image without alt text, or a link without text, still needs a place in the
            // text flow.
            add_run(doc_.shown_text_.size(), cursor_, cursor_, RunKind::Text, false);
        }
        if (frame.span != kNone) {
            InlineSpan& span = doc_.spans_[frame.span];
            // enter_span had set run_end to the first run; now that the content is in, the real
            // end is known.
            span.run_end = static_cast<std::uint32_t>(doc_.runs_.size());
            if (type == MD_SPAN_A || type == MD_SPAN_IMG) {
                span.link = link_;
            }
        }
        format_ = frame.format;
        link_ = frame.link;
    }

    // <https://x>, www.x and bare e-mail addresses show their own target.
    void mark_autolink(const SpanFrame& frame) {
        // A link that produced no runs has no shown text to compare.
        if (frame.first_run >= doc_.runs_.size() || link_ == kNone) {
            return;
        }
        const InlineRun& first = doc_.runs_[frame.first_run];
        const InlineRun& last = doc_.runs_.back();
        const std::string_view shown(doc_.shown_text_.data() + first.shown_start,
                                     last.shown_end - first.shown_start);
        const std::string_view target = doc_.links_[link_].target;
        const bool after_bracket = last.source_end < size_ && base_[last.source_end] == ']';
        // md4c may put a scheme such as "mailto:" in front of the shown text, hence the comparison
        // with the target's end. A "]" right behind the text means the bracket form, which does
        // not count even when text and target agree.
        if (after_bracket || target.size() < shown.size() || !target.ends_with(shown)) {
            return;
        }
        for (std::size_t i = frame.first_run; i < doc_.runs_.size(); ++i) {
            doc_.runs_[i].format |= format::Autolink;
        }
    }

    void finish_math(bool display) {
        const std::uint64_t delimiter = display ? 2 : 1;
        const std::string_view marks = display ? "$$" : "$";
        std::uint64_t open = kUnset;
        std::uint64_t close_end = kUnset;
        if (math_first_ != kUnset && math_first_ >= delimiter) {
            // math_ has the text without its dollars, so these are looked up around it. In "a $x$
            // b" the text covers 3 to 4: the search back finds 2, the search forward finds 4, and
            // the formula covers 2 to 5.
            const std::size_t opening = source_.rfind(marks, math_first_ - 1);
            const std::size_t closing = source_.find(marks, math_last_);
            // The opening mark must end before the text starts; otherwise both positions stay
            // unset and the cursor is used.
            if (opening != std::string::npos && closing != std::string::npos &&
                opening + delimiter <= math_first_) {
                open = opening;
                close_end = closing + delimiter;
            }
        }
        if (display) {
            // The TeX of "$$ ... $$" spread over lines is the text between, trimmed.
            const std::size_t first = math_.find_first_not_of(" \t\n");
            const std::size_t last = math_.find_last_not_of(" \t\n");
            // Text of nothing but white space gives an empty formula; testing first avoids
            // computing a length from npos.
            const std::string_view tex =
                first == std::string::npos
                    ? std::string_view()
                    : std::string_view(math_).substr(first, last - first + 1);
            add_math_run(tex, open, close_end);
            // Leaves other_runs_ alone, so that finish_paragraph can turn a paragraph with just
            // this formula into a display block.
            ++display_math_runs_;
            return;
        }
        // Stands at 0 when the formula ends the text or its position is unknown, which
        // accept_inline_math takes as no digit.
        const char after = close_end != kUnset && close_end < size_ ? base_[close_end] : 0;
        if (accept_inline_math(math_, after)) {
            add_math_run(math_, open, close_end);
            other_runs_ = true;
            return;
        }
        // Rejected: the dollars and what lies between them are text, with the emphasis, code
        // and links that md4c did not look for inside the span ("$5 and **only** $10").
        other_runs_ = true;
        // md4c's setup makes a parse cost microseconds; most rejected spans (prices) hold no
        // markup and need none.
        if (open != kUnset && !reparsing_ && holds_markup(math_)) {
            reparse_as_text(open, close_end);
            return;
        }
        // Usually the source holds exactly "$", the span's text and "$".
        if (open != kUnset && close_end - open == math_.size() + 2 &&
            std::string_view(base_ + open + 1, math_.size()) == math_) {
            append_text(std::string_view(base_ + open, close_end - open), open);
            return;
        }
        // The source differs from the collected text or its place is unknown, so the piece maps as
        // a whole.
        append_replaced("$" + math_ + "$", open == kUnset ? cursor_ : open,
                        close_end == kUnset ? cursor_ : close_end);
    }

    // Parses source [start, end) again without formulas and adds its inline content to the
    // current block. Blocks of that parse are ignored: the text stays in the paragraph. Runs
    // once per rejected span and never nests (the inner parse finds no formulas).
    void reparse_as_text(std::uint64_t start, std::uint64_t end) {
        MD_PARSER parser{};
        parser.flags = kParserFlags & ~MD_FLAG_LATEXMATHSPANS;
        parser.enter_block = &DocumentBuilder::on_enter_block;
        parser.leave_block = &DocumentBuilder::on_leave_block;
        parser.enter_span = &DocumentBuilder::on_enter_span;
        parser.leave_span = &DocumentBuilder::on_leave_span;
        parser.text = &DocumentBuilder::on_text;
        // Spans around the formula are on the same stack and must survive the inner parse.
        const std::size_t spans_open = span_stack_.size();
        reparsing_ = true;
        // The input points into the same source, so offset_of keeps working. The range includes
        // both dollars, which come back as text.
        md_parse(base_ + start, static_cast<MD_SIZE>(end - start), &parser, this);
        reparsing_ = false;
        // A span the inner parse left open ends with it.
        while (span_stack_.size() > spans_open) {
            leave_span(span_stack_.back().type);
        }
    }

    void add_math_run(std::string_view tex, std::uint64_t open, std::uint64_t close_end) {
        const std::uint64_t shown_start = doc_.shown_text_.size();
        doc_.shown_text_ += tex;
        // A formula whose dollars were not found gets an empty range at the cursor.
        if (open == kUnset) {
            open = close_end = cursor_;
        }
        const std::uint16_t saved = format_;
        format_ |= format::Math;
        // Not exact, because the source also holds the dollars; a position inside the formula maps
        // to its start.
        add_run(shown_start, open, close_end, RunKind::Math, false);
        format_ = saved;
        // Counts the delimiters, so that the cursor ends up behind the closing one.
        note_source(open, close_end - open);
    }

    // --- text -------------------------------------------------------------------------------
    [[gnu::noinline]] void text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size) {
        const std::string_view piece(text, size);
        const std::uint64_t offset = offset_of(text);
        if (in_math_) {
            if (offset != kUnset) {
                // Pieces without a source position still add to the text but do not move these
                // bounds.
                math_first_ = std::min(math_first_, offset);
                math_last_ = std::max<std::uint64_t>(math_last_, offset + size);
            }
            if (sanitize_) {
                utf8::append_sanitized(math_, piece);
            } else {
                math_ += piece;
            }
            return;
        }
        ensure_leaf();
        if (type != MD_TEXT_SOFTBR) {
            other_runs_ = true;
        }
        switch (type) {
        case MD_TEXT_NULLCHAR:
            append_replaced(utf8::kReplacement, offset, offset == kUnset ? offset : offset + 1);
            break;
        case MD_TEXT_BR:
            append_break(RunKind::HardBreak, "\n");
            break;
        case MD_TEXT_SOFTBR:
            append_break(RunKind::SoftBreak, " ");
            break;
        case MD_TEXT_ENTITY: {
            std::string decoded;
            // "&amp;" is 5 source bytes but 1 shown byte, so it cannot map byte for byte and goes
            // in as a replaced piece.
            if (!append_decoded_entity(decoded, piece)) {
                decoded.assign(piece);
            }
            append_replaced(decoded, offset, offset == kUnset ? offset : offset + size);
            break;
        }
        case MD_TEXT_HTML: {
            // The flag applies to this piece alone, hence the save and restore. It lets the writer
            // tell raw HTML from text that must be escaped.
            const std::uint16_t saved = format_;
            format_ |= format::RawHtml;
            append_text(piece, offset);
            format_ = saved;
            break;
        }
        default:
            append_text(piece, offset);
            break;
        }
    }

    void note_source(std::uint64_t offset, std::uint64_t size) {
        if (offset == kUnset) {
            return;
        }
        leaf_first_source_ = std::min(leaf_first_source_, offset);
        // These bounds give the leaf its source range when it ends, while the cursor runs on
        // across leaves and never moves back.
        leaf_last_source_ = std::max(leaf_last_source_, offset + size);
        cursor_ = std::max(cursor_, offset + size);
    }

    // Source ranges of runs never overlap and never go back, which the mapping relies on.
    void add_run(std::uint64_t shown_start, std::uint64_t source_start, std::uint64_t source_end,
                 RunKind kind, bool exact) {
        if (!doc_.runs_.empty()) {
            InlineRun& previous = doc_.runs_.back();
            // A break or a replaced piece that came without a source position reaches up to
            // the next piece that has one.
            if (previous_open_ended_ && !previous.exact && previous.source_end < source_start) {
                // In "a\nb" the soft break is added at 1 to 1. When "b" arrives at 2, the break
                // grows to 1 to 2 and covers the line end.
                previous.source_end = static_cast<std::uint32_t>(source_start);
            }
            if (source_start < previous.source_end) {
                // Only ever a guessed position; the run can no longer map byte for byte.
                source_start = previous.source_end;
                exact = false;
            }
            // After the start has been moved, the end could lie before it.
            source_end = std::max(source_end, source_start);
        }
        InlineRun& run = doc_.runs_.emplace_back();
        run.shown_start = static_cast<std::uint32_t>(shown_start);
        // The caller appends the text first and passes the length from before, so the run covers
        // exactly what was added.
        run.shown_end = static_cast<std::uint32_t>(doc_.shown_text_.size());
        run.source_start = static_cast<std::uint32_t>(source_start);
        run.source_end = static_cast<std::uint32_t>(source_end);
        run.link = (format_ & (format::Link | format::Image)) ? link_ : kNone;
        run.format = format_;
        run.kind = kind;
        run.exact = exact;
        // Callers that add a run without a source position set this again after the call.
        previous_open_ended_ = false;
    }

    bool can_extend(std::uint64_t offset) const {
        if (doc_.runs_.size() <= run_floor_) {
            return false;
        }
        const InlineRun& last = doc_.runs_.back();
        // Growing a run is right only if both sides stay contiguous and nothing else changes: same
        // format, same link, and text that follows directly in the shown text and in the source.
        return last.exact && last.kind == RunKind::Text && last.format == format_ &&
               last.shown_end == doc_.shown_text_.size() && last.source_end == offset &&
               last.link == ((format_ & (format::Link | format::Image)) ? link_ : kNone);
    }

    // Takes text that may be copied byte for byte. It grows the last run where possible, which
    // keeps the run count low, and starts a new one otherwise; unknown positions and invalid bytes
    // go to append_replaced.
    [[gnu::noinline]] void append_text(std::string_view piece, std::uint64_t offset) {
        if (piece.empty()) {
            return;
        }
        if (offset == kUnset) {
            // md4c's own strings (newlines and indentation in code): exact when the source
            // holds the same bytes right there.
            const std::uint64_t at = doc_.runs_.empty() ? cursor_ : doc_.runs_.back().source_end;
            if (can_extend(at) && at + piece.size() <= size_ &&
                std::string_view(base_ + at, piece.size()) == piece) {
                offset = at;
            } else {
                append_replaced(piece, kUnset, kUnset);
                return;
            }
        }
        // Valid pieces of a partly invalid source still map exactly; just the damaged ones become
        // replaced text.
        if (sanitize_ && !utf8::is_valid(piece)) {
            std::string clean;
            utf8::append_sanitized(clean, piece);
            append_replaced(clean, offset, offset + piece.size());
            return;
        }
        note_source(offset, piece.size());
        if (can_extend(offset)) {
            doc_.shown_text_ += piece;
            InlineRun& last = doc_.runs_.back();
            last.shown_end = static_cast<std::uint32_t>(doc_.shown_text_.size());
            last.source_end = static_cast<std::uint32_t>(offset + piece.size());
            return;
        }
        const std::uint64_t shown_start = doc_.shown_text_.size();
        doc_.shown_text_ += piece;
        // Exact holds because the shown and source ranges have the same length and the same bytes.
        add_run(shown_start, offset, offset + piece.size(), RunKind::Text, true);
    }

    // Shown text that is not the source byte for byte; it maps as a whole.
    void append_replaced(std::string_view shown, std::uint64_t source_start,
                         std::uint64_t source_end) {
        const std::uint64_t shown_start = doc_.shown_text_.size();
        doc_.shown_text_ += shown;
        const bool open_ended = source_start == kUnset;
        if (open_ended) {
            // Without a position the run starts empty at the cursor and waits for the next run
            // with one to extend it.
            source_start = source_end = cursor_;
        } else {
            note_source(source_start, source_end - source_start);
        }
        add_run(shown_start, source_start, source_end, RunKind::Text, false);
        // Set after add_run, which clears it.
        previous_open_ended_ = open_ended;
    }

    void append_break(RunKind kind, std::string_view shown) {
        const std::uint64_t shown_start = doc_.shown_text_.size();
        doc_.shown_text_ += shown;
        add_run(shown_start, cursor_, cursor_, kind, false);
        previous_open_ended_ = true;
    }

    // --- front matter -----------------------------------------------------------------------
    void add_front_matter(const FrontMatterSpan& front) {
        // Runs before md4c starts, so this is the first block and leaf of the document.
        begin_leaf(BlockKind::FrontMatter);
        std::uint64_t line = front.body_start;
        bool first = true;
        while (line < front.body_end) {
            const std::uint64_t end = line_end(line);
            if (!first) {
                // Line ends are added as breaks between lines, not after the last one; an empty
                // line adds no run of its own, just its break.
                append_break(RunKind::HardBreak, "\n");
            }
            first = false;
            append_text(std::string_view(base_ + line, end - line), line);
            line = next_line(line);
            if (line == kUnset) {
                break;
            }
        }
        Block& block = doc_.blocks_[leaf_];
        block.run_count = static_cast<std::uint32_t>(doc_.runs_.size()) - block.first_run;
        block.shown.end = doc_.shown_text_.size();
        // The leaf is closed by hand because its range must take in both marker lines, which
        // end_leaf would derive from the body text alone.
        block.source = {0, front.end};
        // Later guesses then start behind the closing line.
        cursor_ = front.end;
        leaf_ = kNone;
        close_block();
    }

    Document doc_;
    std::string_view source_; // the text being parsed, owned by doc_
    const char* base_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t parse_start_ = 0; // md4c's offsets count from here (after front matter)
    bool sanitize_ = false;

    // The current leaf is on this stack too, at the top.
    std::vector<std::uint32_t> open_;          // open blocks, outermost first
    std::vector<std::uint32_t> item_counters_; // next item number, one per open container
    // kNone while no leaf is open, such as between blocks or at the start of a tight item.
    std::uint32_t leaf_ = kNone;
    bool implicit_paragraph_ = false;
    std::uint64_t leaf_first_source_ = kUnset;
    std::uint64_t leaf_last_source_ = 0;
    std::uint64_t cursor_ = 0;       // end of the last source text seen
    std::uint64_t guess_cursor_ = 0; // end of the last guessed block position
    bool previous_open_ended_ = false;

    std::vector<SpanFrame> span_stack_;
    // The formats of all open spans combined, copied into each new run.
    std::uint16_t format_ = 0;
    // Innermost open link or image, as an index into the document's links.
    std::uint32_t link_ = kNone;

    bool in_math_ = false;
    bool reparsing_ = false; // inside reparse_as_text
    std::string math_;
    // Source range of the collected formula text, without its dollars.
    std::uint64_t math_first_ = kUnset;
    std::uint64_t math_last_ = 0;
    std::uint32_t display_math_runs_ = 0;
    bool other_runs_ = false;

    std::uint32_t row_cells_ = 0;
    // Runs from this index on belong to the current block or table cell; a run never grows
    // across that line.
    std::uint32_t run_floor_ = 0;
};

Document build_document(std::string_view markdown) {
    // Cut before copying, so that no more than the limit is ever copied.
    markdown = markdown.substr(0, kMaxSourceBytes);
    // Reserved first so that a big copy can go to huge pages before it is written.
    auto copy = std::make_shared<std::string>();
    copy->reserve(markdown.size());
    large_buffer::advise_huge_pages(copy->data(), copy->capacity());
    copy->append(markdown);
    // The document holds its own copy, so the caller's text need not outlive the call.
    return DocumentBuilder(std::move(copy)).build();
}

// Shares the string where it fits the limit, so the document keeps it alive and its bytes must not
// change afterwards.
Document build_document(std::shared_ptr<const std::string> markdown) {
    return DocumentBuilder(std::move(markdown)).build();
}

} // namespace mdview
