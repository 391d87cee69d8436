#include "er_layout.h"
#include "layout_support.h"

#include "edge_geometry.h"
#include "layered_layout.h"
#include "text_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace mermaid {

namespace {

// Entity boxes as Mermaid sizes them; its entity diagrams use a smaller font than flowcharts.
constexpr double kFontScale = 12.0 / 16.0;
constexpr double kEntityPadding = 15;
constexpr double kMinEntityWidth = 100;
constexpr double kMinEntityHeight = 75;
constexpr double kCellPadding = 8;
constexpr double kEdgeLabelPadding = 2;
constexpr double kMarkerRoom = 40;

std::string join_keys(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys) {
        if (!text.empty())
            text += ",";
        text += key;
    }
    return text;
}

// The entity at the origin: name row and attribute table with columns as wide as their
// widest cell; extra width goes to the last column.
// Attribute types, keys and names repeat across entities; each distinct text is measured once.
class WidthCache {
public:
    explicit WidthCache(const FontStyle& font)
        : m_font(font) {}
    double operator()(const std::string& text) {
        auto [it, added] = m_widths.try_emplace(text, 0.0);
        if (added)
            it->second = text_width(text, m_font);
        return it->second;
    }

private:
    FontStyle m_font;
    std::unordered_map<std::string, double> m_widths;
};

PlacedEntity measure_entity(const ErEntity& entity, const FontStyle& font, WidthCache& width_of) {
    PlacedEntity placed;
    placed.name = layout_label(entity.alias ? *entity.alias : entity.id, LabelSyntax::Plain, font);
    const double line_h = font_height(font);
    if (entity.attributes.empty()) {
        double w = std::max(kMinEntityWidth, placed.name.width + 2 * kEntityPadding);
        double h = std::max(kMinEntityHeight, placed.name.height + 2 * kEntityPadding);
        placed.box = {0, 0, w, h};
        placed.name_center = {w / 2, h / 2};
        return placed;
    }
    bool has_keys = false, has_comments = false;
    for (const ErAttribute& a : entity.attributes) {
        has_keys = has_keys || !a.keys.empty();
        has_comments = has_comments || !a.comment.empty();
    }
    std::vector<std::vector<std::string>> texts;
    std::size_t columns = 2 + (has_keys ? 1 : 0) + (has_comments ? 1 : 0);
    std::vector<double> widths(columns, 0);
    for (const ErAttribute& a : entity.attributes) {
        std::vector<std::string> row{decode_entities(a.type), decode_entities(a.name)};
        if (has_keys)
            row.push_back(join_keys(a.keys));
        if (has_comments)
            row.push_back(decode_entities(a.comment));
        for (std::size_t c = 0; c < columns; ++c)
            widths[c] = std::max(widths[c], width_of(row[c]) + 2 * kCellPadding);
        texts.push_back(std::move(row));
    }
    double table_width = 0;
    for (double w : widths)
        table_width += w;
    double width = std::max({kMinEntityWidth, placed.name.width + 2 * kEntityPadding, table_width});
    widths.back() += width - table_width;
    const double name_h = placed.name.height + 2 * kCellPadding;
    const double row_h = line_h + 2 * kCellPadding;
    placed.name_center = {width / 2, name_h / 2};
    double y = name_h;
    const double ascent = font_ascent(font);
    for (const auto& row : texts) {
        placed.rows.push_back({0, y, width, row_h});
        std::vector<ErCell> cells;
        double x = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            cells.push_back(
                {{x, y, widths[c], row_h}, row[c], {x + kCellPadding, y + kCellPadding + ascent}});
            x += widths[c];
        }
        placed.cells.push_back(std::move(cells));
        y += row_h;
    }
    placed.box = {0, 0, width, y};
    return placed;
}

void move_entity(PlacedEntity& placed, Point center) {
    double dx = center.x - placed.box.width / 2, dy = center.y - placed.box.height / 2;
    placed.box.x += dx;
    placed.box.y += dy;
    placed.name_center = {placed.name_center.x + dx, placed.name_center.y + dy};
    for (Rect& row : placed.rows) {
        row.x += dx;
        row.y += dy;
    }
    for (auto& row : placed.cells)
        for (ErCell& cell : row) {
            cell.box.x += dx;
            cell.box.y += dy;
            cell.text_start = {cell.text_start.x + dx, cell.text_start.y + dy};
        }
}

} // namespace

double er_marker_length(ErCardinality cardinality) {
    switch (cardinality) {
    case ErCardinality::ExactlyOne:
        return 15;
    case ErCardinality::ZeroOrOne:
        return 27;
    case ErCardinality::OneOrMore:
        return 22;
    case ErCardinality::ZeroOrMore:
        return 34;
    }
    return 0;
}

