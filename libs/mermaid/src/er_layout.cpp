#include "er_layout.h"
#include "layout_support.h"

#include "edge_geometry.h"
#include "layered_layout.h"
#include "text_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <unordered_map>

namespace mermaid {

namespace {

// Entity boxes as Mermaid sizes them at its 16 px text: attribute rows twice the line height,
// columns 12.5 px of padding either side of their widest text.
constexpr double kNamePaddingX = 25;
constexpr double kBareNamePaddingX = 20; // an entity without attributes
constexpr double kBareNamePaddingY = 30;
constexpr double kMinEntityWidth = 100;
constexpr double kMinEntityHeight = 75;
constexpr double kCellPaddingX = 12.5;
// Between an entity and a relationship's label there must be room for the longest marker.
constexpr double kMarkerRoom = 40;
// Labels of one rank sit closer together than entities do, as in Mermaid's layout.
constexpr double kLabelSpacing = 20;

std::string join_keys(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys) {
        if (!text.empty())
            text += ",";
        text += key;
    }
    return text;
}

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

// The entity at the origin: a name row over the attribute table, whose columns are as wide
// as their widest cell; width the name needs beyond the table is shared among the columns.
PlacedEntity measure_entity(const ErEntity& entity, const FontStyle& font, WidthCache& width_of) {
    PlacedEntity placed;
    placed.name = layout_label(entity.alias ? *entity.alias : entity.id, LabelSyntax::Plain, font);
    const double line_h = font_height(font);
    if (entity.attributes.empty()) {
        double w = std::max(kMinEntityWidth, placed.name.width + 2 * kBareNamePaddingX);
        double h = std::max(kMinEntityHeight, placed.name.height + 2 * kBareNamePaddingY);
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
    texts.reserve(entity.attributes.size());
    std::size_t columns = 2 + (has_keys ? 1 : 0) + (has_comments ? 1 : 0);
    std::vector<double> widths(columns, 0);
    for (const ErAttribute& a : entity.attributes) {
        std::vector<std::string> row{decode_entities(a.type), decode_entities(a.name)};
        if (has_keys)
            row.push_back(join_keys(a.keys));
        if (has_comments)
            row.push_back(decode_entities(a.comment));
        for (std::size_t c = 0; c < columns; ++c)
            widths[c] = std::max(widths[c], width_of(row[c]) + 2 * kCellPaddingX);
        texts.push_back(std::move(row));
    }
    double table_width = 0;
    for (double w : widths)
        table_width += w;
    double width = std::max({kMinEntityWidth, placed.name.width + 2 * kNamePaddingX, table_width});
    for (double& w : widths)
        w += (width - table_width) / double(columns);
    // Rows are twice the line height with the text in the middle; so is the name's row
    // unless the name has more lines.
    const double row_h = 2 * line_h;
    const double name_h = std::max(row_h, placed.name.height + line_h);
    placed.name_center = {width / 2, name_h / 2};
    double y = name_h;
    const double baseline = line_h / 2 + font_ascent(font);
    placed.rows.reserve(texts.size());
    placed.cells.reserve(texts.size());
    for (auto& row : texts) {
        placed.rows.push_back({0, y, width, row_h});
        std::vector<ErCell> cells;
        cells.reserve(columns);
        double x = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            cells.push_back(
                {{x, y, widths[c], row_h}, std::move(row[c]), {x + kCellPaddingX, y + baseline}});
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

// Where the ray from the box's centre towards `toward` leaves the box.
Point border_towards(const Rect& box, Point from, Point toward) {
    double dx = toward.x - from.x, dy = toward.y - from.y;
    double t = 1;
    if (std::abs(dx) > 1e-9)
        t = std::min(t, (dx > 0 ? box.right() - from.x : from.x - box.x) / std::abs(dx));
    if (std::abs(dy) > 1e-9)
        t = std::min(t, (dy > 0 ? box.bottom() - from.y : from.y - box.y) / std::abs(dy));
    t = std::max(t, 0.0);
    return {from.x + dx * t, from.y + dy * t};
}

// A relationship's line as Mermaid draws it: a basis curve from the first entity's border
// through the route's inner points (the label's centre among them) to the second's border.
CubicPath relation_curve(std::vector<Point> route, const Rect& from, const Rect& to) {
    while (route.size() > 2 && from.contains(route[1]))
        route.erase(route.begin() + 1);
    while (route.size() > 2 && to.contains(route[route.size() - 2]))
        route.erase(route.end() - 2);
    Point start = border_towards(from, from.center(), route[1]);
    Point end = border_towards(to, to.center(), route[route.size() - 2]);
    route.front() = start;
    route.back() = end;
    return basis_path(route);
}

// A basis curve passes through a point only when it lies midway between its neighbours on a
// line: the route goes in and out of the label along the rank direction, so that the curve
// crosses the label's middle. A route that turns back at the label (both neighbours on one
// side of it) passes it across instead.
void through_label(std::vector<Point>& route, std::size_t at, Point center, const LabelBlock& label,
                   bool vertical) {
    if (at == 0 || at + 1 >= route.size())
        return;
    route[at] = center;
    Point before = route[at - 1], after = route[at + 1];
    double half_along = (vertical ? label.height : label.width) / 2 + kEdgeLabelPadding;
    double half_across = (vertical ? label.width : label.height) / 2 + kEdgeLabelPadding;
    double along_in = vertical ? center.y - before.y : center.x - before.x;
    double along_out = vertical ? after.y - center.y : after.x - center.x;
    Point step;
    if (along_in * along_out > 0 && std::abs(along_in) > half_along &&
        std::abs(along_out) > half_along) {
        double s = along_in > 0 ? half_along : -half_along;
        step = vertical ? Point{0, s} : Point{s, 0};
    } else {
        double across = vertical ? after.x - before.x : after.y - before.y;
        if (std::abs(across) < 1)
            return;
        double s = across > 0 ? half_across : -half_across;
        step = vertical ? Point{s, 0} : Point{0, s};
    }
    route.insert(route.begin() + std::ptrdiff_t(at) + 1, {center.x + step.x, center.y + step.y});
    route.insert(route.begin() + std::ptrdiff_t(at), {center.x - step.x, center.y - step.y});
}

// A relationship of an entity with itself: out of the side that faces its label, round the
// label and back in beside where it left.
CubicPath self_relation_curve(const Rect& box, Point label) {
    Point c = box.center();
    double dx = label.x - c.x, dy = label.y - c.y;
    double d = std::hypot(dx, dy);
    if (d < 1e-6)
        return basis_path({c, c});
    Point n{-dy / d, dx / d};
    bool vertical = std::abs(dy) * box.width >= std::abs(dx) * box.height;
    double offset = (vertical ? box.width : box.height) / 4;
    Point a{c.x - n.x * offset, c.y - n.y * offset};
    Point b{c.x + n.x * offset, c.y + n.y * offset};
    Point la{label.x - n.x * offset, label.y - n.y * offset};
    Point lb{label.x + n.x * offset, label.y + n.y * offset};
    return basis_path({border_towards(box, a, la), la, label, lb, border_towards(box, b, lb)});
}

} // namespace

double er_marker_length(ErCardinality cardinality) {
    switch (cardinality) {
    case ErCardinality::ExactlyOne:
        return 15;
    case ErCardinality::ZeroOrOne:
        return 27;
    case ErCardinality::OneOrMore:
        return 24;
    case ErCardinality::ZeroOrMore:
        return 36;
    }
    return 0;
}

Point er_end_direction(const CubicPath& path, bool at_start) {
    const auto& p = path.points;
    if (p.empty())
        return {0, 1};
    Point tip = at_start ? p.front() : p.back();
    for (std::size_t k = 1; k < p.size(); ++k) {
        Point q = at_start ? p[k] : p[p.size() - 1 - k];
        double dx = q.x - tip.x, dy = q.y - tip.y;
        double d = std::hypot(dx, dy);
        if (d > 1e-6)
            return {dx / d, dy / d};
    }
    return {0, 1};
}

LayoutOptions er_layout_options(LayoutOptions base, const ConfigTree& config) {
    auto setting = [&](std::string_view name, double fallback) {
        std::optional<double> value = config.number(name);
        return value && *value >= 0 && *value <= 1000 ? *value : fallback;
    };
    base.node_spacing = setting("er.nodeSpacing", 140);
    base.rank_spacing = setting("er.rankSpacing", 80);
    return base;
}

std::optional<ErLayout> layout_er_diagram(const ErDiagram& diagram, const LayoutOptions& options,
                                          double font_size) {
    const FontStyle font{font_size, false, false};
    ErLayout out;
    out.font = font;
    // Every diagram is laid out top-down; one that runs across is turned afterwards, so that
    // the entities of a rank keep their left-to-right order from top to bottom (the first
    // declared first) rather than the reverse that a sideways layered layout gives.
    const bool across = diagram.direction == FlowDirection::LeftRight ||
                        diagram.direction == FlowDirection::RightLeft;
    auto oriented = [across](Size s) { return across ? Size{s.height, s.width} : s; };
    LayeredGraph graph;
    graph.direction = LayeredGraph::Direction::TopDown;
    // The linear layout draws these much as Mermaid's own layout does, in a fraction of dot's
    // time; its routes run through each rank between the ends.
    graph.dot_node_limit = 0;
    // Entities are widened in the layout by half the difference of the two spacings on each
    // side, so that labels may come closer together than entities do.
    const double label_spacing = std::min(kLabelSpacing, options.node_spacing);
    const double margin = (options.node_spacing - label_spacing) / 2;
    graph.node_spacing = label_spacing;
    graph.rank_spacing = std::max(options.rank_spacing / 2, kMarkerRoom);
    graph.nodes.reserve(diagram.entities.size() + diagram.relations.size());
    graph.edges.reserve(2 * diagram.relations.size());
    out.entities.reserve(diagram.entities.size());
    WidthCache width_of(font);
    for (std::size_t i = 0; i < diagram.entities.size(); ++i) {
        PlacedEntity placed = measure_entity(diagram.entities[i], font, width_of);
        placed.index = i;
        Size s = oriented({placed.box.width, placed.box.height});
        graph.nodes.push_back({s.width + 2 * margin, s.height, -1});
        out.entities.push_back(std::move(placed));
    }
    std::vector<LabelledEdge> edges;
    std::vector<LabelBlock> labels;
    edges.reserve(diagram.relations.size());
    labels.reserve(diagram.relations.size());
    for (const ErRelation& relation : diagram.relations) {
        Size label_size;
        LabelBlock label;
        if (!relation.label.empty()) {
            label = layout_label(relation.label, LabelSyntax::Plain, font);
            label_size = oriented(
                {label.width + 2 * kEdgeLabelPadding, label.height + 2 * kEdgeLabelPadding});
        }
        edges.push_back(add_labelled_edge(graph, diagram.entity_index.at(relation.from),
                                          diagram.entity_index.at(relation.to), label_size));
        labels.push_back(std::move(label));
    }
    auto laid = layered_layout(graph);
    if (!laid)
        return std::nullopt;

    const double height = laid->size.height;
    auto place = [&](Point p) -> Point {
        switch (diagram.direction) {
        case FlowDirection::TopDown:
            return p;
        case FlowDirection::BottomUp:
            return {p.x, height - p.y};
        case FlowDirection::LeftRight:
            return {p.y, p.x};
        case FlowDirection::RightLeft:
            return {height - p.y, p.x};
        }
        return p;
    };

    Rect bounds;
    bool empty = true;
    for (PlacedEntity& placed : out.entities) {
        move_entity(placed, place(laid->centers[placed.index]));
        include(bounds, empty, placed.box);
    }
    out.relations.reserve(diagram.relations.size());
    std::vector<Point> route;
    for (std::size_t r = 0; r < diagram.relations.size(); ++r) {
        const ErRelation& relation = diagram.relations[r];
        PlacedErRelation placed;
        placed.index = r;
        const Rect& from = out.entities[diagram.entity_index.at(relation.from)].box;
        const Rect& to = out.entities[diagram.entity_index.at(relation.to)].box;
        std::optional<Point> label_center;
        if (edges[r].label_node)
            label_center = place(laid->centers[*edges[r].label_node]);
        if (relation.from == relation.to && label_center) {
            placed.path = self_relation_curve(from, *label_center);
        } else {
            // The route's points are where the laid-out pieces meet.
            CubicPath raw = labelled_edge_path(*laid, edges[r]);
            route.clear();
            for (std::size_t k = 0; k < raw.points.size(); k += 3)
                route.push_back(place(raw.points[k]));
            route.front() = from.center();
            route.back() = to.center();
            if (label_center)
                through_label(route, (laid->edge_paths[edges[r].first_edge].points.size() - 1) / 3,
                              *label_center, labels[r], !across);
            placed.path = relation_curve(route, from, to);
        }
        if (label_center) {
            placed.label = std::move(labels[r]);
            placed.label_box = edge_label_box(*label_center, placed.label);
            include(bounds, empty, *placed.label_box);
        }
        for (const Point& p : placed.path.points)
            include(bounds, empty, {p.x, p.y, 0, 0});
        // The markers reach to the sides of the line.
        for (bool at_start : {true, false}) {
            Point tip = at_start ? placed.path.start() : placed.path.end();
            Point back = er_end_direction(placed.path, at_start);
            double length =
                er_marker_length(at_start ? relation.from_cardinality : relation.to_cardinality);
            for (double along : {0.0, length})
                for (double aside : {-kErMarkerHalfWidth, kErMarkerHalfWidth})
                    include(bounds, empty,
                            {tip.x + back.x * along - back.y * aside,
                             tip.y + back.y * along + back.x * aside, 0, 0});
        }
        out.relations.push_back(std::move(placed));
    }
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
