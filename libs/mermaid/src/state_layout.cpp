/*
 * Computes positions for the states, composite states, transitions and notes of a state diagram. A
 * group whose border no transition crosses is laid out alone as a block and then enters the
 * enclosing layout as a single node; the other groups become clusters there. StateLayouter::run
 * drives this: find_groups builds the groups, layout_block frames each separate one, innermost
 * first, and a last layout_scope(-1) places the diagram itself. Blocks have coordinates of their
 * own starting at (0, 0), so they go through translate before merge joins them. One failed layered
 * layout makes the whole result empty.
 */
#include "state_layout.h"
#include "layout_support.h"

#include "edge_geometry.h"
#include "layered_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace mermaid {

namespace {

constexpr double kPaddingX = 8;
constexpr double kPaddingY = 7.5;
// A state with a name over its descriptions: tighter room, the divider just under the name.
constexpr double kTitledPaddingX = 4;
constexpr double kTitledTop = 3;
constexpr double kTitledGapAbove = 1;
constexpr double kTitledGapBelow = 8;
constexpr double kTitledBottom = 5;
constexpr double kPseudoStateSize = 14;
constexpr double kChoiceSize = 28;
constexpr double kBarLength = 70;
constexpr double kBarThickness = 10;
constexpr double kNotePaddingX = 15;
constexpr double kNotePaddingY = 13;
// Names, descriptions, transition labels and notes wrap at this width.
constexpr double kWrapWidth = 200;
// A block's frame is at least four of these wider than its title; a cluster reserves two.
constexpr double kTitleGap = 4;
// A composite state laid out on its own: room around its contents, under the title band and
// in the band along its bottom edge.
constexpr double kBlockSide = 36;
constexpr double kBlockTop = 16;
constexpr double kBlockBottom = 35;
// A concurrent region laid out on its own: room along and across its flow, and between
// neighbouring regions.
constexpr double kRegionAlong = 50;
constexpr double kRegionAcross = 20;
constexpr double kRegionGap = 50;
// Room inside a composite state drawn as a cluster of the enclosing layout.
constexpr double kClusterMargin = 20;
// Marks a missing node, slot or child in the index tables.
constexpr std::size_t kNone = SIZE_MAX;

std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return text;
}

// Sizes a state with its box at (0, 0); layout_scope moves the box to its place later. All kinds
// but Normal have fixed sizes and get no text.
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
        // Bars lie across the flow: 70 wide and 10 high when it runs vertically, 10 wide and 70
        // high when it runs sideways.
        placed.box = horizontal ? Rect{0, 0, kBarThickness, kBarLength}
                                : Rect{0, 0, kBarLength, kBarThickness};
        return placed;
    case StateKind::Normal:
        break;
    }
    const std::string& name = node.label ? *node.label : node.id;
    // The name gets its own line above the descriptions if there are at least two of them, or one
    // together with a label. A state with only an id and a single description shows the
    // description in place of the id.
    bool titled = node.descriptions.size() > 1 || (node.label && !node.descriptions.empty());
    if (!titled) {
        placed.label = layout_label(node.descriptions.empty() ? name : node.descriptions.front(),
                                    LabelSyntax::Plain, font, kWrapWidth);
        // At least one line high, so a state with an empty text still gets a box of normal height.
        double h = std::max(placed.label.height, font_height(font));
        placed.box = {0, 0, placed.label.width + 2 * kPaddingX, h + 2 * kPaddingY};
        return placed;
    }
    placed.label = layout_label(name, LabelSyntax::Plain, font, kWrapWidth);
    placed.body = layout_label(join_lines(node.descriptions), LabelSyntax::Plain, font, kWrapWidth);
    double width = std::max(placed.label.width, placed.body.width) + 2 * kTitledPaddingX;
    // With a name 18 px high and descriptions of 36 px the height is 3 + 18 + 1 + 8 + 36 + 5 = 71,
    // and the divider lies at 22.
    double height = kTitledTop + placed.label.height + kTitledGapAbove + kTitledGapBelow +
                    placed.body.height + kTitledBottom;
    placed.box = {0, 0, width, height};
    // Measured from the top of the box for now; layout_scope adds the box's final y.
    placed.divider = kTitledTop + placed.label.height + kTitledGapAbove;
    return placed;
}

