/*
 * Turns a parsed requirement diagram into positioned boxes, link paths, labels and markers, and
 * can print the result as text. Boxes are sized from measured text and entered in a layered graph,
 * links join the same graph with the sizes of their labels, and one layout run then yields the
 * centres. A last pass moves the boxes onto those centres, cuts the link paths at the box outlines
 * and places the markers, so boxes must be final before links are handled. A box, its graph node
 * and its diagram node share one index, which is what ties the passes together.
 */
#include "layout_support.h"
#include "requirement_model.h"

#include "edge_geometry.h"
#include "layered_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>

namespace mermaid {

namespace {

// Mermaid's requirement box at a 16 px font: every text line takes a 23 px slot, 20 px between
// the name and the fields, 10 px of padding at each side.
constexpr double kSlot = 23.0 / 16;
// These are fractions of the font size, multiplied by em when used. At 16 px the stereotype
// baseline lies 24.5 px under the box top, the name at 47.5, the divider at 23 + 23 + 20 = 66 and
// the first field at 90.5. They depend on each other: kFieldsHeight leaves 12.5 px below the last
// field's baseline whatever the number of fields.
constexpr double kNameGap = 20.0 / 16;
constexpr double kPaddingX = 10.0 / 16;
constexpr double kFirstBaseline = 24.5 / 16;  // of the stereotype, from the box top
constexpr double kFieldsBaseline = 90.5 / 16; // of the first field
constexpr double kEmptyHeight = 60.0 / 16;    // a box with no fields
constexpr double kFieldsHeight = 80.0 / 16;   // plus one slot per field
constexpr double kLabelHeight = 21.0 / 16;

// Yields the fields in drawing order. Empty values are dropped, and since the caller derives the
// box height from the number of lines, an unset field takes up no room.
std::vector<std::string> field_lines(const RequirementNode& node) {
    std::vector<std::string> lines;
    auto add = [&](const char* key, const std::string& value) {
        if (!value.empty())
            lines.push_back(std::string(key) + ": " + value);
    };
    if (node.kind == RequirementKind::Element) {
        add("Type", node.type);
        add("Doc Ref", node.docref);
    } else {
        add("ID", node.id);
        add("Text", node.text);
        add("Risk", node.risk);
        add("Verification", node.verify_method);
    }
    return lines;
}

// Widths of the lines measured so far: stereotypes, risks, methods and relation names repeat.
class WidthCache {
public:
    explicit WidthCache(const FontStyle& style)
        : ascent(font_ascent(style))
        , height(font_height(style)) {}

    const double ascent, height;

