#pragma once

#include "geometry.h"

#include <functional>
#include <vector>

namespace mermaid {

using InsideTest = std::function<bool(Point)>;

// Cuts the path where it leaves the region at its start (or enters the region at its end), so
// that edges meet the outline of a shape rather than its centre.
void clip_path_start(CubicPath& path, const InsideTest& inside);
void clip_path_end(CubicPath& path, const InsideTest& inside);
// Removes `length` px (measured straight from the end point) from the end of the path.
void shorten_path_end(CubicPath& path, double length);
void shorten_path_start(CubicPath& path, double length);
void reverse_path(CubicPath& path);

// Mermaid's edge curve (a uniform B-spline, "basis") through the points, as cubic pieces;
// starts at the first point and ends at the last.
CubicPath basis_path(const std::vector<Point>& points);

// Ray-casting test for a closed polygon.
bool polygon_contains(const std::vector<Point>& polygon, Point p);

// Arrowhead as a closed triangle: the tip, and the base `length` back along `direction_from`.
std::vector<Point> arrow_triangle(Point tip, Point from, double length, double half_width);

} // namespace mermaid
