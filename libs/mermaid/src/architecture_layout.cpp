#include "architecture_model.h"
#include "layout_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <set>

namespace mermaid {

namespace {

// Icons sit 200 px apart from centre to centre, as the sides of their edges ask.
constexpr double kColumnGap = 120;
constexpr double kRowGap = 96;
constexpr double kGridStep = 200; // the least distance between neighbouring columns and rows
constexpr double kNear = 20;      // members closer than this across the grid keep their gaps
constexpr double kGroupPadding = 42.5;
constexpr double kGroupPaddingBelow = 36; // titles under icons leave air of their own
constexpr double kGroupColumnGap = 112;   // groups sit a little closer than icons do
constexpr double kGroupRowGap = 80;
constexpr double kGroupIconInset = 1;
constexpr double kGroupTitleInset = 34; // the title starts right of the group's icon
constexpr double kTitleGap = 6;         // between an icon and the title under it
constexpr double kWrapWidth = 160;
constexpr double kDetour = 20; // how far an edge leaves a side it cannot reach straight

struct Cell {
    int x = 0, y = 0;
    auto operator<=>(const Cell&) const = default;
};

// A node's reach around its anchor: the icon's centre, a junction's point, or the anchor a
// group takes from one of its members so that edges into it can run straight.
struct Extent {
    double left = 0, right = 0, up = 0, down = 0;
};

bool horizontal(ArchSide s) {
    return s == ArchSide::Left || s == ArchSide::Right;
}

// The grid step from one end of an edge to the other, read from the sides it leaves and enters:
// a:R -- L:b puts b one column right of a, a:R -- T:b puts b right of and below a.
Cell step(const ArchEdge& e) {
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

Point outward(ArchSide side) {
    switch (side) {
    case ArchSide::Left:
        return {-1, 0};
    case ArchSide::Right:
        return {1, 0};
    case ArchSide::Top:
        return {0, -1};
    case ArchSide::Bottom:
        return {0, 1};
    }
    return {};
}

// An edge between two members of one level, lifted from members nested deeper.
struct LevelEdge {
    std::size_t a = 0, b = 0;
    Cell d;
};

class ArchLayouter {
public:
    ArchLayouter(const ArchDiagram& diagram, double font_size)
        : m_diagram(diagram)
        , m_font{font_size, false, false}
        , m_n(diagram.nodes.size())
        , m_children(m_n + 1)
        , m_level_edges(m_n + 1)
        , m_extent(m_n)
        , m_offset(m_n)
        , m_frame(m_n)
        , m_anchor_x(m_n, -1)
        , m_anchor_y(m_n, -1)
        , m_titles(m_n) {}

    ArchLayout run() {
        for (std::size_t i = 0; i < m_n; ++i)
            m_children[level_of(parent(i))].push_back(i);
        lift_edges();
        size_leaves();
        // Inner groups first, so every group knows its members' sizes.
        std::vector<std::size_t> groups;
        for (std::size_t i = 0; i < m_n; ++i)
            if (m_diagram.nodes[i].kind == ArchKind::Group)
                groups.push_back(i);
        std::stable_sort(groups.begin(), groups.end(),
                         [&](std::size_t a, std::size_t b) { return depth(a) > depth(b); });
        for (std::size_t g : groups)
            place_group(g);
        place_level(m_n); // the diagram itself, with its origin where its first node lies
        return finish(groups);
    }

private:
    int parent(std::size_t node) const { return m_diagram.nodes[node].group; }
    // Whether `group` is `node`'s group or one around it.
    bool holds(int group, std::size_t node) const {
        if (group < 0)
            return false;
        for (int g = parent(node); g >= 0; g = parent(std::size_t(g)))
            if (g == group)
                return true;
        return false;
    }
    bool grouped(std::size_t a, std::size_t b) const {
        return m_diagram.nodes[a].kind == ArchKind::Group ||
               m_diagram.nodes[b].kind == ArchKind::Group;
    }
    std::size_t level_of(int group) const { return group < 0 ? m_n : std::size_t(group); }
    int depth(std::size_t node) const {
        int d = 0;
        for (int g = parent(node); g >= 0; g = parent(std::size_t(g)))
            ++d;
        return d;
    }

    // Each edge joins the two members of the innermost level holding both ends; the groups it
    // crosses on the way out take their anchors from the member it leaves through.
    void lift_edges() {
        for (const ArchEdge& e : m_diagram.edges) {
            std::size_t u = e.from, v = e.to;
            if (u == v)
                continue;
            int du = depth(u), dv = depth(v);
            auto climb = [&](std::size_t& node, int& d, ArchSide side) {
                std::size_t g = std::size_t(parent(node));
                std::vector<std::size_t>& anchor = horizontal(side) ? m_anchor_y : m_anchor_x;
                if (anchor[g] == std::size_t(-1))
                    anchor[g] = node;
                node = g;
                --d;
            };
            while (du > dv)
                climb(u, du, e.from_side);
            while (dv > du)
                climb(v, dv, e.to_side);
            while (parent(u) != parent(v)) {
                climb(u, du, e.from_side);
                climb(v, dv, e.to_side);
            }
            if (u != v)
                m_level_edges[level_of(parent(u))].push_back({u, v, step(e)});
        }
    }

    void size_leaves() {
        for (std::size_t i = 0; i < m_n; ++i) {
            const ArchNode& node = m_diagram.nodes[i];
            if (node.kind == ArchKind::Group)
                continue;
            const double half = kArchIconSize / 2;
            Extent ext{half, half, half, half};
            if (!node.title.empty()) {
                LabelBlock& title = m_titles[i];
                title = layout_label(node.title, LabelSyntax::Plain, m_font, kWrapWidth);
                ext.left = ext.right = std::max(half, title.width / 2);
                if (node.kind == ArchKind::Service)
                    ext.down += kTitleGap + title.height;
                else
                    ext.down = std::max(ext.down, title.height);
            }
            m_extent[i] = ext;
        }
    }

    // Lays a level's members out on a grid, breadth first from each member not yet placed;
    // a taken cell pushes the newcomer further along. Columns and rows take the widest and
    // tallest member they hold, so no two members can overlap. Returns the members' anchors.
    void place_level(std::size_t level) {
        const std::vector<std::size_t>& members = m_children[level];
        std::map<std::size_t, std::vector<std::pair<std::size_t, Cell>>> next;
        for (const LevelEdge& e : m_level_edges[level]) {
            next[e.a].push_back({e.b, e.d});
            next[e.b].push_back({e.a, Cell{-e.d.x, -e.d.y}});
        }
        std::map<std::size_t, Cell> cell;
        std::set<Cell> taken;
        int next_row = 0;
        for (std::size_t root : members) {
            if (cell.count(root))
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
                    if (cell.count(other))
                        continue;
                    Cell c = free_cell({cell[at].x + d.x, cell[at].y + d.y}, d, taken);
                    cell[other] = c;
                    taken.insert(c);
                    lowest = std::max(lowest, c.y);
                    queue.push_back(other);
                }
            }
            next_row = lowest + 1;
        }
        // Rows first as a table: each as tall as its tallest member. Then the columns, as close
        // as the members that share rows allow, and the rows again against those columns, so a
        // wide group in one row does not push apart the columns of the rows above it.
        std::map<int, std::pair<double, double>> rows;
        for (auto [node, c] : cell) {
            const Extent& ext = m_extent[node];
            auto& row = rows[c.y];
            row = {std::max(row.first, ext.up), std::max(row.second, ext.down)};
        }
        std::map<int, double> ys;
        double pos = 0, before = 0;
        for (auto [index, reach] : rows) {
            pos += ys.empty() ? 0 : before + kRowGap + reach.first;
            ys[index] = pos;
            before = reach.second;
        }
        for (auto [node, c] : cell)
            m_offset[node].y = ys[c.y];
        auto vertical = [&](std::size_t m) {
            return std::pair{m_offset[m].y - m_extent[m].up, m_offset[m].y + m_extent[m].down};
        };
        auto across = [&](std::size_t m) {
            return std::pair{m_offset[m].x - m_extent[m].left, m_offset[m].x + m_extent[m].right};
        };
        compact(
            level, cell, true, vertical, [&](std::size_t m) { return m_extent[m].left; },
            [&](std::size_t m) { return m_extent[m].right; },
            [&](std::size_t a, std::size_t b) {
                return grouped(a, b) ? kGroupColumnGap : kColumnGap;
            });
        compact(
            level, cell, false, across, [&](std::size_t m) { return m_extent[m].up; },
            [&](std::size_t m) { return m_extent[m].down; },
            [&](std::size_t a, std::size_t b) { return grouped(a, b) ? kGroupRowGap : kRowGap; });
    }