std::optional<ErLayout> layout_er_diagram(const ErDiagram& diagram, const LayoutOptions& options,
                                          double font_size) {
    const FontStyle font{font_size * kFontScale, false, false};
    ErLayout out;
    out.font = font;
    LayeredGraph graph;
    graph.direction = to_layered(diagram.direction);
    graph.node_spacing = options.node_spacing;
    // Between an entity and a relationship's label there must be room for the widest marker.
    graph.rank_spacing = std::max(options.rank_spacing / 2, kMarkerRoom);
    WidthCache width_of(font);
    for (std::size_t i = 0; i < diagram.entities.size(); ++i) {
        PlacedEntity placed = measure_entity(diagram.entities[i], font, width_of);
        placed.index = i;
        graph.nodes.push_back({placed.box.width, placed.box.height, -1});
        out.entities.push_back(std::move(placed));
    }
    std::vector<LabelledEdge> edges;
    for (const ErRelation& relation : diagram.relations) {
        Size label_size;
        if (!relation.label.empty()) {
            LabelBlock label = layout_label(relation.label, LabelSyntax::Plain, font);
            label_size = {label.width + 2 * kEdgeLabelPadding,
                          label.height + 2 * kEdgeLabelPadding};
        }
        edges.push_back(add_labelled_edge(graph, diagram.entity_index.at(relation.from),
                                          diagram.entity_index.at(relation.to), label_size));
    }
    auto laid = layered_layout(graph);
    if (!laid)
        return std::nullopt;

    Rect bounds;
    bool empty = true;
    for (PlacedEntity& placed : out.entities) {
        move_entity(placed, laid->centers[placed.index]);
        include(bounds, empty, placed.box);
    }
    for (std::size_t r = 0; r < diagram.relations.size(); ++r) {
        const ErRelation& relation = diagram.relations[r];
        PlacedErRelation placed;
        placed.index = r;
        placed.path = labelled_edge_path(*laid, edges[r]);
        Rect from = out.entities[diagram.entity_index.at(relation.from)].box;
        Rect to = out.entities[diagram.entity_index.at(relation.to)].box;
        clip_path_start(placed.path, [from](Point p) { return from.contains(p); });
        clip_path_end(placed.path, [to](Point p) { return to.contains(p); });
        if (edges[r].label_node) {
            placed.label = layout_label(relation.label, LabelSyntax::Plain, font);
            Point c = laid->centers[*edges[r].label_node];
            placed.label_box = Rect{c.x - placed.label.width / 2 - kEdgeLabelPadding,
                                    c.y - placed.label.height / 2 - kEdgeLabelPadding,
                                    placed.label.width + 2 * kEdgeLabelPadding,
                                    placed.label.height + 2 * kEdgeLabelPadding};
            include(bounds, empty, *placed.label_box);
        }
        for (const Point& p : placed.path.points)
            include(bounds, empty, {p.x, p.y, 0, 0});
        out.relations.push_back(std::move(placed));
    }
    // Markers stand out to the sides of the line by up to 9 px.
    bounds = {bounds.x - 9, bounds.y - 9, bounds.width + 18, bounds.height + 18};
    out.bounds = bounds;
    return out;
}

std::string dump_er_layout(const ErDiagram& diagram, const ErLayout& layout) {
    std::string out;
    char buffer[256];
    auto rect = [&](const Rect& r) {
        std::snprintf(buffer, sizeof buffer, "(%.0f,%.0f %.0fx%.0f)", r.x, r.y, r.width, r.height);
        return std::string(buffer);
    };
    out += "bounds " + rect(layout.bounds) + "\n";
    for (const PlacedEntity& placed : layout.entities) {
        out += "entity " + diagram.entities[placed.index].id + " " + rect(placed.box) +
               " rows=" + std::to_string(placed.rows.size());
        if (!placed.cells.empty())
            out += " columns=" + std::to_string(placed.cells.front().size());
        out += "\n";
    }
    for (const PlacedErRelation& placed : layout.relations) {
        const ErRelation& relation = diagram.relations[placed.index];
        std::snprintf(buffer, sizeof buffer, " from=(%.0f,%.0f) to=(%.0f,%.0f) pieces=%zu",
                      placed.path.start().x, placed.path.start().y, placed.path.end().x,
                      placed.path.end().y, (placed.path.points.size() - 1) / 3);
        out += "relation " + relation.from + "->" + relation.to + buffer;
        if (placed.label_box)
            out += " label=" + rect(*placed.label_box);
        out += "\n";
    }
    return out;
}

} // namespace mermaid
