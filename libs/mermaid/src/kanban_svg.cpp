/*
 * Draws a laid-out board as SVG and takes board source all the way to that output. render_kanban
 * parses, reads the column width and ticket address from the configuration, lays the board out and
 * calls write_kanban_svg. That function paints each column and then its cards, noting the group of
 * each ticket that has an address. Once the SVG text is finished, a second pass wraps those groups
 * in anchors, relying on the notes being in drawing order.
 */
#include "kanban_model.h"

#include "diagram_context.h"
#include "svg_writer.h"
#include "theme_palette.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace mermaid {

namespace {

constexpr double kPadding = 10; // around the board
constexpr double kRadius = 5;
constexpr double kPriorityWidth = 4;
// Has to agree with the card padding in the layout, which wraps the text and fits the metadata row
// with the same 10 units.
constexpr double kCardPadding = 10;
constexpr double kUnderlineDrop = 2;

std::string lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values other than EOF, so bytes above 127 pass through
    // unsigned char first.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The bar on a card's left edge by priority; "Medium" and unknown ones have none.
std::optional<Rgba> priority_color(const std::string& priority) {
    std::string p = lower(priority);
    if (p == "very high")
        return Rgba{255, 0, 0, 1};
    if (p == "high")
        return Rgba{255, 165, 0, 1};
    if (p == "low")
        return Rgba{0, 0, 255, 1};
    if (p == "very low")
        return Rgba{173, 216, 230, 1};
    return std::nullopt;
}

// Columns take the theme's section scale from its third colour on, a shade lighter than the
// scale's stored colours (those are darkened for mind maps and timelines).
std::size_t section_of(std::size_t column) {
    // Column 0 takes colour 2, column 9 takes 11 and column 10 wraps to 0; after twelve columns
    // the colours repeat.
    return (column + 2) % 12;
}

// The ticket's address: the base URL with "#TICKET#" replaced by the ticket, percent-encoded
// so that the ticket stays one path or query component. Only web addresses become links.
std::optional<std::string> ticket_url(const std::string& base, std::string_view ticket) {
    // The scheme is compared in lower case, so "HTTPS" is accepted too.
    std::string scheme = lower(base.substr(0, base.find(':')));
    if (base.find("#TICKET#") == std::string::npos || (scheme != "http" && scheme != "https"))
        return std::nullopt;
    std::string encoded;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char ch : ticket) {
        unsigned char c = static_cast<unsigned char>(ch);
        // These characters stand as they are and other bytes become a percent sign and two hex
        // digits: "AB 1/2" turns into "AB%201%2F2". A multi-byte character is encoded byte by
        // byte.
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    std::string url = base;
    // Replaces each occurrence, not just the first. The 8 is the length of the placeholder, and
    // the search resumes behind the inserted ticket.
    for (std::size_t at = url.find("#TICKET#"); at != std::string::npos;
         at = url.find("#TICKET#", at + encoded.size()))
        url.replace(at, 8, encoded);
    return url;
}

// Lines set left-aligned from `x`, the first one's box top at `top`; baselines one em down,
// as Mermaid sets its labels.
void left_lines(SvgWriter& svg, const LabelBlock& block, double x, double top, const Rgba& color) {
    LabelBlock one;
    one.style = block.style;
    one.line_step = block.line_step;
    one.ascent = block.ascent;
    // With the height set to the ascent, the one-line block ends at its baseline, so the centre
    // passed to label below is half an ascent above that baseline.
    one.height = block.ascent;
    one.lines.resize(1);
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        one.lines[0] = block.lines[i];
        // Each line carries its own width, because label places by the centre: x plus half that
        // width puts the left edge at x for short and long lines alike.
        one.width = block.lines[i].width;
        // At size 16 and step 17.6, a block with its top at 25 has baselines at 41 and 58.6.
        double baseline = top + block.style.size_px + double(i) * block.line_step;
        svg.label(one, {x + one.width / 2, baseline - one.height / 2}, color);
    }
}

// One entry for each ticket drawn as a link, kept until the SVG text is complete.
struct Link {
    std::string group; // the ticket's group id
    std::string url;
};

} // namespace

