#include "layout_support.h"
#include "requirement_model.h"

#include "edge_geometry.h"
#include "layered_layout.h"

#include <algorithm>
#include <cstdio>

namespace mermaid {

namespace {

constexpr double kPaddingX = 20;
constexpr double kPaddingY = 10;
constexpr double kDividerGap = 8;
constexpr double kFieldWrap = 320;
constexpr double kLabelPadding = 2;
constexpr double kArrowLength = 10;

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

// One line shown exactly as given: stereotypes keep their angle brackets.
LabelBlock literal_label(std::string text, const FontStyle& style) {
    LabelBlock block;
    block.style = style;
    block.line_step = style.size_px * 1.1;
    block.ascent = font_ascent(style);
    TextLine line;
    line.width = text_width(text, style);
    line.runs.push_back({std::move(text), false, false});
    block.width = line.width;
    block.height = font_height(style);
    block.lines.push_back(std::move(line));
    return block;
}

} // namespace

std::optional<RequirementLayout> layout_requirement_diagram(const RequirementDiagram& diagram,
                                                            const LayoutOptions& options,
                                                            double font_size) {
    const FontStyle font{font_size, false, false};
    const FontStyle bold{font_size, true, false};
    RequirementLayout out;
    LayeredGraph graph;
    graph.direction = to_layered(diagram.direction);
    graph.node_spacing = options.node_spacing;
    graph.rank_spacing = options.rank_spacing / 2; // labelled edges take two ranks

    for (std::size_t i = 0; i < diagram.nodes.size(); ++i) {
        const RequirementNode& node = diagram.nodes[i];
        PlacedRequirement placed;
        placed.node = i;
        placed.stereotype =
            literal_label(std::string("<<") + requirement_kind_title(node.kind) + ">>", font);
        placed.name = layout_label(node.name, LabelSyntax::Plain, bold);
        double width = std::max(placed.stereotype.width, placed.name.width);
        double fields_height = 0;
        for (const std::string& line : field_lines(node)) {
            LabelBlock block = layout_label(line, LabelSyntax::Plain, font, kFieldWrap);
            width = std::max(width, block.width);
            fields_height += block.height;
            placed.fields.push_back(std::move(block));
        }
        double head = placed.stereotype.height + placed.name.height;
        double height = kPaddingY + head + kDividerGap +
                        (placed.fields.empty() ? 0 : fields_height + kDividerGap) + kPaddingY;
        placed.box = {0, 0, width + 2 * kPaddingX, height};
        graph.nodes.push_back({placed.box.width, placed.box.height, -1});
        out.nodes.push_back(std::move(placed));
    }

    std::vector<LabelledEdge> edges;
    for (std::size_t i = 0; i < diagram.links.size(); ++i) {
        const RequirementLink& link = diagram.links[i];
        PlacedRequirementLink placed;
        placed.link = i;
        placed.label = literal_label(std::string("<<") + relation_name(link.relation) + ">>", font);
        placed.label_box.width = placed.label.width + 2 * kLabelPadding;
        placed.label_box.height = placed.label.height + 2 * kLabelPadding;
        edges.push_back(add_labelled_edge(graph, link.from, link.to,
                                          {placed.label_box.width, placed.label_box.height}));
        out.links.push_back(std::move(placed));
    }

    auto laid = layered_layout(graph);
    if (!laid)
        return std::nullopt;
    Rect bounds;
    bool empty = true;
    for (PlacedRequirement& placed : out.nodes) {
        Point c = laid->centers[placed.node];
        placed.box.x = c.x - placed.box.width / 2;
        placed.box.y = c.y - placed.box.height / 2;
        placed.divider = placed.box.y + kPaddingY + placed.stereotype.height + placed.name.height +
                         kDividerGap / 2;
        placed.fields_top = placed.divider + kDividerGap / 2;
        include(bounds, empty, placed.box);
    }
    for (std::size_t i = 0; i < out.links.size(); ++i) {
        PlacedRequirementLink& placed = out.links[i];
        const RequirementLink& link = diagram.links[i];
        placed.path = labelled_edge_path(*laid, edges[i]);
        Point c = edges[i].label_node ? laid->centers[*edges[i].label_node]
                                      : Point{(placed.path.start().x + placed.path.end().x) / 2,
                                              (placed.path.start().y + placed.path.end().y) / 2};
        placed.label_box.x = c.x - placed.label_box.width / 2;
        placed.label_box.y = c.y - placed.label_box.height / 2;
        Rect from = out.nodes[link.from].box, to = out.nodes[link.to].box;
        if (link.from != link.to) {
            clip_path_start(placed.path, [from](Point p) { return from.contains(p); });
            clip_path_end(placed.path, [to](Point p) { return to.contains(p); });
        }
        if (link.relation == RequirementRelation::Contains) {
            // The circled cross sits on the container's outline, the line runs from its rim.
            Point rim = placed.path.start();
            shorten_path_start(placed.path, 2 * kRequirementContainsRadius);
            Point beyond = placed.path.start();
            placed.contains_mark = Point{(rim.x + beyond.x) / 2, (rim.y + beyond.y) / 2};
        } else {
            placed.arrow_tip = placed.path.end();
            shorten_path_end(placed.path, kArrowLength);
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