    // The key is the text alone, so one cache must serve one style: a bold width stored here would
    // be handed back for the same words in regular type.
    double width(const std::string& text, const FontStyle& style) {
        auto it = m_widths.find(text);
        if (it == m_widths.end())
            it = m_widths.emplace(text, text_width(text, style)).first;
        return it->second;
    }

private:
    std::unordered_map<std::string, double> m_widths;
};

// One line shown exactly as given: stereotypes keep their angle brackets.
LabelBlock literal_label(std::string text, const FontStyle& style, WidthCache& widths) {
    LabelBlock block;
    block.style = style;
    block.line_step = style.size_px * 1.1;
    block.ascent = widths.ascent;
    TextLine line;
    // Measure before the next statement moves the text away.
    line.width = widths.width(text, style);
    line.runs.push_back({std::move(text), false, false});
    block.width = line.width;
    block.height = widths.height;
    block.lines.push_back(std::move(line));
    return block;
}

// A point along the path from its start (or end) that differs from that end point, for the
// direction the markers take.
Point neighbour(const CubicPath& path, bool at_end) {
    // The list must not be empty. Points within half a pixel of the end are passed over because
    // they give no usable direction.
    const std::vector<Point>& pts = path.points;
    Point end = at_end ? pts.back() : pts.front();
    for (std::size_t k = 1; k < pts.size(); ++k) {
        Point p = at_end ? pts[pts.size() - 1 - k] : pts[k];
        if (std::hypot(p.x - end.x, p.y - end.y) > 0.5)
            return p;
    }
    // With all points bunched together, a point 1 px above the end stands in, (10, 19) for an end
    // at (10, 20), so callers that divide by the distance never divide by zero.
    return {end.x, end.y - 1};
}

} // namespace

std::optional<RequirementLayout> layout_requirement_diagram(const RequirementDiagram& diagram,
                                                            const LayoutOptions& options,
                                                            double font_size) {
    const FontStyle font{font_size, false, false};
    const FontStyle bold{font_size, true, false};
    const double em = font_size;
    WidthCache widths(font); // regular text only
    RequirementLayout out;
    LayeredGraph graph;
    graph.direction = to_layered(diagram.direction);
    graph.node_spacing = options.node_spacing;
    graph.rank_spacing = options.rank_spacing / 2; // labelled edges take two ranks
    // A short crossing search: quicker, and its orders of these tree-like graphs are as good.
    graph.crossing_effort = 0.2;

    out.nodes.reserve(diagram.nodes.size());
    // Room for the links too, as a labelled edge can add a node of its own for the label.
    graph.nodes.reserve(diagram.nodes.size() + diagram.links.size());
    for (std::size_t i = 0; i < diagram.nodes.size(); ++i) {
        const RequirementNode& node = diagram.nodes[i];
        PlacedRequirement placed;
        placed.node = i;
        placed.stereotype = literal_label(
            std::string("<<") + requirement_kind_title(node.kind) + ">>", font, widths);
        // The name is bold and may span several lines, so it is measured apart from the cache of
        // regular widths.
        placed.name = layout_label(node.name, LabelSyntax::Plain, bold);
        double width = std::max(placed.stereotype.width, placed.name.width);
        for (std::string& line : field_lines(node)) {
            LabelBlock block = literal_label(std::move(line), font, widths);
            width = std::max(width, block.width);
            placed.fields.push_back(std::move(block));
        }
        // A name of several lines pushes everything under it down by its extra slots.
        placed.name_extra = (std::max<std::size_t>(1, placed.name.lines.size()) - 1) * kSlot * em;
        // At 16 px, two fields give 80 + 2 * 23 = 126 px and no fields give 60; a name of two
        // lines then adds 23.
        double height = placed.fields.empty()
                            ? kEmptyHeight * em
                            : kFieldsHeight * em + double(placed.fields.size()) * kSlot * em;
        placed.box = {0, 0, width + 2 * kPaddingX * em, height + placed.name_extra};
        // Boxes enter the graph before any edge does, which keeps graph index i equal to diagram
        // node i. The lookup in laid->centers relies on it.
        graph.nodes.push_back({placed.box.width, placed.box.height, -1});
        out.nodes.push_back(std::move(placed));
    }

    std::vector<LabelledEdge> edges;
    edges.reserve(diagram.links.size());
    out.links.reserve(diagram.links.size());
    for (std::size_t i = 0; i < diagram.links.size(); ++i) {
        const RequirementLink& link = diagram.links[i];
        PlacedRequirementLink placed;
        placed.link = i;
        placed.label =
            literal_label(std::string("<<") + relation_name(link.relation) + ">>", font, widths);
        placed.label_box.width = placed.label.width;
        placed.label_box.height = kLabelHeight * em;
        // Kept parallel to out.links: entry i is needed again after the layout to find the path
        // and the label node of link i.
        edges.push_back(add_labelled_edge(graph, link.from, link.to,
                                          {placed.label_box.width, placed.label_box.height}));
        out.links.push_back(std::move(placed));
    }

    auto laid = layered_layout(graph);
    // Without centres the boxes would all still sit at the origin, so the whole layout is given up
    // rather than returned in part.
    if (!laid)
        return std::nullopt;
    Rect bounds;
    bool empty = true;
    for (PlacedRequirement& placed : out.nodes) {
        Point c = laid->centers[placed.node];
        // The layout gives centres, while a Rect is held by its top left corner.
        placed.box.x = c.x - placed.box.width / 2;
        placed.box.y = c.y - placed.box.height / 2;
        placed.stereotype_baseline = placed.box.y + kFirstBaseline * em;
        placed.name_baseline = placed.stereotype_baseline + kSlot * em;
        placed.divider = placed.box.y + (2 * kSlot + kNameGap) * em + placed.name_extra;
        placed.fields_top = placed.box.y + kFieldsBaseline * em + placed.name_extra;
        placed.field_step = kSlot * em;
        include(bounds, empty, placed.box);
    }
    for (std::size_t i = 0; i < out.links.size(); ++i) {
        PlacedRequirementLink& placed = out.links[i];
        const RequirementLink& link = diagram.links[i];
        placed.path = labelled_edge_path(*laid, edges[i]);
        // Without a label node, the label goes midway between the path's ends: (0, 0) and (100,
        // 40) give (50, 20). This uses the path before it is clipped.
        Point c = edges[i].label_node ? laid->centers[*edges[i].label_node]
                                      : Point{(placed.path.start().x + placed.path.end().x) / 2,
                                              (placed.path.start().y + placed.path.end().y) / 2};
        placed.label_box.x = c.x - placed.label_box.width / 2;
        placed.label_box.y = c.y - placed.label_box.height / 2;
        Rect from = out.nodes[link.from].box, to = out.nodes[link.to].box;
        // A link from a node to itself is left unclipped, as both of its ends belong to the same
        // box.
        if (link.from != link.to) {
            clip_path_start(placed.path, [from](Point p) { return from.contains(p); });
            clip_path_end(placed.path, [to](Point p) { return to.contains(p); });
        }
        if (link.relation == RequirementRelation::Contains) {
            // The circled cross starts at the container's outline; the line runs through it.
            Point rim = placed.path.start();
            // This has to follow the clipping, since the start is the container's outline only
            // from then on.
            Point next = neighbour(placed.path, false);
            double d = std::hypot(next.x - rim.x, next.y - rim.y);
            // The extra 1 px keeps the circle off the outline. With the rim at (100, 50) and the
            // next point at (100, 80), d is 30 and the centre lands 10 px along, at (100, 60). The
            // radius is in pixels and does not grow with the font.
            double offset = kRequirementContainsRadius + 1;
            placed.contains_mark =
                Point{rim.x + (next.x - rim.x) / d * offset, rim.y + (next.y - rim.y) / d * offset};
            placed.contains_toward = next;
        } else {
            placed.arrow_tip = placed.path.end();
            placed.arrow_from = neighbour(placed.path, true);
        }
        include(bounds, empty, placed.label_box);
        for (const Point& p : placed.path.points)
            include(bounds, empty, {p.x, p.y, 0, 0});
        if (placed.contains_mark)
            include(bounds, empty,
                    {placed.contains_mark->x - kRequirementContainsRadius,
                     placed.contains_mark->y - kRequirementContainsRadius,
                     2 * kRequirementContainsRadius, 2 * kRequirementContainsRadius});
    }
    out.bounds = bounds;
    return out;
}

// Coordinates are rounded to whole pixels. Nodes are given by their top left corner but labels by
// their centre. An element at the origin without fields, 100 px wide in a 16 px font, reads "node
// a 0,0 100x60 divider 66 fields 0".
std::string dump_requirement_layout(const RequirementDiagram& diagram,
                                    const RequirementLayout& layout) {
    std::string out;
    char line[256];
    for (const PlacedRequirement& placed : layout.nodes) {
        const Rect& b = placed.box;
        std::snprintf(line, sizeof line, "node %s %.0f,%.0f %.0fx%.0f divider %.0f fields %zu\n",
                      diagram.nodes[placed.node].name.c_str(), b.x, b.y, b.width, b.height,
                      placed.divider, placed.fields.size());
        out += line;
    }
    for (const PlacedRequirementLink& placed : layout.links) {
        const RequirementLink& link = diagram.links[placed.link];
        Point a = placed.path.start(), e = placed.path.end();
        std::snprintf(line, sizeof line, "link %s %s %s %.0f,%.0f -> %.0f,%.0f label %.0f,%.0f\n",
                      diagram.nodes[link.from].name.c_str(), relation_name(link.relation),
                      diagram.nodes[link.to].name.c_str(), a.x, a.y, e.x, e.y,
                      placed.label_box.center().x, placed.label_box.center().y);
        out += line;
    }
    std::snprintf(line, sizeof line, "bounds %.0f,%.0f %.0fx%.0f\n", layout.bounds.x,
                  layout.bounds.y, layout.bounds.width, layout.bounds.height);
    out += line;
    return out;
}

} // namespace mermaid