    // Places a level's members along one axis (x for `columns`, else y). Members joined by an
    // edge along the other axis in the same grid line share a position, so that edge runs
    // straight; these lines go one after another in grid order, each as close as it may be:
    // a grid step after a line an edge joins it to, and far enough after every earlier line
    // that members of both reaching over the same stretch of the other axis keep their gap.
    // An unconstrained line keeps the grid's spacing from the earlier ones.
    template <typename Range, typename Lead, typename Trail, typename Gap>
    void compact(std::size_t level, const std::map<std::size_t, Cell>& cell, bool columns,
                 Range range, Lead lead, Trail trail, Gap gap) {
        auto key = [&](std::size_t m) { return columns ? cell.at(m).x : cell.at(m).y; };
        std::map<std::size_t, std::size_t> root;
        for (const auto& entry : cell)
            root[entry.first] = entry.first;
        auto find = [&](std::size_t m) {
            while (root[m] != m)
                m = root[m] = root[root[m]];
            return m;
        };
        for (const LevelEdge& e : m_level_edges[level])
            if ((columns ? e.d.x : e.d.y) == 0 && key(e.a) == key(e.b))
                root[find(e.a)] = find(e.b);
        std::map<std::size_t, std::vector<std::size_t>> lines;
        for (const auto& entry : cell)
            lines[find(entry.first)].push_back(entry.first);
        std::vector<std::vector<std::size_t>*> order;
        for (auto& entry : lines)
            order.push_back(&entry.second);
        std::stable_sort(order.begin(), order.end(),
                         [&](auto* a, auto* b) { return key(a->front()) < key(b->front()); });
        std::map<std::size_t, std::size_t> line_of; // member to its place in `order`
        for (std::size_t i = 0; i < order.size(); ++i)
            for (std::size_t m : *order[i])
                line_of[m] = i;
        std::vector<std::vector<std::size_t>> joined(order.size());
        for (const LevelEdge& e : m_level_edges[level]) {
            std::size_t la = line_of[e.a], lb = line_of[e.b];
            if (key(e.a) != key(e.b))
                joined[key(e.a) < key(e.b) ? lb : la].push_back(key(e.a) < key(e.b) ? la : lb);
        }
        std::vector<double> at(order.size(), 0);
        for (std::size_t i = 0; i < order.size(); ++i) {
            const int k = key(order[i]->front());
            bool bound = false;
            double p = 0;
            auto at_least = [&](double v) {
                p = bound ? std::max(p, v) : v;
                bound = true;
            };
            for (std::size_t j : joined[i])
                at_least(at[j] + kGridStep);
            for (std::size_t j = 0; j < i; ++j) {
                if (key(order[j]->front()) == k)
                    continue;
                for (std::size_t b : *order[i]) {
                    auto rb = range(b);
                    for (std::size_t a : *order[j]) {
                        auto ra = range(a);
                        if (ra.first - kNear < rb.second && rb.first < ra.second + kNear)
                            at_least(at[j] + trail(a) + gap(a, b) + lead(b));
                    }
                }
            }
            if (!bound)
                for (std::size_t j = 0; j < i; ++j)
                    at_least(at[j] + kGridStep * (k - key(order[j]->front())));
            at[i] = p;
            for (std::size_t m : *order[i])
                (columns ? m_offset[m].x : m_offset[m].y) = p;
        }
    }

