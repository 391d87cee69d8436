/*
 * Places the classes, notes, namespaces and relations of a class diagram. Each class is first
 * measured at the origin, then classes and notes become nodes of a layered graph, populated
 * namespaces its clusters and relations its edges. Once layered_layout has run, the measured boxes
 * are moved to the returned centres, and the edge paths are clipped to those boxes and shortened
 * for their end markers. Node numbers tie the stages together: classes come first, then notes, so
 * both must be added before any edge that may add a label node.
 */
#include "class_layout.h"
#include "layout_support.h"

#include "edge_geometry.h"
#include "layered_layout.h"
#include "text_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mermaid {

namespace {

// Mermaid's class box: 12 px around the text and between the compartments, lines 3 px apart.
constexpr double kPadding = 12;
constexpr double kLineGap = 3;
constexpr double kNotePadding = 10;
constexpr double kClusterTitleGap = 8;
// The next two place a cardinality's centre: a distance along the line from its tip, then the gap
// between the line and the label's nearer side.
constexpr double kCardinalityAlong = 18;
constexpr double kCardinalityAside = 10;
constexpr double kCardinalityFontSize = 11;
// Fewer crossing-minimisation passes than dot's default: class diagrams are small and sparse,
// and the passes beyond these seldom remove a crossing.
constexpr double kCrossingEffort = 0.2;

// The box of a class at the origin: its lines relative to the top-left corner. As Mermaid
// lays it out: the name (under the first annotation, if any) and two compartments, each line
// box as high as the font's rounded ascent and descent; the box is as wide as the union of the
// centred name and the left-aligned members, plus the padding.
PlacedClass measure_class(const ClassBox& box, const FontStyle& font) {
    PlacedClass placed;
    // Ascent and descent are rounded separately, which may differ from rounding their sum.
    const double line_height = std::round(font_ascent(font)) + std::round(font_descent(font));
    const double pitch = line_height + kLineGap;
    // Where the first line's box starts, and the baseline in a line box.
    const double top = 2 * kPadding - 4 - line_height / 2;
    const double baseline = font.size_px;
    // Centred and left-aligned widths are kept apart because they count differently in the box's
    // width at the end.
    double half_centred = 0; // half the widest centred line
    double members_width = 0;
    auto add = [&](std::string_view raw, double y, TextAnchor anchor, FontStyle style,
                   bool underline) {
        // Entities are decoded before measuring, so the width is that of the characters shown. The
        // text is moved into the line only after it has been measured.
        std::string text = decode_entities(raw);
        ClassTextLine line;
        line.width = measured_width(text, style);
        line.text = std::move(text);
        line.anchor = anchor;
        line.style = style;
        line.underline = underline;
        // The x stays 0 until move_class sets it, since the box's width is unknown until all lines
        // are in.
        line.baseline = {0, y + baseline};
        if (anchor == TextAnchor::Middle)
            half_centred = std::max(half_centred, line.width / 2);
        else
            members_width = std::max(members_width, line.width);
        placed.lines.push_back(std::move(line));
    };
    const std::size_t attributes = box.attributes.size(), methods = box.methods.size();
    // This tests for members only: a class with an annotation but no members still gets the fixed
    // compartments below.
    const bool empty = attributes == 0 && methods == 0;
    // Only the first annotation is shown, as Mermaid does.
    const double annotation = box.annotations.empty() ? 0 : line_height;
    if (!box.annotations.empty())
        add("\u00ab" + box.annotations.front() + "\u00bb", top, TextAnchor::Middle, font, false);
    FontStyle bold = font;
    bold.bold = true;
    add(box.label, top + annotation, TextAnchor::Middle, bold, false);
    // Gaps fall between lines only: three lines of 18 take 3 * 18 + 2 * 3 = 60. Zero needs its own
    // case because n - 1 would wrap round in an unsigned type.
    auto block_height = [&](std::size_t n) { return n ? n * line_height + (n - 1) * kLineGap : 0; };
    auto compartment = [&](const std::vector<ClassMember>& members, double y) {
        for (const ClassMember& member : members) {
            FontStyle style = font;
            style.italic = member.is_abstract;
            add(member.text, y, TextAnchor::Start, style, member.is_static);
            y += pitch;
        }
    };
    const double name_bottom = annotation + line_height;
    const double attributes_height = block_height(attributes);
    compartment(box.attributes, top + name_bottom + 2 * kPadding);
    // Measured from `top`, not from the box's edge. With a line height of 18, no annotation and
    // two attributes it is 18 + 39 + 48 = 105, so the first method's line box starts at 116.
    // Without attributes, half a padding stands in for their height, giving 72.
    const double methods_at =
        name_bottom + (attributes ? attributes_height : kPadding / 2) + 4 * kPadding;
    compartment(box.methods, top + methods_at);
    double height;
    if (empty) {
        // An empty class still shows both compartments, each a little over the padding high.
        placed.first_divider = name_bottom + 2 * kPadding;
        placed.second_divider = name_bottom + 3.5 * kPadding;
        height = name_bottom + 5 * kPadding;
    } else {
        placed.first_divider = name_bottom + 2 * kPadding;
        placed.second_divider = name_bottom + attributes_height + 4 * kPadding;
        // `methods_at` already includes the space above the methods. Without methods, the content
        // ends at the second divider, and the padding added next becomes the empty compartment:
        // two attributes give 18 + 24 + 39 + 24 = 105 and a height of 129.
        double content = methods ? methods_at + block_height(methods)
                                 : name_bottom + 2 * kPadding + attributes_height + 2 * kPadding;
        height = content + 2 * kPadding;
    }
    // Members are taken to start at the name's centre line, so they widen the box only when longer
    // than half the name. A name of 60 with members of 80 gives 30 + 80 + 24 = 134; with members
    // of 20 it gives 30 + 30 + 24 = 84.
    const double width = half_centred + std::max(half_centred, members_width) + 2 * kPadding;
    placed.box = {0, 0, width, height};
    return placed;
}

// Call this once for each measured class: dividers and baselines are shifted by the new top, so a
// second call would shift them again. The x of each line is set outright, to the centre or to one
// padding inside the left edge.
void move_class(PlacedClass& placed, Point center) {
    double x = center.x - placed.box.width / 2;
    double y = center.y - placed.box.height / 2;
    placed.box.x = x;
    placed.box.y = y;
    placed.first_divider += y;
    placed.second_divider += y;
    for (ClassTextLine& line : placed.lines) {
        line.baseline.y += y;
        line.baseline.x = line.anchor == TextAnchor::Middle ? center.x : x + kPadding;
    }
}

// Direction of travel at the path's start, pointing away from the start.
Point start_direction(const CubicPath& path) {
    // The first control points may coincide with the start and give no direction, so the first
    // point clearly apart from it is used. If there is none, the direction is down.
    for (std::size_t i = 1; i < path.points.size(); ++i) {
        double dx = path.points[i].x - path.start().x, dy = path.points[i].y - path.start().y;
        double d = std::hypot(dx, dy);
        if (d > 1e-6)
            return {dx / d, dy / d};
    }
    return {0, 1};
}

// Points from the end back into the line, so a cardinality at either end is moved inwards from its
// tip.
Point end_direction(const CubicPath& path) {
    CubicPath reversed = path;
    reverse_path(reversed);
    return start_direction(reversed);
}

// Cardinality text beside the line near an end: along the line, then to its side.
Point cardinality_center(Point tip, Point direction, const LabelBlock& label) {
    // For a tip at 0,0, a downward line and a label of 10 by 12, the centre is 18 down and 10 + 6
    // = 16 to the left. Using the larger side keeps the gap on both upright and level lines. Since
    // the direction is reversed at the far end, the label there falls on the other side of the
    // line.
    Point along{tip.x + direction.x * kCardinalityAlong, tip.y + direction.y * kCardinalityAlong};
    Point side{-direction.y, direction.x};
    double aside = kCardinalityAside + std::max(label.width, label.height) / 2;
    return {along.x + side.x * aside, along.y + side.y * aside};
}

} // namespace

