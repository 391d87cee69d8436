#include "state_layout.h"
#include "layout_support.h"

#include "edge_geometry.h"
#include "layered_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mermaid {

namespace {

constexpr double kPaddingX = 8;
constexpr double kPaddingY = 5;
constexpr double kDividerGap = 6;
constexpr double kPseudoStateSize = 14;
constexpr double kChoiceSize = 28;
constexpr double kBarLength = 70;
constexpr double kBarThickness = 10;
constexpr double kNotePadding = 10;
constexpr double kEdgeLabelPadding = 2;
constexpr double kTitleGap = 4;

std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return text;
}

PlacedState measure_state(const StateNode& node, bool horizontal, const FontStyle& font) {
    PlacedState placed;
    switch (node.kind) {
    case StateKind::Start:
    case StateKind::End:
        placed.box = {0, 0, kPseudoStateSize, kPseudoStateSize};
        return placed;
    case StateKind::Choice:
        placed.box = {0, 0, kChoiceSize, kChoiceSize};
        return placed;
    case StateKind::Fork:
    case StateKind::Join:
        placed.box = horizontal ? Rect{0, 0, kBarThickness, kBarLength}
                                : Rect{0, 0, kBarLength, kBarThickness};
        return placed;
    case StateKind::Normal:
        break;
    }
    const std::string& name = node.label ? *node.label : node.id;
    bool titled = node.descriptions.size() > 1 || (node.label && !node.descriptions.empty());
    if (!titled) {
        placed.label = layout_label(node.descriptions.empty() ? name : node.descriptions.front(),
                                    LabelSyntax::Plain, font);
        double h = std::max(placed.label.height, font_height(font));
        placed.box = {0, 0, placed.label.width + 2 * kPaddingX, h + 2 * kPaddingY};
        return placed;
    }
    placed.label = layout_label(name, LabelSyntax::Plain, font);
    placed.body = layout_label(join_lines(node.descriptions), LabelSyntax::Plain, font);
    double width = std::max(placed.label.width, placed.body.width) + 2 * kPaddingX;
    double height =
        kPaddingY + placed.label.height + 2 * kDividerGap + placed.body.height + kPaddingY;
    placed.box = {0, 0, width, height};
    placed.divider = kPaddingY + placed.label.height + kDividerGap;
    return placed;
}

} // namespace