    // The wanted cell, or when it is taken the one beside it across the step (so the edge
    // does not run through the member already there), or the next ones along the step.
    static Cell free_cell(Cell c, Cell d, const std::set<Cell>& taken) {
        const Cell push = d == Cell{0, 0} ? Cell{1, 0} : d;
        const bool straight = d.x == 0 || d.y == 0;
        const Cell across{push.y, push.x};
        for (;; c = {c.x + push.x, c.y + push.y}) {
            if (!taken.count(c))
                return c;
            if (!straight)
                continue;
            for (int side : {1, -1}) {
                Cell beside{c.x + side * across.x, c.y + side * across.y};
                if (!taken.count(beside))
                    return beside;
            }
        }
    }

    // A group: its members' grid, a frame around them with room for the icon and title, and
    // the anchor the group shows to the level above.
    void place_group(std::size_t g) {
        place_level(g);
        const ArchNode& node = m_diagram.nodes[g];
        LabelBlock& title = m_titles[g];
        title = layout_label(node.title, LabelSyntax::Plain, m_font);
        Rect content;
        bool empty = true;
        for (std::size_t member : m_children[g]) {
            const Extent& ext = m_extent[member];
            const Point& at = m_offset[member];
            include(content, empty,
                    {at.x - ext.left, at.y - ext.up, ext.left + ext.right, ext.up + ext.down});
        }
        const double head = std::max(kGroupPadding, title.height + 2 * kGroupIconInset + 12);
        Rect frame{content.x - kGroupPadding, content.y - head, content.width + 2 * kGroupPadding,
                   content.height + head + kGroupPaddingBelow};
        const double title_start = node.icon.empty() ? 4 : kGroupTitleInset;
        frame.width = std::max(frame.width, title_start + title.width + 8);
        if (empty)
            frame.height = head + kGroupPadding / 2;

        auto pick = [&](std::size_t chosen) {
            if (chosen != std::size_t(-1))
                return m_offset[chosen];
            return m_children[g].empty() ? Point{} : m_offset[m_children[g].front()];
        };
        Point anchor{pick(m_anchor_x[g]).x, pick(m_anchor_y[g]).y};
        for (std::size_t member : m_children[g])
            m_offset[member] = {m_offset[member].x - anchor.x, m_offset[member].y - anchor.y};
        frame.x -= anchor.x;
        frame.y -= anchor.y;
        m_frame[g] = frame;
        m_extent[g] = {-frame.x, frame.right(), -frame.y, frame.bottom()};
    }