bool is_horizontal(FlowDirection direction) {
    return direction == FlowDirection::LeftRight || direction == FlowDirection::RightLeft;
}

// Moves every coordinate of a layout, its bounds included. A new coordinate field in one of the
// placed types has to be moved here as well, or it stays behind when a block is put into its
// enclosing layout.
void translate(StateLayout& layout, double dx, double dy) {
    auto move = [&](Rect& r) {
        r.x += dx;
        r.y += dy;
    };
    auto move_point = [&](Point& p) {
        p.x += dx;
        p.y += dy;
    };
    for (PlacedState& state : layout.states) {
        move(state.box);
        if (state.divider)
            *state.divider += dy;
    }
    for (PlacedComposite& composite : layout.composites) {
        move(composite.box);
        move_point(composite.title_center);
        composite.title_bottom += dy;
        for (Rect& region : composite.regions)
            move(region);
    }
    for (PlacedTransition& transition : layout.transitions) {
        for (Point& p : transition.path.points)
            move_point(p);
        // The tip is stored apart from the path, whose end is cut back for the arrow, so it needs
        // its own move.
        move_point(transition.tip);
        if (transition.label_box)
            move(*transition.label_box);
    }
    for (PlacedStateNote& note : layout.notes)
        move(note.box);
    move(layout.bounds);
}