std::optional<StateLayout> layout_state_diagram(const StateDiagram& diagram,
                                                const LayoutOptions& options, double font_size) {
    const FontStyle font{font_size, false, false};
    const std::size_t count = diagram.states.size();
    const bool horizontal = diagram.direction == FlowDirection::LeftRight ||
                            diagram.direction == FlowDirection::RightLeft;
    StateLayout out;
    LayeredGraph graph;
    graph.direction = to_layered(diagram.direction);
    graph.node_spacing = options.node_spacing;
    graph.rank_spacing = options.rank_spacing / 2;

    // A composite state with members is a cluster; one with several regions has a cluster
    // per region inside it. Parents come before their members, so clusters are made in order.
    std::vector<int> members(count, 0);
    for (const StateNode& node : diagram.states)
        if (node.parent >= 0)
            ++members[node.parent];
    std::vector<int> cluster_of(count, -1);               // the composite's own cluster
    std::vector<std::vector<int>> region_clusters(count); // when it has several regions
    auto cluster_for_member = [&](const StateNode& node) -> int {
        if (node.parent < 0)
            return -1;
        const auto& regions = region_clusters[node.parent];
        if (!regions.empty())
            return regions[std::min<std::size_t>(node.region, regions.size() - 1)];
        return cluster_of[node.parent];
    };
    std::vector<std::size_t> node_of(count, SIZE_MAX);
    for (std::size_t i = 0; i < count; ++i) {
        const StateNode& node = diagram.states[i];
        if (node.composite && members[i] > 0) {
            PlacedComposite placed;
            placed.index = i;
            placed.title =
                layout_label(node.label ? *node.label : node.id, LabelSyntax::Plain, font);
            LayeredGraph::Cluster cluster;
            cluster.parent = cluster_for_member(node);
            cluster.title_width = placed.title.width + 2 * kTitleGap;
            cluster.title_height = placed.title.height + 2 * kTitleGap;
            cluster_of[i] = int(graph.clusters.size());
            graph.clusters.push_back(cluster);
            if (node.regions > 1)
                for (int r = 0; r < node.regions; ++r) {
                    region_clusters[i].push_back(int(graph.clusters.size()));
                    graph.clusters.push_back({cluster_of[i], 0, 0});
                }
            out.composites.push_back(std::move(placed));
            continue;
        }
        PlacedState placed = measure_state(node, horizontal, font);
        placed.index = i;
        node_of[i] = graph.nodes.size();
        graph.nodes.push_back({placed.box.width, placed.box.height, cluster_for_member(node)});
        out.states.push_back(std::move(placed));
    }
    // Regions left empty would vanish from the layout; a tiny node keeps each one.
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t r = 0; r < region_clusters[i].size(); ++r) {
            bool used = false;
            for (const StateNode& node : diagram.states)
                used = used || (node.parent == int(i) && node.region == int(r));
            if (!used)
                graph.nodes.push_back({1, 1, region_clusters[i][r]});
        }

    // Links to a composite state attach to a state inside it and stop at its border.
    auto representative = [&](std::size_t state) -> std::size_t {
        std::size_t current = state;
        for (std::size_t guard = 0; node_of[current] == SIZE_MAX && guard <= count; ++guard) {
            std::size_t next = current;
            for (std::size_t k = 0; k < count; ++k)
                if (diagram.states[k].parent == int(current)) {
                    next = k;
                    break;
                }
            if (next == current)
                break;
            current = next;
        }
        return node_of[current];
    };

    struct Link {
        std::optional<std::size_t> transition;
        std::size_t from, to; // states, or note indices offset by `count`
        LabelledEdge edge;
    };
    std::vector<Link> links;
    for (std::size_t t = 0; t < diagram.transitions.size(); ++t) {
        const StateTransition& transition = diagram.transitions[t];
        Size label_size;
        if (!transition.label.empty()) {
            LabelBlock label = layout_label(transition.label, LabelSyntax::Plain, font);
            label_size = {label.width + 2 * kEdgeLabelPadding,
                          label.height + 2 * kEdgeLabelPadding};
        }
        const StateNode& from = diagram.states[transition.from];
        const StateNode& to = diagram.states[transition.to];
        int cluster =
            from.parent == to.parent && from.region == to.region ? cluster_for_member(from) : -1;
        links.push_back({t, transition.from, transition.to,
                         add_labelled_edge(graph, representative(transition.from),
                                           representative(transition.to), label_size, cluster)});
    }
    const std::size_t first_note_node = graph.nodes.size();
    for (std::size_t n = 0; n < diagram.notes.size(); ++n) {
        const StateNote& note = diagram.notes[n];
        PlacedStateNote placed;
        placed.index = n;
        placed.label = layout_label(note.text, LabelSyntax::Plain, font);
        placed.box = {0, 0, placed.label.width + 2 * kNotePadding,
                      std::max(placed.label.height, font_height(font)) + 2 * kNotePadding};
        int cluster = note.target ? cluster_for_member(diagram.states[*note.target]) : -1;
        graph.nodes.push_back({placed.box.width, placed.box.height, cluster});
        out.notes.push_back(std::move(placed));
        if (note.target) {
            // Side by side in one rank; dot draws a flat edge from left to right.
            std::size_t state = representative(*note.target);
            std::size_t me = first_note_node + n;
            LabelledEdge edge;
            edge.first_edge = graph.edges.size();
            graph.edges.push_back({note.left ? me : state, note.left ? state : me, 0, 1});
            links.push_back({std::nullopt, note.left ? count + n : *note.target,
                             note.left ? *note.target : count + n, edge});
        }
    }

    auto laid = layered_layout(graph);
    if (!laid)
        return std::nullopt;

    Rect bounds;
    bool empty = true;
    std::vector<Rect> box_of_state(count);
    for (PlacedState& placed : out.states) {
        Point c = laid->centers[node_of[placed.index]];
        placed.box.x = c.x - placed.box.width / 2;
        placed.box.y = c.y - placed.box.height / 2;
        if (placed.divider)
            *placed.divider += placed.box.y;
        box_of_state[placed.index] = placed.box;
        include(bounds, empty, placed.box);
    }
    for (PlacedComposite& placed : out.composites) {
        placed.box = laid->cluster_boxes[cluster_of[placed.index]];
        placed.title_center = {placed.box.center().x,
                               placed.box.y + kTitleGap + placed.title.height / 2};
        placed.title_bottom = placed.box.y + placed.title.height + 2 * kTitleGap;
        box_of_state[placed.index] = placed.box;
        include(bounds, empty, placed.box);
        for (int cluster : region_clusters[placed.index])
            placed.regions.push_back(laid->cluster_boxes[cluster]);
    }
    for (PlacedStateNote& note : out.notes) {
        Point c = laid->centers[first_note_node + note.index];
        note.box.x = c.x - note.box.width / 2;
        note.box.y = c.y - note.box.height / 2;
        include(bounds, empty, note.box);
    }

    auto box_of = [&](std::size_t end) {
        return end < count ? box_of_state[end] : out.notes[end - count].box;
    };
    for (const Link& link : links) {
        PlacedTransition placed;
        placed.transition = link.transition;
        placed.path = labelled_edge_path(*laid, link.edge);
        Rect from = box_of(link.from), to = box_of(link.to);
        clip_path_start(placed.path, [from](Point p) { return from.contains(p); });
        clip_path_end(placed.path, [to](Point p) { return to.contains(p); });
        placed.tip = placed.path.end();
        if (link.transition) {
            shorten_path_end(placed.path, kStateArrowNotch);
            const StateTransition& transition = diagram.transitions[*link.transition];
            if (link.edge.label_node) {
                placed.label = layout_label(transition.label, LabelSyntax::Plain, font);
                Point c = laid->centers[*link.edge.label_node];
                placed.label_box = Rect{c.x - placed.label.width / 2 - kEdgeLabelPadding,
                                        c.y - placed.label.height / 2 - kEdgeLabelPadding,
                                        placed.label.width + 2 * kEdgeLabelPadding,
                                        placed.label.height + 2 * kEdgeLabelPadding};
                include(bounds, empty, *placed.label_box);
            }
        }
        for (const Point& p : placed.path.points)
            include(bounds, empty, {p.x, p.y, 0, 0});
        out.transitions.push_back(std::move(placed));
    }
    out.bounds = bounds;
    return out;
}