    Point side_point(std::size_t node, ArchSide side, bool at_group) const {
        const Point c = m_absolute[node];
        Rect r{c.x, c.y, 0, 0};
        if (m_diagram.nodes[node].kind == ArchKind::Service)
            r = {c.x - kArchIconSize / 2, c.y - kArchIconSize / 2, kArchIconSize, kArchIconSize};
        if (at_group && parent(node) >= 0) {
            // The edge meets the group's frame, level with the member it comes from.
            Rect f = m_absolute_frame[std::size_t(parent(node))];
            r = horizontal(side) ? Rect{f.x, c.y, f.width, 0} : Rect{c.x, f.y, 0, f.height};
        }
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
        return c;
    }

    // An orthogonal route that leaves and enters at the named sides: straight when the ends
    // face each other in line, with one bend or a step in the middle otherwise. A side that
    // faces away from the other end is left by a short detour first, and ends that would meet
    // along their own row go round it on a lane above the icons.
    static std::vector<Point> route(Point a, ArchSide from, Point z, ArchSide to) {
        // Worked out for an edge leaving sideways; one leaving upwards or downwards is the
        // same with the axes swapped.
        const bool swap = !horizontal(from);
        auto flip = [swap](Point v) { return swap ? Point{v.y, v.x} : v; };
        a = flip(a);
        z = flip(z);
        const Point da = flip(outward(from)), dz = flip(outward(to));
        auto ahead = [](Point p, Point dir, Point q) {
            return (q.x - p.x) * dir.x + (q.y - p.y) * dir.y > 0.5;
        };
        auto out_of = [](Point p, Point dir) {
            return Point{p.x + dir.x * kDetour, p.y + dir.y * kDetour};
        };
        Point p = ahead(a, da, z) ? a : out_of(a, da);
        Point q = ahead(z, dz, a) ? z : out_of(z, dz);
        std::vector<Point> points;
        auto lane = [&] {
            p = out_of(a, da);
            q = out_of(z, dz);
            double y = std::min(p.y, q.y) - kArchIconSize / 2 - kDetour;
            points.insert(points.end(), {{p.x, y}, {q.x, y}});
        };
        const bool in_line = std::abs(p.y - q.y) < 1;
        if (dz.y == 0) { // enters sideways too
            if (da.x == dz.x) {
                if (in_line) {
                    lane();
                } else { // round past the farther end
                    double x = da.x > 0 ? std::max(p.x, q.x) : std::min(p.x, q.x);
                    points.insert(points.end(), {{x, p.y}, {x, q.y}});
                }
            } else if (ahead(p, da, q)) {
                double mid = (p.x + q.x) / 2;
                points.insert(points.end(), {{mid, p.y}, {mid, q.y}});
            } else if (in_line) {
                lane();
            } else {
                double mid = (p.y + q.y) / 2;
                points.insert(points.end(), {{p.x, mid}, {q.x, mid}});
            }
        } else {
            Point corner{q.x, p.y};
            if (!ahead(corner, da, p) && !ahead(corner, dz, q)) {
                points.push_back(corner);
            } else { // the corner lies behind an end: step out of both and turn the other way
                p = out_of(a, da);
                q = out_of(z, dz);
                points.push_back({p.x, q.y});
            }
        }
        points.insert(points.begin(), {a, p});
        points.insert(points.end(), {q, z});
        for (Point& pt : points)
            pt = flip(pt);
        // Drop repeated points and the middle of straight runs.
        std::vector<Point> out;
        for (const Point& pt : points) {
            if (!out.empty() && std::abs(out.back().x - pt.x) < 1e-9 &&
                std::abs(out.back().y - pt.y) < 1e-9)
                continue;
            if (out.size() >= 2) {
                const Point& s = out[out.size() - 2];
                const Point& m = out.back();
                if ((std::abs(s.x - m.x) < 1e-9 && std::abs(m.x - pt.x) < 1e-9) ||
                    (std::abs(s.y - m.y) < 1e-9 && std::abs(m.y - pt.y) < 1e-9))
                    out.pop_back();
            }
            out.push_back(pt);
        }
        if (out.size() == 1)
            out.push_back(out.front());
        return out;
    }

