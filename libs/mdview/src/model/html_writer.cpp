/*
 * Renders a finished Document as HTML, appending to one string in a single pass. The blocks lie
 * parent before child in one array, so a loop over them with a stack of open containers stands in
 * for recursion; leaf blocks write their own end tags. Inline content works the same way one level
 * down: a loop over runs opens and closes the spans that start and end at them. Text goes through
 * an escaping step on its way out, except raw HTML when the options let it pass.
 */
#include "mdview/html_writer.h"

#include <string_view>
#include <vector>

namespace mdview {
namespace {

// Escaping the double quote as well lets the same function serve attribute values and element
// text: a<"b" becomes a&lt;&quot;b&quot;.
void append_escaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

constexpr bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Percent-encodes what may not stand in a URL as it is, keeping existing "%XX" escapes.
void append_url(std::string& out, std::string_view url) {
    static constexpr std::string_view kSafe = "-_.!~*'();/?:@&=+$,#";
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        // The unsigned value matters: where char is signed, a byte from 0x80 up would be negative
        // and could not index kHex after the shift.
        const auto byte = static_cast<unsigned char>(c);
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // "%" is missing from kSafe, so one that starts no full escape falls through and becomes
        // "%25": "a%20b%" gives "a%20b%25".
        if (c == '%' && i + 2 < url.size() + 0 && is_hex(url[i + 1]) && is_hex(url[i + 2])) {
            out += c;
        } else if (alnum || (byte < 0x80 && kSafe.find(c) != std::string_view::npos)) {
            // These two may stand in a URL, but the result goes into an HTML attribute, so they
            // are written as character references.
            if (c == '&') {
                out += "&amp;";
            } else if (c == '\'') {
                out += "&#x27;";
            } else {
                out += c;
            }
        } else {
            // Bytes are encoded one at a time, high half first: "é" is C3 A9 and becomes "%C3%A9".
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
}

class HtmlWriter {
public:
    // Both arguments are kept by reference, so they must outlive the writer.
    HtmlWriter(const Document& document, const HtmlOptions& options)
        : doc_(document)
        , options_(options) {}

    std::string write() {
        const auto blocks = doc_.blocks();
        std::vector<std::uint32_t> open;
        for (std::uint32_t i = 0; i < blocks.size(); ++i) {
            // subtree_end is the index just past a block's last descendant. With a list at 0, its
            // item at 1 and a paragraph at 2, list and item both have subtree_end 3 and are
            // closed, inner one first, before block 3 is written.
            while (!open.empty() && blocks[open.back()].subtree_end <= i) {
                close(blocks[open.back()]);
                open.pop_back();
            }
            const Block& block = blocks[i];
            write_block(block);
            // Leaves are left off the stack, as write_block has already finished them.
            if (is_container(block.kind)) {
                open.push_back(i);
            }
        }
        while (!open.empty()) {
            close(blocks[open.back()]);
            open.pop_back();
        }
        // The output is moved out, so a writer is good for one call.
        return std::move(out_);
    }

private:
    // Tightness is a flag of the list, two levels above the paragraph: the parent must be an item
    // and the item's parent carries the flag. Such a paragraph is written without its <p> tags.
    bool in_tight_item(const Block& block) const {
        if (block.parent == kNone) {
            return false;
        }
        const Block& item = doc_.blocks()[block.parent];
        if (item.kind != BlockKind::ListItem || item.parent == kNone) {
            return false;
        }
        return (doc_.blocks()[item.parent].flags & block_flag::Tight) != 0;
    }

    void write_block(const Block& block) {
        switch (block.kind) {
        case BlockKind::BlockQuote:
            out_ += "<blockquote>\n";
            break;
        case BlockKind::List:
            if (block.flags & block_flag::Ordered) {
                out_ += "<ol";
                // HTML numbers from 1 by itself, so the attribute is needed for other starts, 0
                // included.
                if (block.number != 1) {
                    out_ += " start=\"" + std::to_string(block.number) + "\"";
                }
                out_ += ">\n";
            } else {
                out_ += "<ul>\n";
            }
            break;
        case BlockKind::ListItem:
            // No line end follows the tag, so that the text of a tight item stands right behind
            // it.
            out_ += "<li>";
            if (block.flags & block_flag::Task) {
                out_ += (block.flags & block_flag::Checked)
                            ? "<input checked=\"\" disabled=\"\" type=\"checkbox\"> "
                            : "<input disabled=\"\" type=\"checkbox\"> ";
            }
            break;
        case BlockKind::Paragraph:
            if (in_tight_item(block)) {
                write_inlines(block.first_run, block.run_count);
            } else {
                out_ += "<p>";
                write_inlines(block.first_run, block.run_count);
                out_ += "</p>\n";
            }
            break;
        case BlockKind::Heading: {
            const std::string level = std::to_string(block.level);
            out_ += "<h" + level + ">";
            write_inlines(block.first_run, block.run_count);
            out_ += "</h" + level + ">\n";
            break;
        }
        case BlockKind::ThematicBreak:
            out_ += "<hr />\n";
            break;
        case BlockKind::CodeBlock: {
            const CodeInfo* info = doc_.code_info(block);
            out_ += "<pre><code";
            if (info && info->lang) {
                out_ += " class=\"language-";
                append_escaped(out_, *info->lang);
                out_ += '"';
            }
            out_ += '>';
            append_escaped(out_, doc_.value(block));
            // The stored value lacks the line end after the last code line; the flag tells that
            // there was one, and it is put back here.
            if (info && info->final_newline) {
                out_ += '\n';
            }
            out_ += "</code></pre>\n";
            break;
        }
        case BlockKind::HtmlBlock:
            // Without the option, the block's source is shown as escaped text in a <pre> instead
            // of taking effect as markup.
            if (options_.raw_html) {
                out_ += doc_.shown(block.shown);
                out_ += '\n';
            } else {
                out_ += "<pre class=\"raw-html\">";
                append_escaped(out_, doc_.shown(block.shown));
                out_ += "</pre>\n";
            }
            break;
        case BlockKind::DisplayMath:
            out_ += "<p><span class=\"math display\">";
            append_escaped(out_, doc_.value(block));
            out_ += "</span></p>\n";
            break;
        case BlockKind::FrontMatter:
            out_ += "<pre class=\"front-matter\">";
            append_escaped(out_, doc_.shown(block.shown));
            out_ += "</pre>\n";
            break;
        case BlockKind::Table:
            write_table(block);
            break;
        }
    }

    void close(const Block& block) {
        switch (block.kind) {
        case BlockKind::BlockQuote:
            out_ += "</blockquote>\n";
            break;
        case BlockKind::List:
            out_ += (block.flags & block_flag::Ordered) ? "</ol>\n" : "</ul>\n";
            break;
        case BlockKind::ListItem:
            out_ += "</li>\n";
            break;
        default:
            break;
        }
    }

    void write_table(const Block& block) {
        // For a table block, extra is the index into the document's table array.
        const Table& table = doc_.tables()[block.extra];
        const auto cells = doc_.table_cells(block);
        const auto alignments = doc_.table_alignments(block);
        out_ += "<table>\n";
        for (std::uint32_t row = 0; row < table.rows; ++row) {
            const bool header = row < table.header_rows;
            // With no header rows, row 0 equals header_rows and opens the body at once. With one
            // header row, row 0 opens the head and row 1 the body.
            if (row == 0 && header) {
                out_ += "<thead>\n";
            } else if (row == table.header_rows) {
                out_ += "<tbody>\n";
            }
            out_ += "<tr>\n";
            for (std::uint32_t column = 0; column < table.columns; ++column) {
                // Cells are stored row by row: in a table of 3 columns, row 2, column 1 is cell 7.
                // The row is widened first so that the product is not cut to 32 bits.
                const TableCell& cell = cells[std::size_t{row} * table.columns + column];
                out_ += header ? "<th" : "<td";
                switch (alignments[column]) {
                case Alignment::Left:
                    out_ += " align=\"left\"";
                    break;
                case Alignment::Center:
                    out_ += " align=\"center\"";
                    break;
                case Alignment::Right:
                    out_ += " align=\"right\"";
                    break;
                case Alignment::Default:
                    break;
                }
                out_ += '>';
                write_inlines(cell.first_run, cell.run_count);
                out_ += header ? "</th>\n" : "</td>\n";
            }
            out_ += "</tr>\n";
            if (header && row + 1 == table.header_rows) {
                out_ += "</thead>\n";
            }
        }
        // This is the same condition under which the loop reached the row that opened <tbody>.
        if (table.rows > table.header_rows) {
            out_ += "</tbody>\n";
        }
        out_ += "</table>\n";
    }

    // Relies on the spans being ordered by first run, outer before inner, so that one index moves
    // through them beside the run loop. The stack holds pointers into the document's spans, which
    // do not change while writing.
    void write_inlines(std::uint32_t first_run, std::uint32_t run_count) {
        const auto runs = doc_.runs();
        const auto spans = doc_.spans(first_run, run_count);
        std::size_t next_span = 0;
        std::vector<const InlineSpan*> open;
        const std::uint32_t end = first_run + run_count;
        for (std::uint32_t r = first_run; r < end; ++r) {
            bool skipped = false;
            while (next_span < spans.size() && spans[next_span].first_run == r) {
                const InlineSpan& span = spans[next_span++];
                if (span.kind == SpanKind::Image) {
                    write_image(span);
                    // The alt text is inside the tag; skip its runs and spans.
                    while (next_span < spans.size() && spans[next_span].first_run < span.run_end) {
                        ++next_span;
                    }
                    // The loop's own increment then moves on to run_end, the first run behind the
                    // image.
                    r = span.run_end - 1;
                    skipped = true;
                    break;
                }
                open_tag(span);
                open.push_back(&span);
            }
            if (!skipped) {
                write_run(runs[r]);
            }
            // A span with runs 2 to 4 has run_end 5 and closes after run 4. Inner spans are on top
            // of the stack, so several that end at the same run close in nesting order; after an
            // image this also closes a link around it.
            while (!open.empty() && open.back()->run_end <= r + 1) {
                close_tag(*open.back());
                open.pop_back();
            }
        }
        while (!open.empty()) {
            close_tag(*open.back());
            open.pop_back();
        }
    }

    void open_tag(const InlineSpan& span) {
        switch (span.kind) {
        case SpanKind::Emphasis:
            out_ += "<em>";
            break;
        case SpanKind::Strong:
            out_ += "<strong>";
            break;
        case SpanKind::Strikethrough:
            out_ += "<del>";
            break;
        case SpanKind::Code:
            out_ += "<code>";
            break;
        case SpanKind::Link: {
            out_ += "<a href=\"";
            // A link span without a link record still gets an empty href, which keeps its end tag
            // matched.
            if (span.link != kNone) {
                const Link& link = doc_.links()[span.link];
                append_url(out_, link.target);
                out_ += '"';
                if (!link.title.empty()) {
                    out_ += " title=\"";
                    append_escaped(out_, link.title);
                    out_ += '"';
                }
            } else {
                out_ += '"';
            }
            out_ += '>';
            break;
        }
        case SpanKind::Image:
            break;
        }
    }

    void close_tag(const InlineSpan& span) {
        switch (span.kind) {
        case SpanKind::Emphasis:
            out_ += "</em>";
            break;
        case SpanKind::Strong:
            out_ += "</strong>";
            break;
        case SpanKind::Strikethrough:
            out_ += "</del>";
            break;
        case SpanKind::Code:
            out_ += "</code>";
            break;
        case SpanKind::Link:
            out_ += "</a>";
            break;
        case SpanKind::Image:
            break;
        }
    }

    void write_image(const InlineSpan& span) {
        out_ += "<img src=\"";
        const Link* link = span.link != kNone ? &doc_.links()[span.link] : nullptr;
        if (link) {
            append_url(out_, link->target);
        }
        out_ += "\" alt=\"";
        // The alternative text is the plain shown text of the runs inside the image; emphasis or
        // links there leave no tags, since tags cannot stand in an attribute.
        const auto runs = doc_.runs();
        for (std::uint32_t r = span.first_run; r < span.run_end; ++r) {
            const InlineRun& run = runs[r];
            append_escaped(out_, run.kind == RunKind::SoftBreak ? std::string_view("\n")
                                                                : doc_.shown(run.shown()));
        }
        out_ += '"';
        if (link && !link->title.empty()) {
            out_ += " title=\"";
            append_escaped(out_, link->title);
            out_ += '"';
        }
        out_ += " />";
    }

    void write_run(const InlineRun& run) {
        const std::string_view text = doc_.shown(run.shown());
        switch (run.kind) {
        case RunKind::SoftBreak:
            out_ += '\n';
            return;
        case RunKind::HardBreak:
            out_ += "<br />\n";
            return;
        case RunKind::Math:
            out_ += "<span class=\"math inline\">";
            append_escaped(out_, text);
            out_ += "</span>";
            return;
        case RunKind::Text:
            break;
        }
        // The format bit marks text that was inline HTML in the source; without the option it is
        // escaped like other text.
        if ((run.format & format::RawHtml) && options_.raw_html) {
            out_ += text;
        } else {
            append_escaped(out_, text);
        }
    }

    const Document& doc_;
    const HtmlOptions& options_;
    std::string out_;
};

} // namespace

std::string to_html(const Document& document, const HtmlOptions& options) {
    return HtmlWriter(document, options).write();
}

} // namespace mdview