std::string dump_state_layout(const StateDiagram& diagram, const StateLayout& layout) {
    std::string out;
    char buffer[256];
    auto rect = [&](const Rect& r) {
        std::snprintf(buffer, sizeof buffer, "(%.0f,%.0f %.0fx%.0f)", r.x, r.y, r.width, r.height);
        return std::string(buffer);
    };
    const char* kinds[] = {"state", "start", "end", "choice", "fork", "join"};
    out += "bounds " + rect(layout.bounds) + "\n";
    for (const PlacedComposite& placed : layout.composites)
        out += "composite " + diagram.states[placed.index].id + " " + rect(placed.box) +
               " regions=" + std::to_string(std::max<std::size_t>(1, placed.regions.size())) + "\n";
    for (const PlacedState& placed : layout.states) {
        const StateNode& node = diagram.states[placed.index];
        out += std::string(kinds[static_cast<int>(node.kind)]) + " " + node.id + " " +
               rect(placed.box);
        if (placed.divider)
            out += " divided";
        out += "\n";
    }
    for (const PlacedStateNote& note : layout.notes)
        out += "note " + std::to_string(note.index) + " " + rect(note.box) + "\n";
    for (const PlacedTransition& placed : layout.transitions) {
        if (placed.transition) {
            const StateTransition& t = diagram.transitions[*placed.transition];
            out += "transition " + diagram.states[t.from].id + "->" + diagram.states[t.to].id;
        } else {
            out += "note-link";
        }
        std::snprintf(buffer, sizeof buffer, " from=(%.0f,%.0f) tip=(%.0f,%.0f) pieces=%zu",
                      placed.path.start().x, placed.path.start().y, placed.tip.x, placed.tip.y,
                      (placed.path.points.size() - 1) / 3);
        out += buffer;
        if (placed.label_box)
            out += " label=" + rect(*placed.label_box);
        out += "\n";
    }
    return out;
}

} // namespace mermaid