    // The point halfway along a polyline, and whether the piece it lies on runs across.
    static std::pair<Point, bool> halfway(const std::vector<Point>& points) {
        double total = 0;
        for (std::size_t i = 1; i < points.size(); ++i)
            total += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
        double left = total / 2;
        for (std::size_t i = 1; i < points.size(); ++i) {
            const Point &s = points[i - 1], &t = points[i];
            double len = std::hypot(t.x - s.x, t.y - s.y);
            if (len >= left && len > 0)
                return {{s.x + (t.x - s.x) * left / len, s.y + (t.y - s.y) * left / len},
                        std::abs(t.y - s.y) < 1e-9};
            left -= len;
        }
        return {points.front(), true};
    }

    ArchLayout finish(const std::vector<std::size_t>& groups) {
        m_absolute.assign(m_n, Point{});
        m_absolute_frame.assign(m_n, Rect{});
        std::vector<std::size_t> order(m_n);
        for (std::size_t i = 0; i < m_n; ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return depth(a) < depth(b); });
        for (std::size_t i : order) {
            Point base = parent(i) < 0 ? Point{} : m_absolute[std::size_t(parent(i))];
            m_absolute[i] = {base.x + m_offset[i].x, base.y + m_offset[i].y};
            const Rect& f = m_frame[i];
            m_absolute_frame[i] = {m_absolute[i].x + f.x, m_absolute[i].y + f.y, f.width, f.height};
        }

