#include "architecture_model.h"
#include "layout_support.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <set>

namespace mermaid {

namespace {

constexpr double kCellWidth = 200;
constexpr double kCellHeight = 180;
constexpr double kGroupPadding = 24;
constexpr double kTitleGap = 6;
constexpr double kWrapWidth = 160;

struct Cell {
    int x = 0, y = 0;
    auto operator<=>(const Cell&) const = default;
};

// The grid step from one end of an edge to the other, read from the sides it leaves and enters.
Cell step(const ArchEdge& e) {
    auto horizontal = [](ArchSide s) { return s == ArchSide::Left || s == ArchSide::Right; };
    Cell d;
    if (horizontal(e.from_side))
        d.x = e.from_side == ArchSide::Right ? 1 : -1;
    else
        d.y = e.from_side == ArchSide::Bottom ? 1 : -1;
    if (horizontal(e.to_side)) {
        if (!horizontal(e.from_side))
            d.x = e.to_side == ArchSide::Left ? 1 : -1;
    } else if (horizontal(e.from_side)) {
        d.y = e.to_side == ArchSide::Top ? 1 : -1;
    }
    return d;
}

Point side_point(const Rect& r, ArchSide side) {
    switch (side) {
    case ArchSide::Left:
        return {r.x, r.center().y};
    case ArchSide::Right:
        return {r.right(), r.center().y};
    case ArchSide::Top:
        return {r.center().x, r.y};
    case ArchSide::Bottom:
        return {r.center().x, r.bottom()};
    }
    return r.center();
}

} // namespace

ArchLayout layout_architecture(const ArchDiagram& diagram, double font_size) {
    const FontStyle font{font_size, false, false};
    const std::size_t n = diagram.nodes.size();
    std::vector<std::vector<std::pair<std::size_t, Cell>>> next(n);
    for (const ArchEdge& e : diagram.edges) {
        Cell d = step(e);
        next[e.from].push_back({e.to, d});
        next[e.to].push_back({e.from, Cell{-d.x, -d.y}});
    }
    // Breadth first from each unplaced node; a taken cell pushes the newcomer further along.
    std::vector<std::optional<Cell>> cell(n);
    std::set<Cell> taken;
    int next_row = 0;
    for (std::size_t root = 0; root < n; ++root) {
        if (diagram.nodes[root].kind == ArchKind::Group || cell[root])
            continue;
        Cell start{0, next_row};
        while (taken.count(start))
            ++start.x;
        cell[root] = start;
        taken.insert(start);
        std::deque<std::size_t> queue{root};
        int lowest = start.y;
        while (!queue.empty()) {
            std::size_t at = queue.front();
            queue.pop_front();
            for (auto [other, d] : next[at]) {
                if (cell[other])
                    continue;
                Cell c{cell[at]->x + d.x, cell[at]->y + d.y};
                Cell push = d == Cell{0, 0} ? Cell{1, 0} : d;
                while (taken.count(c))
                    c = {c.x + push.x, c.y + push.y};
                cell[other] = c;
                taken.insert(c);
                lowest = std::max(lowest, c.y);
                queue.push_back(other);
            }
        }
        next_row = lowest + 1;
    }
    int min_x = 0, min_y = 0;
    for (const auto& c : cell)
        if (c) {
            min_x = std::min(min_x, c->x);
            min_y = std::min(min_y, c->y);
        }

    ArchLayout out;
    std::vector<std::optional<Rect>> boxes(n);
    for (std::size_t i = 0; i < n; ++i) {
        const ArchNode& node = diagram.nodes[i];
        if (node.kind == ArchKind::Group)
            continue;
        PlacedArchNode placed;
        placed.node = i;
        Point c{(cell[i]->x - min_x) * kCellWidth + kCellWidth / 2,
                (cell[i]->y - min_y) * kCellHeight + kCellHeight / 2};
        double size = node.kind == ArchKind::Service ? kArchIconSize : 0;
        placed.box = {c.x - size / 2, c.y - size / 2, size, size};
        if (!node.title.empty()) {
            placed.title = layout_label(node.title, LabelSyntax::Plain, font, kWrapWidth);
            placed.title_center = {c.x, placed.box.bottom() + kTitleGap + placed.title.height / 2};
        }
        boxes[i] = placed.box;
        out.nodes.push_back(std::move(placed));
    }
    // Group frames around their members, inner groups first so outer ones can enclose them.
    std::vector<int> depth(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        for (int g = diagram.nodes[i].group; g >= 0; g = diagram.nodes[g].group)
            ++depth[i];
    std::vector<std::size_t> groups;
    for (std::size_t i = 0; i < n; ++i)
        if (diagram.nodes[i].kind == ArchKind::Group)
            groups.push_back(i);
    std::stable_sort(groups.begin(), groups.end(),
                     [&](std::size_t a, std::size_t b) { return depth[a] > depth[b]; });
    std::vector<PlacedArchNode> frames;
    for (std::size_t g : groups) {
        Rect frame;
        bool empty = true;
        for (std::size_t i = 0; i < n; ++i) {
            if (diagram.nodes[i].group != int(g) || !boxes[i])
                continue;
            Rect r = *boxes[i];
            for (const PlacedArchNode& placed : out.nodes)
                if (placed.node == i && !placed.title.empty())
                    r = {std::min(r.x, placed.title_center.x - placed.title.width / 2), r.y,
                         std::max(r.width, placed.title.width),
                         placed.title_center.y + placed.title.height / 2 - r.y};
            include(frame, empty, r);
        }
        PlacedArchNode placed;
        placed.node = g;
        placed.title = layout_label(diagram.nodes[g].title, LabelSyntax::Plain, font);
        if (empty)
            frame = {0, 0, std::max(placed.title.width, 40.0), 0};
        double head = kArchGroupIconSize + 2;
        frame = {frame.x - kGroupPadding, frame.y - kGroupPadding - head,
                 std::max(frame.width + 2 * kGroupPadding,
                          kArchGroupIconSize + placed.title.width + 3 * kTitleGap),
                 frame.height + 2 * kGroupPadding + head};
        placed.box = frame;
        placed.title_center = {frame.x + kArchGroupIconSize + 2 * kTitleGap +
                                   placed.title.width / 2,
                               frame.y + 2 + kArchGroupIconSize / 2};
        boxes[g] = frame;
        frames.push_back(std::move(placed));
    }
    std::reverse(frames.begin(), frames.end());
    out.groups = std::move(frames);

    for (std::size_t k = 0; k < diagram.edges.size(); ++k) {
        const ArchEdge& e = diagram.edges[k];
        // A service's box reaches down over its title, so edges leave below the text.
        auto end_box = [&](std::size_t node, bool group) {
            int g = diagram.nodes[node].group;
            if (group && g >= 0)
                return *boxes[g];
            Rect r = *boxes[node];
            for (const PlacedArchNode& placed : out.nodes)
                if (placed.node == node && !placed.title.empty())
                    r.height = placed.title_center.y + placed.title.height / 2 - r.y;
            return r;
        };
        Point a = side_point(end_box(e.from, e.from_group), e.from_side);
        Point z = side_point(end_box(e.to, e.to_group), e.to_side);
        PlacedArchEdge placed;
        placed.edge = k;
        placed.points.push_back(a);
        auto horizontal = [](ArchSide s) { return s == ArchSide::Left || s == ArchSide::Right; };
        if (a.x != z.x && a.y != z.y) {
            if (horizontal(e.from_side) && horizontal(e.to_side)) {
                double mid = (a.x + z.x) / 2;
                placed.points.push_back({mid, a.y});
                placed.points.push_back({mid, z.y});
            } else if (!horizontal(e.from_side) && !horizontal(e.to_side)) {
                double mid = (a.y + z.y) / 2;
                placed.points.push_back({a.x, mid});
                placed.points.push_back({z.x, mid});
            } else if (horizontal(e.from_side)) {
                placed.points.push_back({z.x, a.y});
            } else {
                placed.points.push_back({a.x, z.y});
            }
        }
        placed.points.push_back(z);
        if (!e.label.empty()) {
            placed.label = layout_label(e.label, LabelSyntax::Plain, font, kWrapWidth);
            const Point& p = placed.points[(placed.points.size() - 1) / 2];
            const Point& q = placed.points[placed.points.size() / 2];
            placed.label_center = {(p.x + q.x) / 2, (p.y + q.y) / 2};
            if (placed.points.size() == 2)
                placed.label_center = {(a.x + z.x) / 2, (a.y + z.y) / 2};
        }
        out.edges.push_back(std::move(placed));
    }

    Rect bounds;
    bool empty = true;
    for (const PlacedArchNode& placed : out.nodes) {
        include(bounds, empty, placed.box);
        if (!placed.title.empty())
            include(bounds, empty,
                    {placed.title_center.x - placed.title.width / 2,
                     placed.title_center.y - placed.title.height / 2, placed.title.width,
                     placed.title.height});
    }
    for (const PlacedArchNode& placed : out.groups)
        include(bounds, empty, placed.box);
    for (const PlacedArchEdge& placed : out.edges) {
        for (const Point& p : placed.points)
            include(bounds, empty, {p.x, p.y, 0, 0});
        if (!placed.label.empty())
            include(bounds, empty,
                    {placed.label_center.x - placed.label.width / 2,
                     placed.label_center.y - placed.label.height / 2, placed.label.width,
                     placed.label.height});
    }
    out.bounds = bounds;
    return out;
}

std::string dump_architecture_layout(const ArchDiagram& diagram, const ArchLayout& layout) {
    std::string out;
    char line[256];
    for (const PlacedArchNode& g : layout.groups) {
        std::snprintf(line, sizeof line, "group %s %.0f,%.0f %.0fx%.0f\n",
                      diagram.nodes[g.node].id.c_str(), g.box.x, g.box.y, g.box.width,
                      g.box.height);
        out += line;
    }
    for (const PlacedArchNode& s : layout.nodes) {
        std::snprintf(line, sizeof line, "%s %s %.0f,%.0f %.0fx%.0f\n",
                      diagram.nodes[s.node].kind == ArchKind::Junction ? "junction" : "service",
                      diagram.nodes[s.node].id.c_str(), s.box.x, s.box.y, s.box.width,
                      s.box.height);
        out += line;
    }
    for (const PlacedArchEdge& e : layout.edges) {
        const ArchEdge& edge = diagram.edges[e.edge];
        std::string points;
        for (const Point& p : e.points) {
            char xy[48];
            std::snprintf(xy, sizeof xy, " %.0f,%.0f", p.x, p.y);
            points += xy;
        }
        std::snprintf(line, sizeof line, "edge %s %s%s\n", diagram.nodes[edge.from].id.c_str(),
                      diagram.nodes[edge.to].id.c_str(), points.c_str());
        out += line;
    }
    std::snprintf(line, sizeof line, "bounds %.0f,%.0f %.0fx%.0f\n", layout.bounds.x,
                  layout.bounds.y, layout.bounds.width, layout.bounds.height);
    out += line;
    return out;
}

} // namespace mermaid
