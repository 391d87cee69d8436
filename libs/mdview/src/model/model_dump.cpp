/*
 * Writes a document as indented text, with one header line per block in the order the model stores
 * them. A header holds the kind, the attributes of that kind, the source range and, for leaves,
 * the quoted shown text. Paragraphs, headings and table cells with inline runs add a line for
 * those runs. The helpers append to one shared string, so the order of the appends is the output
 * format.
 */
#include "mdview/model_dump.h"

#include <string_view>

namespace mdview {
namespace {

std::string_view kind_name(BlockKind kind) {
    switch (kind) {
    case BlockKind::BlockQuote:
        return "BlockQuote";
    case BlockKind::List:
        return "List";
    case BlockKind::ListItem:
        return "ListItem";
    case BlockKind::Paragraph:
        return "Paragraph";
    case BlockKind::Heading:
        return "Heading";
    case BlockKind::ThematicBreak:
        return "ThematicBreak";
    case BlockKind::CodeBlock:
        return "CodeBlock";
    case BlockKind::HtmlBlock:
        return "HtmlBlock";
    case BlockKind::DisplayMath:
        return "DisplayMath";
    case BlockKind::FrontMatter:
        return "FrontMatter";
    case BlockKind::Table:
        return "Table";
    }
    // Reached only by a value outside the listed kinds. With no default label, a compiler that
    // checks enum switches can point out a kind that has no name here.
    return "?";
}

// Escapes line breaks, tabs, quotes and backslashes, so a text stays on one line and its closing
// quote is unambiguous. Other bytes pass unchanged, including multi-byte UTF-8 and carriage
// returns.
void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    out += '"';
}

// Collects the names first, so a plain text run adds no empty braces. Names follow the order of
// kNames and the break kind comes last: a strong link run that is a hard break gives
// {strong,link,hard}.
void append_formats(std::string& out, const InlineRun& run) {
    static constexpr std::pair<std::uint16_t, std::string_view> kNames[] = {
        {format::Emphasis, "em"}, {format::Strong, "strong"}, {format::Strikethrough, "del"},
        {format::Code, "code"},   {format::Link, "link"},     {format::Image, "img"},
        {format::Math, "math"},   {format::RawHtml, "html"},  {format::Autolink, "auto"},
    };
    std::string names;
    for (const auto& [bit, name] : kNames) {
        if (run.format & bit) {
            names += names.empty() ? "" : ",";
            names += name;
        }
    }
    if (run.kind == RunKind::SoftBreak) {
        names += names.empty() ? "soft" : ",soft";
    } else if (run.kind == RunKind::HardBreak) {
        names += names.empty() ? "hard" : ",hard";
    }
    if (!names.empty()) {
        out += '{';
        out += names;
        out += '}';
    }
}

void append_runs(std::string& out, const Document& document, std::span<const InlineRun> runs,
                 std::string_view indent) {
    if (runs.empty()) {
        return;
    }
    // One space here and one before each run put the line two columns deeper than its block's
    // header.
    out += indent;
    out += " ";
    for (const InlineRun& run : runs) {
        out += ' ';
        append_quoted(out, document.shown(run.shown()));
        append_formats(out, run);
    }
    out += '\n';
}

} // namespace

std::string dump_document(const Document& document) {
    std::string out;
    for (const Block& block : document.blocks()) {
        // Two spaces per nesting level, so depth 3 is indented by six.
        const std::string indent(std::size_t{block.depth} * 2, ' ');
        out += indent;
        out += kind_name(block.kind);
        if (block.kind == BlockKind::Heading) {
            out += " level=";
            out += std::to_string(block.level);
            out += (block.flags & block_flag::Setext) ? " setext" : "";
        }
        if (block.kind == BlockKind::List) {
            out += (block.flags & block_flag::Ordered)
                       ? " ordered start=" + std::to_string(block.number)
                       : std::string(" bullet");
            out += (block.flags & block_flag::Tight) ? " tight" : " loose";
        }
        if (block.kind == BlockKind::ListItem && (block.flags & block_flag::Task)) {
            out += (block.flags & block_flag::Checked) ? " task=checked" : " task=open";
        }
        if (const CodeInfo* code = document.code_info(block)) {
            out += (block.flags & block_flag::Fenced) ? " fenced" : " indented";
            if (code->lang) {
                out += " lang=";
                out += *code->lang;
            }
        }
        if (block.kind == BlockKind::Table) {
            // For a table block, extra is the index into the document's tables. Columns are
            // printed before rows: three columns and two rows give 3x2.
            const Table& table = document.tables()[block.extra];
            out += ' ';
            out += std::to_string(table.columns);
            out += 'x';
            out += std::to_string(table.rows);
        }
        out += " src=";
        out += std::to_string(block.source.start);
        out += "..";
        out += std::to_string(block.source.end);
        // Containers print no text of their own, since their leaves follow on later lines.
        if (!is_container(block.kind)) {
            out += ' ';
            append_quoted(out, document.shown(block.shown));
        }
        out += '\n';
        if (block.kind == BlockKind::Table) {
            // Each cell with runs gets its own line, and a cell without runs leaves no line at
            // all.
            for (const TableCell& cell : document.table_cells(block)) {
                append_runs(out, document, document.runs(cell), indent);
            }
        } else if (block.kind == BlockKind::Paragraph || block.kind == BlockKind::Heading) {
            append_runs(out, document, document.runs(block), indent);
        }
    }
    return out;
}

} // namespace mdview