std::string write_kanban_svg(const KanbanBoard& board, const KanbanLayout& layout,
                             const Palette& palette, const LayoutOptions& options,
                             const std::string& ticket_base_url) {
    (void)options;
    const Rect& b = layout.bounds;
    SvgWriter svg({b.x - kPadding, b.y - kPadding, b.width + 2 * kPadding, b.height + 2 * kPadding},
                  palette.font_family);
    std::vector<Link> links;
    // Columns and cards are matched with the board by index, so the layout must have been made
    // from this board.
    for (std::size_t c = 0; c < layout.columns.size(); ++c) {
        const PlacedKanbanColumn& column = layout.columns[c];
        svg.begin_group("column-" + std::to_string(c));
        const std::size_t section = section_of(c);
        const Rgba fill = lighten(palette.scale[section], 10);
        svg.rect(column.box, Paint{fill, fill, 1, {}}, kRadius);
        // The title is centred as a block by its widest line; its lines stay left-aligned with
        // each other.
        left_lines(svg, column.title, column.box.center().x - column.title.width / 2,
                   column.title_top, palette.scale_text[section]);
        for (std::size_t k = 0; k < column.cards.size(); ++k) {
            const PlacedKanbanCard& placed = column.cards[k];
            const KanbanCard& card = board.columns[c].cards[k];
            const Rect& r = placed.box;
            svg.rect(r, Paint{palette.background, palette.node_border, 1, {}}, kRadius);
            if (auto bar = priority_color(card.priority))
                svg.line({r.x + 2, r.y + 2}, {r.x + 2, r.bottom() - 2},
                         Paint{std::nullopt, *bar, kPriorityWidth, {}});
            left_lines(svg, placed.text, r.x + kCardPadding, placed.text_top, palette.text);
            const double meta_top = placed.ticket_top;
            if (!placed.ticket.empty()) {
                auto url = ticket_url(ticket_base_url, card.ticket);
                if (url) {
                    // A link: bold, between the text and the border colour, underlined.
                    std::string id = "ticket-" + std::to_string(c) + "-" + std::to_string(k);
                    svg.begin_group(id);
                    // The id is moved away here, so the group has to be opened first.
                    links.push_back({std::move(id), std::move(*url)});
                    LabelBlock bold = placed.ticket;
                    bold.style.bold = true;
                    const Rgba& t = palette.text;
                    const Rgba& e = palette.node_border;
                    const Rgba ink{(t.r + e.r) / 2, (t.g + e.g) / 2, (t.b + e.b) / 2, 1};
                    left_lines(svg, bold, r.x + kCardPadding, meta_top, ink);
                    for (std::size_t i = 0; i < placed.ticket.lines.size(); ++i) {
                        // The same baseline as in left_lines, dropped by 2: a row at 100 with size
                        // 16 is underlined at 118.
                        double y = meta_top + placed.ticket.style.size_px +
                                   double(i) * placed.ticket.line_step + kUnderlineDrop;
                        svg.line({r.x + kCardPadding, y},
                                 {r.x + kCardPadding + placed.ticket.lines[i].width, y},
                                 Paint{std::nullopt, ink, 1, {}});
                    }
                    svg.end_group();
                } else {
                    left_lines(svg, placed.ticket, r.x + kCardPadding, meta_top, palette.text);
                }
            }
            if (!placed.assigned.empty())
                left_lines(svg, placed.assigned, r.right() - kCardPadding - placed.assigned.width,
                           placed.assigned_top, palette.text);
        }
        svg.end_group();
    }
    std::string out = svg.finish();
    // Each ticket's group (text and underline, nothing nested) becomes a link's content.
    std::size_t from = 0;
    // Searching on from the previous link avoids rescanning the text, and works because links were
    // collected in the order their groups were written. The search strings must match the writer's
    // group tags exactly, newline included; a group that isn't found is left unlinked.
    for (const Link& link : links) {
        std::size_t open = out.find("<g id=\"" + link.group + "\">", from);
        std::size_t close = open == std::string::npos ? open : out.find("</g>\n", open);
        if (close == std::string::npos)
            continue;
        // The closing tag goes in first, since inserting at the later position leaves open valid.
        // The 5 skips "</g>" and its newline.
        out.insert(close + 5, "</a>\n");
        std::string anchor = "<a href=\"" + SvgWriter::escape(link.url) + "\" target=\"_blank\">\n";
        out.insert(open, anchor);
        // The closing tag moved right by the anchor's length, so this lands just behind the
        // wrapped group.
        from = close + 5 + anchor.size();
    }
    return out;
}

Result render_kanban(const DiagramContext& context) {
    auto parsed = parse_kanban(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    const KanbanBoard& board = std::get<KanbanBoard>(parsed);
    // A source with no items parses without error, so the empty board is turned into an error
    // here, placed at the keyword's line.
    if (board.columns.empty())
        return Error{"The Kanban board has no columns", context.preamble.keyword_line, 1};
    const ConfigTree& config = context.preamble.config;
    double width = config.number("kanban.sectionWidth").value_or(kKanbanColumnWidth);
    // A width of 5000 becomes 1000 and 10 becomes 50. Infinity and NaN fall back to the default,
    // as clamp would let NaN through into the layout.
    width = std::isfinite(width) ? std::clamp(width, 50.0, 1000.0) : kKanbanColumnWidth;
    return write_kanban_svg(board, layout_kanban(board, context.palette.font_size, width),
                            context.palette, context.layout,
                            config.text("kanban.ticketBaseUrl").value_or(""));
}

} // namespace mermaid