// How much of the path is cut away at an end to make room for its marker; zero leaves the line
// touching the box.
double relation_marker_length(RelationEnd end) {
    switch (end) {
    case RelationEnd::Inheritance:
    case RelationEnd::Composition:
    case RelationEnd::Aggregation:
        return 17;
    case RelationEnd::Arrow:
        return 9;
    case RelationEnd::Lollipop:
        return 12;
    case RelationEnd::None:
        return 0;
    }
    return 0;
}

std::optional<ClassLayout> layout_class_diagram(const ClassDiagram& diagram,
                                                const LayoutOptions& options, double font_size) {
    const FontStyle font{font_size, false, false};
    const FontStyle cardinality_font{kCardinalityFontSize, false, false};
    ClassLayout out;
    LayeredGraph graph;
    graph.direction = to_layered(diagram.direction);
    graph.node_spacing = options.node_spacing;
    graph.rank_spacing = options.rank_spacing / 2;
    graph.crossing_effort = kCrossingEffort;
    graph.keep_edge_order = false;

    // Namespaces with at least one class become clusters.
    std::vector<int> populated(diagram.namespaces.size(), 0);
    // Walks up from each class's namespace to the root, so a namespace holding only populated
    // namespaces counts too and a child's cluster can find its parent.
    for (const ClassBox& box : diagram.classes)
        for (int n = box.namespace_index; n >= 0; n = diagram.namespaces[n].parent)
            populated[n] = 1;
    std::vector<int> cluster_of(diagram.namespaces.size(), -1);
    for (std::size_t n = 0; n < diagram.namespaces.size(); ++n) {
        if (!populated[n])
            continue;
        PlacedNamespace placed;
        placed.index = n;
        placed.title = layout_label(diagram.namespaces[n].name, LabelSyntax::Plain, font);
        LayeredGraph::Cluster cluster;
        int parent = diagram.namespaces[n].parent;
        // Parents must come before their children in `diagram.namespaces`: a parent not yet
        // visited would still read -1 and the child would become a top-level cluster.
        cluster.parent = parent >= 0 ? cluster_of[parent] : -1;
        // The title has a gap on both sides but only one gap in height, split above and below it
        // when it is centred later. A title of 50 by 20 reserves 66 by 28, with its centre 14
        // below the top.
        cluster.title_width = placed.title.width + 2 * kClusterTitleGap;
        cluster.title_height = placed.title.height + kClusterTitleGap;
        cluster_of[n] = int(graph.clusters.size());
        graph.clusters.push_back(cluster);
        out.namespaces.push_back(std::move(placed));
    }

    for (std::size_t i = 0; i < diagram.classes.size(); ++i) {
        const ClassBox& box = diagram.classes[i];
        PlacedClass placed = measure_class(box, font);
        placed.index = i;
        int cluster = box.namespace_index >= 0 ? cluster_of[box.namespace_index] : -1;
        // Nodes are added in class order, so a node's number is the class's index; the centres are
        // read back by it.
        graph.nodes.push_back({placed.box.width, placed.box.height, cluster});
        out.classes.push_back(std::move(placed));
    }
    for (std::size_t i = 0; i < diagram.notes.size(); ++i) {
        PlacedClassNote note;
        note.index = i;
        note.label = layout_label(diagram.notes[i].text, LabelSyntax::Plain, font);
        // A note with no text is still one line high. Its node belongs to no cluster, even when
        // the class it points to is in a namespace.
        note.box = {0, 0, note.label.width + 2 * kNotePadding,
                    std::max(note.label.height, font_height(font)) + 2 * kNotePadding};
        graph.nodes.push_back({note.box.width, note.box.height, -1});
        out.notes.push_back(std::move(note));
    }

    // Keeps what is needed to finish an edge after layout. `from` and `to` are node numbers, so
    // they may mean a note; `relation` is empty for the line from a note to its class.
    struct Link {
        std::optional<std::size_t> relation;
        std::size_t from, to;
        LabelledEdge edge;
    };
    std::vector<Link> links;
    // Labels are laid out once: their size is needed for the graph now, and the block itself is
    // moved into the result after layout.
    std::vector<LabelBlock> relation_labels(diagram.relations.size());
    for (std::size_t r = 0; r < diagram.relations.size(); ++r) {
        const ClassRelation& relation = diagram.relations[r];
        // The lookups throw if an id is absent, so each class named by a relation must already be
        // in `class_index`.
        std::size_t from = diagram.class_index.at(relation.from);
        std::size_t to = diagram.class_index.at(relation.to);
        Size label_size;
        if (!relation.label.empty()) {
            const LabelBlock& label = relation_labels[r] =
                layout_label(relation.label, LabelSyntax::Plain, font);
            label_size = {label.width + 2 * kEdgeLabelPadding,
                          label.height + 2 * kEdgeLabelPadding};
        }
        int a = diagram.classes[from].namespace_index, b = diagram.classes[to].namespace_index;
        // The edge is given a cluster only when both classes are directly in the same namespace.
        // Classes in different namespaces give -1, even if those share a parent.
        int common = a == b && a >= 0 ? cluster_of[a] : -1;
        links.push_back({r, from, to, add_labelled_edge(graph, from, to, label_size, common)});
    }
    const std::size_t first_note = diagram.classes.size();
    for (std::size_t i = 0; i < diagram.notes.size(); ++i)
        if (diagram.notes[i].target) {
            std::size_t target = diagram.class_index.at(*diagram.notes[i].target);
            links.push_back({std::nullopt, first_note + i, target,
                             add_labelled_edge(graph, first_note + i, target, Size{}, -1)});
        }

    auto laid = layered_layout(graph);
    if (!laid)
        return std::nullopt;
    if (diagram.direction == FlowDirection::LeftRight ||
        diagram.direction == FlowDirection::RightLeft) {
        // dot stacks a sideways rank bottom-up; Mermaid lists it top-down, first class first.
        const double h = laid->size.height;
        for (Point& c : laid->centers)
            c.y = h - c.y;
        for (CubicPath& path : laid->edge_paths)
            for (Point& p : path.points)
                p.y = h - p.y;
        for (Rect& box : laid->cluster_boxes)
            box.y = h - box.y - box.height;
    }

    Rect bounds;
    bool empty = true;
    // Classes and notes get their final places before the links are handled, because the clipping
    // below reads their boxes.
    for (PlacedClass& placed : out.classes) {
        move_class(placed, laid->centers[placed.index]);
        include(bounds, empty, placed.box);
    }
    for (PlacedClassNote& note : out.notes) {
        Point c = laid->centers[first_note + note.index];
        note.box.x = c.x - note.box.width / 2;
        note.box.y = c.y - note.box.height / 2;
        include(bounds, empty, note.box);
    }
    for (PlacedNamespace& ns : out.namespaces) {
        ns.box = laid->cluster_boxes[cluster_of[ns.index]];
        ns.title_center = {ns.box.center().x,
                           ns.box.y + kClusterTitleGap / 2 + ns.title.height / 2};
        include(bounds, empty, ns.box);
    }

    auto box_of = [&](std::size_t node) -> Rect {
        return node < first_note ? out.classes[node].box : out.notes[node - first_note].box;
    };
    for (const Link& link : links) {
        PlacedRelation placed;
        placed.relation = link.relation;
        placed.path = labelled_edge_path(*laid, link.edge);
        Rect from = box_of(link.from), to = box_of(link.to);
        // The path is cut where it leaves the first box and enters the second. The order from here
        // matters: the tips and directions are taken from the clipped path, before it is
        // shortened, so markers and cardinalities are placed from the box's edge and not from the
        // cut end of the line.
        clip_path_start(placed.path, [from](Point p) { return from.contains(p); });
        clip_path_end(placed.path, [to](Point p) { return to.contains(p); });
        placed.start_tip = placed.path.start();
        placed.end_tip = placed.path.end();
        // Links from notes skip this part, so they have no label, cardinalities or shortening.
        if (link.relation) {
            const ClassRelation& relation = diagram.relations[*link.relation];
            Point out_dir = start_direction(placed.path);
            Point in_dir = end_direction(placed.path);
            if (!relation.from_cardinality.empty()) {
                placed.from_cardinality =
                    layout_label(relation.from_cardinality, LabelSyntax::Plain, cardinality_font);
                placed.from_cardinality_center =
                    cardinality_center(placed.start_tip, out_dir, placed.from_cardinality);
            }
            if (!relation.to_cardinality.empty()) {
                placed.to_cardinality =
                    layout_label(relation.to_cardinality, LabelSyntax::Plain, cardinality_font);
                placed.to_cardinality_center =
                    cardinality_center(placed.end_tip, in_dir, placed.to_cardinality);
            }
            shorten_path_start(placed.path, relation_marker_length(relation.from_end));
            shorten_path_end(placed.path, relation_marker_length(relation.to_end));
            if (link.edge.label_node) {
                // Moving the block out leaves the stored one spent, which is fine because each
                // relation has exactly one link.
                placed.label = std::move(relation_labels[*link.relation]);
                Point c = laid->centers[*link.edge.label_node];
                placed.label_box = edge_label_box(c, placed.label);
                include(bounds, empty, *placed.label_box);
            }
            // Cardinalities have no node in the graph, so no room was kept for them and they may
            // stick out past the boxes; the bounds must take them in here.
            for (const auto& [block, center] :
                 {std::pair{&placed.from_cardinality, placed.from_cardinality_center},
                  std::pair{&placed.to_cardinality, placed.to_cardinality_center}})
                if (!block->empty())
                    include(bounds, empty,
                            {center.x - block->width / 2, center.y - block->height / 2,
                             block->width, block->height});
        }
        // Control points count as well as the ends. A cubic curve stays within the hull of its
        // points, so the bounds are sure to hold it, though they may be a little larger than
        // needed.
        for (const Point& p : placed.path.points)
            include(bounds, empty, {p.x, p.y, 0, 0});
        out.relations.push_back(std::move(placed));
    }
    out.bounds = bounds;
    return out;
}