template <typename T>
void append(std::vector<T>& to, std::vector<T>&& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Both layouts must already share one coordinate system. The bounds of `into` are not touched;
// callers set them. The indices in the items refer to the diagram and not to these lists, so they
// stay valid after the move.
void merge(StateLayout& into, StateLayout&& part) {
    append(into.states, std::move(part.states));
    append(into.composites, std::move(part.composites));
    append(into.transitions, std::move(part.transitions));
    append(into.notes, std::move(part.notes));
}

// A composite state with members, or one concurrent region of one. A group with no
// transition across its border is laid out by itself, in its own direction, and placed into
// the enclosing layout as one box; the others are clusters of the enclosing layout.
struct Group {
    std::size_t state = 0; // the composite state
    int region = -1;       // which region, or -1 for the composite as a whole
    int parent = -1;       // the enclosing group
    // Regions count as a level: a composite state inside a region of an outermost one has depth 3.
    int depth = 1;
    // Starts out true and is cleared in find_groups by a transition that crosses the group's
    // border.
    bool separate = true;
};

// Lays out one diagram. Groups are numbered by their place in m_groups, and a scope is either the
// number of a separate group or -1 for the diagram itself. The diagram and the options are held by
// reference and must outlive the object.
class StateLayouter {
public:
    StateLayouter(const StateDiagram& diagram, const LayoutOptions& options, double font_size)
        : m_diagram(diagram)
        , m_options(options)
        , m_font{font_size, false, false}
        , m_count(diagram.states.size()) {}

    std::optional<StateLayout> run() {
        // Has to come first, as all later steps read the tables it fills.
        find_groups();
        // Inner groups come after outer ones, so a block's inner blocks are ready before it.
        m_blocks.resize(m_groups.size());
        // The test comes before the decrement, so the unsigned index still visits group 0 and does
        // not wrap.
        for (std::size_t g = m_groups.size(); g-- > 0;)
            if (m_groups[g].separate) {
                m_blocks[g] = layout_block(int(g));
                if (!m_blocks[g])
                    return std::nullopt;
            }
        auto out = layout_scope(-1);
        if (!out)
            return std::nullopt;
        // Merging puts the contents of blocks behind the items of the enclosing scope, so the
        // order of the diagram is restored here.
        std::sort(out->states.begin(), out->states.end(),
                  [](const PlacedState& a, const PlacedState& b) { return a.index < b.index; });
        // Members come after their composite state, so outer composites are drawn first.
        std::sort(
            out->composites.begin(), out->composites.end(),
            [](const PlacedComposite& a, const PlacedComposite& b) { return a.index < b.index; });
        // Transitions come first, in diagram order, then the lines that join notes to their
        // states, by note index.
        std::sort(out->transitions.begin(), out->transitions.end(),
                  [](const PlacedTransition& a, const PlacedTransition& b) {
                      if (a.transition.has_value() != b.transition.has_value())
                          return a.transition.has_value();
                      return a.transition ? *a.transition < *b.transition : a.note < b.note;
                  });
        std::sort(
            out->notes.begin(), out->notes.end(),
            [](const PlacedStateNote& a, const PlacedStateNote& b) { return a.index < b.index; });
        return out;
    }

private:
    // Works in stages that build on each other: create the groups, clear `separate` where a
    // transition crosses a border, then look up the nearest separate group around each state and
    // each group.
    void find_groups() {
        const auto& states = m_diagram.states;
        // Counts direct members only. A composite state without any gets no group and is treated
        // like a plain state.
        std::vector<int> members(m_count, 0);
        for (const StateNode& node : states)
            if (node.parent >= 0)
                ++members[node.parent];
        m_composite_group.assign(m_count, -1);
        m_region_groups.assign(m_count, {});
        m_state_group.assign(m_count, -1);
        m_first_child.assign(m_count, kNone);
        // Parents come before their members, so a member's groups already exist.
        for (std::size_t i = 0; i < m_count; ++i) {
            const StateNode& node = states[i];
            if (node.parent >= 0) {
                const auto& regions = m_region_groups[node.parent];
                // The region number is clamped to the regions that exist: with two regions, -1
                // becomes 0 and 5 becomes 1.
                m_state_group[i] = regions.empty()
                                       ? m_composite_group[node.parent]
                                       : regions[std::min<std::size_t>(std::max(node.region, 0),
                                                                       regions.size() - 1)];
                // Remembered for node_for, which goes down through first members to find a node
                // for a composite state drawn as a cluster.
                if (m_first_child[node.parent] == kNone)
                    m_first_child[node.parent] = i;
            }
            if (!node.composite || members[i] == 0)
                continue;
            int parent = m_state_group[i];
            int depth = parent < 0 ? 1 : m_groups[parent].depth + 1;
            m_composite_group[i] = int(m_groups.size());
            // Pushed before its regions and everything nested in it, so a parent has a smaller
            // number than its children. Both the countdown in run and the cluster numbering in
            // layout_scope depend on this.
            m_groups.push_back({i, -1, parent, depth, true});
            // Three regions give four groups, one for the composite state and one for each region.
            // A single region needs no group of its own.
            if (node.regions > 1)
                for (int r = 0; r < node.regions; ++r) {
                    m_region_groups[i].push_back(int(m_groups.size()));
                    m_groups.push_back({i, r, m_composite_group[i], depth + 1, true});
                }
        }
        // A transition crosses the border of every group that holds one of its ends only.
        std::vector<int> from_chain, to_chain;
        // Lists the groups around a state, innermost first. The chain of a composite state leaves
        // out its own group, so a transition that ends at the composite state itself does not
        // cross its border.
        auto chain = [&](std::size_t state, std::vector<int>& out) {
            out.clear();
            for (int g = m_state_group[state]; g >= 0; g = m_groups[g].parent)
                out.push_back(g);
        };
        // Take a in X, and b in Y, where Y is inside X. For a -> b the chains are {X} and {Y, X}:
        // Y stops being separate, X stays so.
        for (const StateTransition& t : m_diagram.transitions) {
            chain(t.from, from_chain);
            chain(t.to, to_chain);
            for (int g : from_chain)
                if (std::find(to_chain.begin(), to_chain.end(), g) == to_chain.end())
                    m_groups[g].separate = false;
            for (int g : to_chain)
                if (std::find(from_chain.begin(), from_chain.end(), g) == from_chain.end())
                    m_groups[g].separate = false;
        }
        // Walks outwards from `g`, which may itself be the answer; -1 means that only the diagram
        // is left.
        auto nearest_separate = [&](int g) {
            while (g >= 0 && !m_groups[g].separate)
                g = m_groups[g].parent;
            return g;
        };
        // The owner is the scope in whose graph a state is placed.
        m_owner.resize(m_count);
        for (std::size_t i = 0; i < m_count; ++i)
            m_owner[i] = nearest_separate(m_state_group[i]);
        m_group_scope.resize(m_groups.size());
        // The search starts at the parent, so that a separate group is placed in the scope around
        // it and not in itself.
        for (std::size_t g = 0; g < m_groups.size(); ++g)
            m_group_scope[g] = nearest_separate(m_groups[g].parent);
    }

    // A composite state or region runs top to bottom unless its own statements say otherwise;
    // a composite state with regions sets them side by side.
    FlowDirection direction_of(int scope) const {
        if (scope < 0)
            return m_diagram.direction;
        const Group& group = m_groups[scope];
        const StateNode& node = m_diagram.states[group.state];
        // TopDown makes layout_block advance along x when it puts the regions in a row.
        if (group.region < 0 && node.regions > 1)
            return FlowDirection::TopDown;
        // A composite state without region groups has region -1 and reads the first entry. A
        // missing or unset entry falls back to TopDown.
        std::size_t r = std::size_t(std::max(group.region, 0));
        return r < node.directions.size() && node.directions[r] ? *node.directions[r]
                                                                : FlowDirection::TopDown;
    }

    // Ranks inside composite states lie further apart, more so when nested.
    double rank_spacing_of(int scope) const {
        if (scope < 0)
            return m_options.rank_spacing;
        // Depth 1 gives 1.5 times the configured spacing, and any deeper level twice as much.
        return m_options.rank_spacing * (1 + 0.5 * std::min(m_groups[scope].depth, 2));
    }

    // Called without a wrap width, unlike names and descriptions of plain states; the frame widens
    // to fit the title.
    LabelBlock title_of(std::size_t state) const {
        const StateNode& node = m_diagram.states[state];
        return layout_label(node.label ? *node.label : node.id, LabelSyntax::Plain, m_font);
    }

    // A separate group framed: a composite state's title band and margins, or a region's
    // margins, around its contents; the result starts at (0, 0).
    std::optional<StateLayout> layout_block(int g) {
        // The separate groups inside `g` must already have their blocks in m_blocks, which the
        // order in run provides.
        const Group& group = m_groups[g];
        const FlowDirection direction = direction_of(g);
        const bool across_x = !is_horizontal(direction);
        StateLayout content;
        std::vector<Rect> regions;
        const auto& region_groups = m_region_groups[group.state];
        // A plain row is possible only if all regions are separate. As soon as a transition links
        // two of them, the composite state goes through layout_scope, where the linked regions
        // become clusters.
        bool row = group.region < 0 && !region_groups.empty() &&
                   std::all_of(region_groups.begin(), region_groups.end(),
                               [&](int r) { return m_groups[r].separate; });
        if (row) {
            // Regions side by side across the flow, in their order, centred on one line.
            double deepest = 0;
            // The largest extent along the flow, against which the others are centred: beside a
            // region 200 px high, one of 120 px starts at 40.
            for (int r : region_groups)
                deepest = std::max(deepest, across_x ? m_blocks[r]->bounds.height
                                                     : m_blocks[r]->bounds.width);
            double position = 0;
            for (int r : region_groups) {
                // A copy is moved into place, so the stored block keeps its origin at (0, 0).
                StateLayout part = *m_blocks[r];
                Size size{part.bounds.width, part.bounds.height};
                Rect box =
                    across_x ? Rect{position, (deepest - size.height) / 2, size.width, size.height}
                             : Rect{(deepest - size.width) / 2, position, size.width, size.height};
                translate(part, box.x, box.y);
                merge(content, std::move(part));
                regions.push_back(box);
                position += (across_x ? box.width : box.height) + kRegionGap;
            }
            // The loop leaves a gap behind the last region: two regions 100 px wide end at 300,
            // and this gives back 250.
            position = std::max(0.0, position - kRegionGap);
            content.bounds =
                across_x ? Rect{0, 0, position, deepest} : Rect{0, 0, deepest, position};
        } else {
            // The boxes of the regions come back through `regions` in the same coordinates as the
            // contents.
            auto laid = layout_scope(g, &regions);
            if (!laid)
                return std::nullopt;
            content = std::move(*laid);
        }
        const Rect inner = content.bounds;
        // A region gets margins but no title and no entry among the composites; its box is
        // recorded with the state it divides. For vertical flow that makes 20 px at the sides and
        // 50 px above and below.
        if (group.region >= 0) {
            double px = across_x ? kRegionAcross : kRegionAlong;
            double py = across_x ? kRegionAlong : kRegionAcross;
            // The contents need not start at the origin, so their own offset is taken out in the
            // same move.
            translate(content, px - inner.x, py - inner.y);
            content.bounds = {0, 0, inner.width + 2 * px, inner.height + 2 * py};
            return content;
        }
        PlacedComposite placed;
        placed.index = group.state;
        placed.title = title_of(group.state);
        // Clusters in layout_scope use the same height, title plus 1, so both forms get equal
        // title bands.
        const double band = placed.title.height + 1;
        // Contents of 100 x 80 under a title of 40 x 18 give a width of max(172, 56) = 172 and a
        // height of 19 + 16 + 80 + 35 = 150.
        const double width =
            std::max(inner.width + 2 * kBlockSide, placed.title.width + 4 * kTitleGap);
        const double height = band + kBlockTop + inner.height + kBlockBottom;
        // Centres the contents when a long title has made the frame wider than they need.
        translate(content, (width - inner.width) / 2 - inner.x, band + kBlockTop - inner.y);
        placed.box = {0, 0, width, height};
        placed.title_center = {width / 2, band / 2};
        placed.title_bottom = band;
        // The region boxes are kept outside `content`, so translate has not reached them and the
        // same shift is repeated here.
        for (Rect& region : regions) {
            region.x += (width - inner.width) / 2 - inner.x;
            region.y += band + kBlockTop - inner.y;
        }
        placed.regions = std::move(regions);
        // Added only after the translate, because its coordinates are already those of the frame.
        content.composites.push_back(std::move(placed));
        content.bounds = {0, 0, width, height};
        return content;
    }

    // The states, clusters and blocks whose nearest separate group is `scope` (-1: the
    // diagram itself), laid out by dot. The boxes of the scope's own regions go to `regions`.
    std::optional<StateLayout> layout_scope(int scope, std::vector<Rect>* regions = nullptr) {
        const auto& states = m_diagram.states;
        const bool horizontal = is_horizontal(direction_of(scope));
        StateLayout out;
        LayeredGraph graph;
        graph.direction = to_layered(direction_of(scope));
        graph.node_spacing = m_options.node_spacing;
        // Halved because a label takes a rank of its own between two states, which leaves two gaps
        // where one was configured.
        graph.rank_spacing = rank_spacing_of(scope) / 2;
        graph.cluster_margin = kClusterMargin;

        // These tables link groups and states to this scope's graph. In it a separate group has a
        // node and any other group a cluster; entries of groups from other scopes keep their
        // initial value.
        std::vector<int> cluster_of(m_groups.size(), -1);
        std::vector<std::size_t> node_of_group(m_groups.size(), kNone);
        std::vector<std::size_t> slot_of_group(m_groups.size(), kNone); // into out.composites
        std::vector<std::size_t> node_of_state(m_count, kNone);
        // The scope's own group is the whole graph and not a cluster within it, so its direct
        // members get -1.
        auto cluster_in = [&](int group) {
            return group >= 0 && group != scope ? cluster_of[group] : -1;
        };
        std::vector<int> scope_groups;
        // Going up through the numbers ensures that the cluster of a parent exists before its
        // children ask for it.
        for (std::size_t g = 0; g < m_groups.size(); ++g) {
            if (m_group_scope[g] != scope)
                continue;
            scope_groups.push_back(int(g));
            const Group& group = m_groups[g];
            int parent = cluster_in(group.parent);
            // A separate group takes part as one node of its framed size; its contents are added
            // after the layout.
            if (group.separate) {
                node_of_group[g] = graph.nodes.size();
                graph.nodes.push_back(
                    {m_blocks[g]->bounds.width, m_blocks[g]->bounds.height, parent});
                continue;
            }
            LayeredGraph::Cluster cluster;
            cluster.parent = parent;
            // Only the composite state itself has a title and an entry in out.composites. The
            // cluster of a region has neither.
            if (group.region < 0) {
                PlacedComposite placed;
                placed.index = group.state;
                placed.title = title_of(group.state);
                cluster.title_width = placed.title.width + 2 * kTitleGap;
                cluster.title_height = placed.title.height + 2 * kTitleGap;
                slot_of_group[g] = out.composites.size();
                out.composites.push_back(std::move(placed));
            }
            cluster_of[g] = int(graph.clusters.size());
            graph.clusters.push_back(cluster);
        }
        std::vector<std::size_t> state_nodes; // per out.states entry
        for (std::size_t i = 0; i < m_count; ++i) {
            // Composite states with a group are already in the graph as node or cluster, so only
            // the remaining states of this scope are measured.
            if (m_owner[i] != scope || m_composite_group[i] >= 0)
                continue;
            PlacedState placed = measure_state(states[i], horizontal, m_font);
            placed.index = i;
            node_of_state[i] = graph.nodes.size();
            state_nodes.push_back(graph.nodes.size());
            graph.nodes.push_back(
                {placed.box.width, placed.box.height, cluster_in(m_state_group[i])});
            out.states.push_back(std::move(placed));
        }

        // A transition to a composite state drawn as a cluster attaches to a state inside it
        // and stops at its border.
        auto node_for = [&](std::size_t state) -> std::size_t {
            // Goes down until something with a node turns up. If S is a cluster and its first
            // member is the plain state a, a transition to S is laid out to a and later clipped at
            // the border of S.
            std::size_t current = state;
            // Bounds the descent by the number of states, so it ends whatever the tables hold.
            for (std::size_t guard = 0; guard <= m_count; ++guard) {
                int g = m_composite_group[current];
                if (g < 0)
                    return node_of_state[current];
                if (node_of_group[g] != kNone)
                    return node_of_group[g];
                std::size_t child = m_first_child[current];
                if (child == kNone)
                    return kNone;
                // The first member may sit in a region. If that region is separate, its members
                // have no nodes in this graph, and the region's single node stands for them.
                int child_group = m_state_group[child];
                if (child_group != g && node_of_group[child_group] != kNone)
                    return node_of_group[child_group];
                current = child;
            }
            return kNone;
        };

        // An edge waiting to be turned into a drawn path after the layout. An empty `transition`
        // means the line of a note, and only then does `note` count. `from` and `to` keep the
        // direction of drawing, even when the edge was laid out the other way round.
        struct Link {
            std::optional<std::size_t> transition;
            std::size_t note = 0;
            std::size_t from, to; // states, or note indices offset by m_count
            LabelledEdge edge;
            bool reversed = false; // laid out from `to` to `from`
        };
        std::vector<Link> links;
        // The way back of a pair of opposite transitions is laid out forwards too, so both
        // labels share the rank between the two states.
        std::set<std::pair<std::size_t, std::size_t>> forward;
        for (std::size_t t = 0; t < m_diagram.transitions.size(); ++t) {
            const StateTransition& transition = m_diagram.transitions[t];
            // Both ends have the same owner, since a group holding only one of them is not
            // separate. Each transition is therefore handled in a single scope.
            if (m_owner[transition.from] != scope || m_owner[transition.to] != scope)
                continue;
            std::size_t from = node_for(transition.from), to = node_for(transition.to);
            if (from == kNone || to == kNone)
                continue;
            Size label_size;
            if (!transition.label.empty()) {
                LabelBlock label =
                    layout_label(transition.label, LabelSyntax::Plain, m_font, kWrapWidth);
                label_size = {label.width + 2 * kEdgeLabelPadding,
                              label.height + 2 * kEdgeLabelPadding};
            }
            int group = m_state_group[transition.from];
            // The label goes into a cluster only when both states are members of the same group;
            // otherwise it stays outside all clusters.
            int cluster = group == m_state_group[transition.to] ? cluster_in(group) : -1;
            // After A -> B, a transition B -> A is added as a second edge from A to B, and its
            // path is turned round later. The comparison uses nodes, not states, and leaves out
            // loops on one node.
            bool reversed = from != to && forward.contains({to, from});
            if (!reversed)
                forward.insert({from, to});
            links.push_back({t, 0, transition.from, transition.to,
                             reversed ? add_labelled_edge(graph, to, from, label_size, cluster)
                                      : add_labelled_edge(graph, from, to, label_size, cluster),
                             reversed});
        }
        // A note follows its state: into the next rank for "right of", the one before for
        // "left of", joined by a dashed line.
        std::vector<std::size_t> note_nodes; // per out.notes entry
        for (std::size_t n = 0; n < m_diagram.notes.size(); ++n) {
            const StateNote& note = m_diagram.notes[n];
            // A note without a target belongs to the diagram itself, scope -1.
            if ((note.target ? m_owner[*note.target] : -1) != scope)
                continue;
            PlacedStateNote placed;
            placed.index = n;
            placed.label = layout_label(note.text, LabelSyntax::Plain, m_font, kWrapWidth);
            placed.box = {0, 0, placed.label.width + 2 * kNotePaddingX,
                          std::max(placed.label.height, font_height(m_font)) + 2 * kNotePaddingY};
            // The note becomes a node of its own, in the same cluster as its target state.
            std::size_t me = graph.nodes.size();
            note_nodes.push_back(me);
            graph.nodes.push_back({placed.box.width, placed.box.height,
                                   note.target ? cluster_in(m_state_group[*note.target]) : -1});
            out.notes.push_back(std::move(placed));
            std::size_t state = note.target ? node_for(*note.target) : kNone;
            // Without a node to attach to, the note is still placed but gets no line.
            if (state == kNone)
                continue;
            LabelledEdge edge;
            edge.first_edge = graph.edges.size();
            graph.edges.push_back({note.left ? me : state, note.left ? state : me, 2, 1});
            // Adding m_count tells notes from states: with 5 states, note 2 is end 7, which box_of
            // maps back to note_boxes[2].
            links.push_back({std::nullopt, n, note.left ? m_count + n : *note.target,
                             note.left ? *note.target : m_count + n, edge, false});
        }

        // With nothing to place, the layout step is skipped and the bounds keep their default.
        if (graph.nodes.empty())
            return out;
        auto laid = layered_layout(graph);
        if (!laid)
            return std::nullopt;

        Rect bounds;
        bool empty = true;
        std::vector<Rect> box_of_state(m_count);
        // The layout returns centres, while boxes are stored by their upper left corner: a 40 x 20
        // box centred at (100, 50) gets x 80 and y 40.
        auto centred = [&](std::size_t node, Rect box) {
            Point c = laid->centers[node];
            box.x = c.x - box.width / 2;
            box.y = c.y - box.height / 2;
            return box;
        };
        for (std::size_t k = 0; k < out.states.size(); ++k) {
            PlacedState& placed = out.states[k];
            placed.box = centred(state_nodes[k], placed.box);
            if (placed.divider)
                *placed.divider += placed.box.y;
            // Kept by state index, because the links below are clipped against these boxes.
            box_of_state[placed.index] = placed.box;
            include(bounds, empty, placed.box);
        }
        std::vector<StateLayout> parts;
        for (int g : scope_groups) {
            const Group& group = m_groups[g];
            Rect box;
            if (node_of_group[g] != kNone) {
                // The bounds of a block start at (0, 0), so the corner of the placed box is also
                // the distance to move it.
                box = centred(node_of_group[g], m_blocks[g]->bounds);
                StateLayout part = *m_blocks[g];
                translate(part, box.x, box.y);
                // Merged only at the end: doing it here would add the block's notes to out.notes,
                // which the loop below matches with note_nodes by position.
                parts.push_back(std::move(part));
            } else {
                box = laid->cluster_boxes[cluster_of[g]];
            }
            include(bounds, empty, box);
            if (group.region < 0) {
                // Recorded for blocks and clusters alike, so that links to a composite state can
                // be cut at its border.
                box_of_state[group.state] = box;
                if (slot_of_group[g] != kNone) {
                    PlacedComposite& placed = out.composites[slot_of_group[g]];
                    placed.box = box;
                    placed.title_center = {box.center().x, box.y + (placed.title.height + 1) / 2};
                    placed.title_bottom = box.y + placed.title.height + 1;
                }
            } else if (slot_of_group[group.parent] != kNone) {
                // Groups are visited in ascending order, so the boxes arrive in the order of the
                // regions.
                out.composites[slot_of_group[group.parent]].regions.push_back(box);
            } else if (group.parent == scope && regions) {
                // The regions of the scope itself go to the caller, since layout_block creates
                // their composite entry only after this returns.
                regions->push_back(box);
            }
        }
        std::vector<Rect> note_boxes(m_diagram.notes.size());
        for (std::size_t k = 0; k < out.notes.size(); ++k) {
            PlacedStateNote& note = out.notes[k];
            note.box = centred(note_nodes[k], note.box);
            note_boxes[note.index] = note.box;
            include(bounds, empty, note.box);
        }

        auto box_of = [&](std::size_t end) {
            return end < m_count ? box_of_state[end] : note_boxes[end - m_count];
        };
        for (const Link& link : links) {
            PlacedTransition placed;
            placed.transition = link.transition;
            placed.note = link.note;
            placed.path = labelled_edge_path(*laid, link.edge);
            // A chain of cubic pieces keeps its shape when its points are reversed. From here on
            // the path runs in the transition's real direction, which the clipping and the arrow
            // rely on.
            if (link.reversed)
                std::reverse(placed.path.points.begin(), placed.path.points.end());
            Rect from = box_of(link.from), to = box_of(link.to);
            // Cuts against the box of the state that was named, not of the node used for the
            // layout. This is what stops a link at a composite state's border although its edge
            // runs to a member inside.
            clip_path_start(placed.path, [from](Point p) { return from.contains(p); });
            clip_path_end(placed.path, [to](Point p) { return to.contains(p); });
            // Taken before the path is shortened, so the arrow still reaches the border while its
            // line ends earlier. Lines of notes are not shortened.
            placed.tip = placed.path.end();
            if (link.transition) {
                shorten_path_end(placed.path, kStateArrowNotch);
                const StateTransition& transition = m_diagram.transitions[*link.transition];
                if (link.edge.label_node) {
                    // Laid out again because the first pass kept only the size. Text, font and
                    // wrap width must match that pass, or the label would not fit the room
                    // reserved for it.
                    placed.label =
                        layout_label(transition.label, LabelSyntax::Plain, m_font, kWrapWidth);
                    Point c = laid->centers[*link.edge.label_node];
                    placed.label_box = edge_label_box(c, placed.label);
                    include(bounds, empty, *placed.label_box);
                }
            }
            // Control points are included as well. A cubic curve stays within the hull of its
            // points, so the bounds may come out larger than the curve but never cut it off.
            for (const Point& p : placed.path.points)
                include(bounds, empty, {p.x, p.y, 0, 0});
            out.transitions.push_back(std::move(placed));
        }
        // The blocks need not extend the bounds here, as their boxes were included above.
        for (StateLayout& part : parts)
            merge(out, std::move(part));
        out.bounds = bounds;
        return out;
    }

    const StateDiagram& m_diagram;
    const LayoutOptions& m_options;
    const FontStyle m_font;
    const std::size_t m_count;
    std::vector<Group> m_groups;
    std::vector<int> m_composite_group;               // per state: its group, when composite
    std::vector<std::vector<int>> m_region_groups;    // per state: its regions' groups
    std::vector<int> m_state_group;                   // per state: the group it is a member of
    std::vector<std::size_t> m_first_child;           // per state
    std::vector<int> m_owner;                         // per state: nearest separate group
    std::vector<int> m_group_scope;                   // per group: nearest separate group above
    // Entries of groups that are not separate stay empty.
    std::vector<std::optional<StateLayout>> m_blocks; // per separate group, framed
};

} // namespace

std::optional<StateLayout> layout_state_diagram(const StateDiagram& diagram,
                                                const LayoutOptions& options, double font_size) {
    return StateLayouter(diagram, options, font_size).run();
}

// Writes one line of plain text per item, with coordinates rounded to whole pixels, for example
// "state A (10,20 80x33)". The layout's indices are looked up in `diagram`, so it must be the
// diagram the layout was made from.
std::string dump_state_layout(const StateDiagram& diagram, const StateLayout& layout) {
    std::string out;
    char buffer[256];
    auto rect = [&](const Rect& r) {
        std::snprintf(buffer, sizeof buffer, "(%.0f,%.0f %.0fx%.0f)", r.x, r.y, r.width, r.height);
        return std::string(buffer);
    };
    // Indexed by the numeric value of StateKind, so the order here must follow that enumeration.
    const char* kinds[] = {"state", "start", "end", "choice", "fork", "join"};
    out += "bounds " + rect(layout.bounds) + "\n";
    // A composite state without region boxes is reported as having one region.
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
        // Cubic pieces share their end points, so n pieces need 3n + 1 points: 7 points are
        // reported as 2 pieces.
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
