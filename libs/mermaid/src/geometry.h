#pragma once

#include <vector>

namespace mermaid {

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
};

// An axis-aligned box given by its top-left corner.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double right() const { return x + width; }
    double bottom() const { return y + height; }
    Point center() const { return {x + width / 2, y + height / 2}; }
    bool contains(Point p) const {
        return p.x >= x && p.x <= right() && p.y >= y && p.y <= bottom();
    }
    bool intersects(const Rect& o) const {
        return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
};

// A path of cubic Bezier pieces: points[0] is the start, then three points per piece.
struct CubicPath {
    std::vector<Point> points;

    bool empty() const { return points.size() < 4; }
    Point start() const { return points.front(); }
    Point end() const { return points.back(); }
};

} // namespace mermaid