// Writes the layout as plain text, one line for each item, with coordinates rounded to whole
// numbers, so shifts under a pixel may not show.
std::string dump_class_layout(const ClassDiagram& diagram, const ClassLayout& layout) {
    std::string out;
    char buffer[256];
    // Returns a copy because the buffer is shared with the other prints. Only numbers go through
    // the buffer; names and ids are appended straight to the string, so their length is not
    // limited by it.
    auto rect = [&](const Rect& r) {
        std::snprintf(buffer, sizeof buffer, "(%.0f,%.0f %.0fx%.0f)", r.x, r.y, r.width, r.height);
        return std::string(buffer);
    };
    out += "bounds " + rect(layout.bounds) + "\n";
    for (const PlacedNamespace& ns : layout.namespaces)
        out += "namespace " + diagram.namespaces[ns.index].name + " " + rect(ns.box) + "\n";
    for (const PlacedClass& placed : layout.classes) {
        const ClassBox& box = diagram.classes[placed.index];
        out += "class " + box.id + " " + rect(placed.box);
        std::snprintf(buffer, sizeof buffer, " dividers=%.0f,%.0f lines=%zu\n",
                      placed.first_divider, placed.second_divider, placed.lines.size());
        out += buffer;
    }
    for (const PlacedClassNote& note : layout.notes)
        out += "note " + std::to_string(note.index) + " " + rect(note.box) + "\n";
    for (const PlacedRelation& placed : layout.relations) {
        if (placed.relation) {
            const ClassRelation& relation = diagram.relations[*placed.relation];
            out += "relation " + relation.from + "->" + relation.to;
        } else {
            out += "note-link";
        }
        // The points printed are the tips on the boxes' edges, not the shortened ends. Cubic
        // pieces share their joints, so n pieces have 3n + 1 points: 7 points make 2 pieces.
        std::snprintf(buffer, sizeof buffer, " from=(%.0f,%.0f) to=(%.0f,%.0f) pieces=%zu",
                      placed.start_tip.x, placed.start_tip.y, placed.end_tip.x, placed.end_tip.y,
                      (placed.path.points.size() - 1) / 3);
        out += buffer;
        if (placed.label_box)
            out += " label=" + rect(*placed.label_box);
        out += "\n";
    }
    return out;
}

} // namespace mermaid