        ArchLayout out;
        std::vector<std::size_t> outer_first = groups;
        std::stable_sort(outer_first.begin(), outer_first.end(),
                         [&](std::size_t a, std::size_t b) { return depth(a) < depth(b); });
        for (std::size_t g : outer_first) {
            PlacedArchNode placed;
            placed.node = g;
            placed.box = m_absolute_frame[g];
            placed.title = m_titles[g];
            const double start = m_diagram.nodes[g].icon.empty() ? 4 : kGroupTitleInset;
            placed.title_center = {placed.box.x + start + placed.title.width / 2,
                                   placed.box.y + kGroupIconInset + kArchGroupIconSize / 2 + 2};
            out.groups.push_back(std::move(placed));
        }
        for (std::size_t i = 0; i < m_n; ++i) {
            const ArchNode& node = m_diagram.nodes[i];
            if (node.kind == ArchKind::Group)
                continue;
            PlacedArchNode placed;
            placed.node = i;
            const Point c = m_absolute[i];
            const double size = node.kind == ArchKind::Service ? kArchIconSize : 0;
            placed.box = {c.x - size / 2, c.y - size / 2, size, size};
            placed.title = m_titles[i];
            if (!placed.title.empty())
                placed.title_center = {c.x, node.kind == ArchKind::Service
                                                ? placed.box.bottom() + kTitleGap +
                                                      placed.title.height / 2
                                                : c.y + placed.title.height / 2 + 4};
            out.nodes.push_back(std::move(placed));
        }
        for (std::size_t k = 0; k < m_diagram.edges.size(); ++k) {
            const ArchEdge& e = m_diagram.edges[k];
            PlacedArchEdge placed;
            placed.edge = k;
            // "{group}" on an end whose group holds the other end too has no frame to cross;
            // that end is drawn at its node.
            placed.points = route(
                side_point(e.from, e.from_side, e.from_group && !holds(parent(e.from), e.to)),
                e.from_side,
                side_point(e.to, e.to_side, e.to_group && !holds(parent(e.to), e.from)), e.to_side);
            if (!e.label.empty()) {
                placed.label = layout_label(e.label, LabelSyntax::Plain, m_font, kWrapWidth);
                auto [mid, across] = halfway(placed.points);
                // Under a line that runs across; along one that runs down, turned to read
                // upwards on its right.
                const double off = kArchLabelGap + placed.label.height / 2;
                placed.label_turned = !across;
                placed.label_center =
                    across ? Point{mid.x, mid.y + off} : Point{mid.x + off, mid.y};
            }
            out.edges.push_back(std::move(placed));
        }

        Rect bounds;
        bool empty = true;
        auto take_label = [&](const LabelBlock& label, Point center) {
            if (!label.empty())
                include(bounds, empty,
                        {center.x - label.width / 2, center.y - label.height / 2, label.width,
                         label.height});
        };
        for (const PlacedArchNode& placed : out.nodes) {
            include(bounds, empty, placed.box);
            take_label(placed.title, placed.title_center);
        }
        for (const PlacedArchNode& placed : out.groups)
            include(bounds, empty, placed.box);
        for (const PlacedArchEdge& placed : out.edges) {
            for (const Point& p : placed.points)
                include(bounds, empty, {p.x, p.y, 0, 0});
            if (placed.label_turned) {
                LabelBlock turned = placed.label;
                std::swap(turned.width, turned.height);
                take_label(turned, placed.label_center);
            } else {
                take_label(placed.label, placed.label_center);
            }
        }
        out.bounds = bounds;
        return out;
    }

    const ArchDiagram& m_diagram;
    FontStyle m_font;
    std::size_t m_n;
    std::vector<std::vector<std::size_t>> m_children; // per group, and the diagram's at [n]
    std::vector<std::vector<LevelEdge>> m_level_edges;
    std::vector<Extent> m_extent;
    std::vector<Point> m_offset; // anchor relative to the enclosing group's anchor
    std::vector<Rect> m_frame;   // a group's frame relative to its anchor
    std::vector<std::size_t> m_anchor_x, m_anchor_y; // the member a group aligns by
    std::vector<LabelBlock> m_titles;
    std::vector<Point> m_absolute;
    std::vector<Rect> m_absolute_frame;
};

} // namespace

ArchLayout layout_architecture(const ArchDiagram& diagram, double font_size) {
    return ArchLayouter(diagram, font_size).run();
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
