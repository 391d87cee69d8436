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
                    Cell c{cell[at].x + d.x, cell[at].y + d.y};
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
        // Rows first as a table: each as tall as its tallest member. Then the columns, as close
        // as the members that share rows allow, and the rows again against those columns, so a
        // wide group in one row does not push apart the columns of the rows above it.
        std::map<int, std::vector<std::size_t>> by_column, by_row;
        std::map<int, std::pair<double, double>> rows;
        for (auto [node, c] : cell) {
            by_column[c.x].push_back(node);
            by_row[c.y].push_back(node);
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
        std::map<int, double> xs = compact(
            by_column, vertical, [&](std::size_t m) { return m_extent[m].left; },
            [&](std::size_t m) { return m_extent[m].right; }, kColumnGap);
        for (auto [node, c] : cell)
            m_offset[node].x = xs[c.x];
        ys = compact(
            by_row, across, [&](std::size_t m) { return m_extent[m].up; },
            [&](std::size_t m) { return m_extent[m].down; }, kRowGap);
        for (auto [node, c] : cell)
            m_offset[node].y = ys[c.y];
    }

    // Positions of grid lines along one axis: one grid step after the previous line at least,
    // and far enough after every earlier line that a member of each, both reaching over the
    // same stretch of the other axis, keep `gap` between them.
    template <typename Range, typename Lead, typename Trail>
    static std::map<int, double> compact(const std::map<int, std::vector<std::size_t>>& lines,
                                         Range range, Lead lead, Trail trail, double gap) {
        std::map<int, double> at;
        std::vector<std::pair<double, const std::vector<std::size_t>*>> done;
        for (const auto& [index, members] : lines) {
            double pos = done.empty() ? 0 : done.back().first + kGridStep;
            for (const auto& [earlier, others] : done)
                for (std::size_t b : members) {
                    auto rb = range(b);
                    for (std::size_t a : *others) {
                        auto ra = range(a);
                        if (ra.first - kNear < rb.second && rb.first < ra.second + kNear)
                            pos = std::max(pos, earlier + trail(a) + gap + lead(b));
                    }
                }
            at[index] = pos;
            done.push_back({pos, &members});
        }
        return at;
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
                   content.height + head + kGroupPadding};
        const double title_start = node.icon.empty() ? 8 : kGroupTitleInset;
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
    // face each other in line, with one bend or a step in the middle otherwise, and a short
    // detour out of a side that faces away from the other end.
    static std::vector<Point> route(Point a, ArchSide from, Point z, ArchSide to) {
        const Point da = outward(from), dz = outward(to);
        auto ahead = [](Point p, Point dir, Point q) {
            return (q.x - p.x) * dir.x + (q.y - p.y) * dir.y > 0.5;
        };
        Point p = a, q = z;
        if (!ahead(a, da, z))
            p = {a.x + da.x * kDetour, a.y + da.y * kDetour};
        if (!ahead(z, dz, a))
            q = {z.x + dz.x * kDetour, z.y + dz.y * kDetour};
        std::vector<Point> points{a, p};
        const bool ha = horizontal(from), hz = horizontal(to);
        if (ha && hz) {
            if (da.x == dz.x) { // both sides face the same way: go round past the farther end
                double x = da.x > 0 ? std::max(p.x, q.x) : std::min(p.x, q.x);
                points.push_back({x, p.y});
                points.push_back({x, q.y});
            } else if (ahead(p, da, q)) {
                double mid = (p.x + q.x) / 2;
                points.push_back({mid, p.y});
                points.push_back({mid, q.y});
            } else {
                double mid = (p.y + q.y) / 2;
                points.push_back({p.x, mid});
                points.push_back({q.x, mid});
            }
        } else if (!ha && !hz) {
            if (da.y == dz.y) {
                double y = da.y > 0 ? std::max(p.y, q.y) : std::min(p.y, q.y);
                points.push_back({p.x, y});
                points.push_back({q.x, y});
            } else if (ahead(p, da, q)) {
                double mid = (p.y + q.y) / 2;
                points.push_back({p.x, mid});
                points.push_back({q.x, mid});
            } else {
                double mid = (p.x + q.x) / 2;
                points.push_back({mid, p.y});
                points.push_back({mid, q.y});
            }
        } else if (ha) {
            points.push_back({q.x, p.y});
        } else {
            points.push_back({p.x, q.y});
        }
        points.push_back(q);
        points.push_back(z);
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
            const double start = m_diagram.nodes[g].icon.empty() ? 8 : kGroupTitleInset;
            placed.title_center = {placed.box.x + start + placed.title.width / 2,
                                   placed.box.y + kGroupIconInset + kArchGroupIconSize / 2};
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
            placed.points = route(side_point(e.from, e.from_side, e.from_group), e.from_side,
                                  side_point(e.to, e.to_side, e.to_group), e.to_side);
            if (!e.label.empty()) {
                placed.label = layout_label(e.label, LabelSyntax::Plain, m_font, kWrapWidth);
                auto [mid, across] = halfway(placed.points);
                // Under a line that runs across, beside one that runs down.
                placed.label_center = across ? Point{mid.x, mid.y + 2 + placed.label.height / 2}
                                             : Point{mid.x + 6 + placed.label.width / 2, mid.y};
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
            take_label(placed.label, placed.label_center);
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
