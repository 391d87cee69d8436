/*
 * Trims the ends of edge curves and builds the curves and arrowheads. A path is a run of cubic
 * pieces that share their joints: four points for the first piece, three more for each further
 * one. Both functions that trim a start drop whole leading pieces, bisect for the cut in the piece
 * that remains and split it there. Their counterparts for the end reverse the path, call them and
 * reverse it back.
 */
#include "edge_geometry.h"

#include <algorithm>
#include <cmath>

namespace mermaid {

namespace {

// Thirty halvings narrow a curve parameter to 2^-30, about a thousand-millionth of a piece.
constexpr int kBisectionSteps = 30;

Point lerp(Point a, Point b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

Point bezier(const Point* p, double t) {
    Point ab = lerp(p[0], p[1], t), bc = lerp(p[1], p[2], t), cd = lerp(p[2], p[3], t);
    return lerp(lerp(ab, bc, t), lerp(bc, cd, t), t);
}

// The part of a cubic from t to 1.
void keep_after(Point* p, double t) {
    // De Casteljau's construction at t also yields the control points of the remainder. p[3] stays
    // as it is, so the next piece still joins on.
    Point ab = lerp(p[0], p[1], t), bc = lerp(p[1], p[2], t), cd = lerp(p[2], p[3], t);
    Point abc = lerp(ab, bc, t), bcd = lerp(bc, cd, t);
    Point mid = lerp(abc, bcd, t);
    p[0] = mid;
    p[1] = bcd;
    p[2] = cd;
}

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Drops the first piece of a path that has more than one.
void drop_first_piece(CubicPath& path) {
    // Three points go, not four: the piece's last point is the start of the next one. Seven points
    // become four.
    path.points.erase(path.points.begin(), path.points.begin() + 3);
}

} // namespace

void reverse_path(CubicPath& path) {
    std::reverse(path.points.begin(), path.points.end());
}

void clip_path_start(CubicPath& path, const InsideTest& inside) {
    if (path.empty() || !inside(path.start()))
        return;
    // Whole pieces inside the region go first.
    while (path.points.size() > 4 && inside(path.points[3]))
        drop_first_piece(path);
    Point* piece = path.points.data();
    if (inside(piece[3]))
        return; // the whole path is inside: leave it for the caller to notice
    // `lo` stays at a parameter inside the region and `hi` at one outside, so cutting at `hi`
    // starts the path just beyond the outline.
    double lo = 0, hi = 1;
    for (int i = 0; i < kBisectionSteps; ++i) {
        double mid = (lo + hi) / 2;
        (inside(bezier(piece, mid)) ? lo : hi) = mid;
    }
    keep_after(piece, hi);
}

void clip_path_end(CubicPath& path, const InsideTest& inside) {
    reverse_path(path);
    clip_path_start(path, inside);
    reverse_path(path);
}

void shorten_path_start(CubicPath& path, double length) {
    if (path.empty() || length <= 0)
        return;
    // A copy, because dropping pieces moves the path's start while distances still count from the
    // original one.
    const Point origin = path.start();
    while (path.points.size() > 4 && distance(path.points[3], origin) <= length)
        drop_first_piece(path);
    Point* piece = path.points.data();
    if (distance(piece[3], origin) <= length) {
        // Shorter than the arrow: keep a stub pointing the same way.
        Point a = origin, b = piece[3];
        double d = std::max(distance(a, b), 1e-9);
        Point cut = lerp(a, b, std::min(1.0, length / d));
        piece[0] = cut;
        piece[1] = lerp(cut, b, 1.0 / 3);
        piece[2] = lerp(cut, b, 2.0 / 3);
        return;
    }
    double lo = 0, hi = 1;
    for (int i = 0; i < kBisectionSteps; ++i) {
        double mid = (lo + hi) / 2;
        (distance(bezier(piece, mid), origin) < length ? lo : hi) = mid;
    }
    keep_after(piece, hi);
}

void shorten_path_end(CubicPath& path, double length) {
    reverse_path(path);
    shorten_path_start(path, length);
    reverse_path(path);
}

CubicPath basis_path(const std::vector<Point>& p) {
    CubicPath path;
    if (p.empty())
        return path;
    // A straight line as a cubic, with its control points at the thirds, so that lines and curves
    // share one format.
    auto line_to = [&](Point to) {
        Point from = path.points.back();
        path.points.push_back(lerp(from, to, 1.0 / 3));
        path.points.push_back(lerp(from, to, 2.0 / 3));
        path.points.push_back(to);
    };
    auto weighted = [](Point a, double wa, Point b, double wb, Point c, double wc) {
        return Point{a.x * wa + b.x * wb + c.x * wc, a.y * wa + b.y * wb + c.y * wc};
    };
    path.points.push_back(p[0]);
    if (p.size() == 1) {
        // A single point still gives a full piece of zero length, so the path has the four points
        // that the trimming code reads.
        line_to(p[0]);
        return path;
    }
    if (p.size() == 2) {
        line_to(p[1]);
        return path;
    }
    line_to(weighted(p[0], 5.0 / 6, p[1], 1.0 / 6, p[1], 0));
    // With x values 0, 6, 12 the opening line ends at 1, the two windows end at 6 and 11, and the
    // closing line reaches 12: four pieces, 13 points.
    for (std::size_t i = 1; i + 1 <= p.size(); ++i) {
        // The window (x0, x1, x) of the spline; the last point repeats at the end.
        Point x0 = p[i - 1], x1 = p[i], x = i + 1 < p.size() ? p[i + 1] : p[i];
        path.points.push_back(weighted(x0, 2.0 / 3, x1, 1.0 / 3, x1, 0));
        path.points.push_back(weighted(x0, 1.0 / 3, x1, 2.0 / 3, x1, 0));
        path.points.push_back(weighted(x0, 1.0 / 6, x1, 4.0 / 6, x, 1.0 / 6));
    }
    line_to(p.back());
    return path;
}

bool polygon_contains(const std::vector<Point>& polygon, Point p) {
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
        // The first test takes only sides that cross the height of p, which also keeps the
        // division from meeting a level side. Each crossing to the right of p flips the answer.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

std::vector<Point> arrow_triangle(Point tip, Point from, double length, double half_width) {
    double dx = tip.x - from.x, dy = tip.y - from.y;
    double d = std::hypot(dx, dy);
    // Tip and origin coincide, so there is no direction to normalise; the arrow then points down.
    if (d < 1e-9) {
        dx = 0;
        dy = 1;
    } else {
        dx /= d;
        dy /= d;
    }
    Point base{tip.x - dx * length, tip.y - dy * length};
    return {tip,
            {base.x - dy * half_width, base.y + dx * half_width},
            {base.x + dy * half_width, base.y - dx * half_width}};
}

} // namespace mermaid
