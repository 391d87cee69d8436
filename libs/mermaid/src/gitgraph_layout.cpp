/*
 * Places a parsed git graph on the plane, with a lane per branch, a step of the time axis per
 * commit, arrows as SVG path data and a box around the result. layout_gitgraph works in passes
 * that build on each other: lanes give commits their cross position, centres are mirrored for
 * bottom-to-top graphs before labels, tags and arrows read them, and bounds come last. Entries
 * refer to each other by index, and layout.commits keeps the order of graph.commits so that one
 * index serves both. dump_gitgraph_layout prints a finished layout as text.
 */
#include "gitgraph_layout.h"

#include "svg_writer.h"
#include "text_measure.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <set>

namespace mermaid {

namespace {

// A commit takes kCommitStep + kLayoutOffset = 50 along the time axis and sits kLayoutOffset into
// its step, so centres fall at x = 10, 60, 110 left to right and at y = 40, 90, 140 top to bottom.
constexpr double kCommitStep = 40;
constexpr double kLayoutOffset = 10;
constexpr double kLaneStep = 50;
constexpr double kRotatedLabelRoom = 40;
constexpr double kVerticalStart = 30; // top to bottom: room for the branch labels
constexpr double kLabelPadX = 4;
constexpr double kLabelPadY = 2;
constexpr double kArrowRadius = 20;

// Lane order: explicit orders, the main branch's own (0 by default), and branches without an
// order in creation order just after the main branch, as "0.<index>".
std::vector<std::size_t> lane_order(const GitGraph& graph) {
    // One key per branch, indexed like graph.branches: an explicit order of 2 gives 2.0, while the
    // branch at index 3 without an order gives 0.3 and so lands between 0 and 1.
    std::vector<double> keys;
    for (std::size_t i = 0; i < graph.branches.size(); ++i)
        keys.push_back(graph.branches[i].order.value_or(std::stod("0." + std::to_string(i))));
    std::vector<std::size_t> order(graph.branches.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so branches with equal keys, such as two with order 2, stay in creation order. The
    // result maps a lane number to a branch index.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

// A path from `a` through the corners to `b`, each corner rounded.
std::string cornered_path(Point a, const std::vector<Point>& corners, Point b) {
    PathData d;
    d.move_to(a);
    // The ends join the corners in one list so that each corner finds its neighbours at i - 1 and
    // i + 1; the loop leaves both ends out.
    std::vector<Point> points{a};
    points.insert(points.end(), corners.begin(), corners.end());
    points.push_back(b);
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        Point from = points[i - 1], corner = points[i], to = points[i + 1];
        // The legs on both sides limit the radius. One corner between legs of 50 and 12 gets
        // radius 12; two corners with a leg of 30 between them get at most 15 each, so their arcs
        // cannot overlap.
        double in = std::hypot(corner.x - from.x, corner.y - from.y);
        double out = std::hypot(to.x - corner.x, to.y - corner.y);
        // Two corners share the leg between them.
        double r =
            std::min({kArrowRadius, i == 1 ? in : in / 2, i + 2 == points.size() ? out : out / 2});
        // A corner with almost no leg is drawn sharp, which also keeps zero-length legs away from
        // the divisions below.
        if (r < 0.5) {
            d.line_to(corner);
            continue;
        }
        // Unit directions into and out of the corner. An arc that starts and ends r away from the
        // corner touches both legs smoothly when they meet at a right angle, as they do for the
        // corners layout_gitgraph passes.
        Point u1{(corner.x - from.x) / in, (corner.y - from.y) / in};
        Point u2{(to.x - corner.x) / out, (to.y - corner.y) / out};
        // The sign of the cross product tells the turn with y pointing down: right (1, 0) and then
        // down (0, 1) gives 1, a clockwise arc.
        bool clockwise = u1.x * u2.y - u1.y * u2.x > 0;
        d.line_to({corner.x - u1.x * r, corner.y - u1.y * r})
            .arc_to(r, r, clockwise, {corner.x + u2.x * r, corner.y + u2.y * r});
    }
    d.line_to(b);
    return d.str();
}

// The extent of a box turned by `degrees` about `pivot`: its corners turned.
Rect turned(const Rect& box, double degrees, Point pivot) {
    if (degrees == 0)
        return box;
    const double s = std::sin(degrees * std::numbers::pi / 180);
    const double k = std::cos(degrees * std::numbers::pi / 180);
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (Point q : {Point{box.x, box.y}, Point{box.right(), box.y}, Point{box.x, box.bottom()},
                    Point{box.right(), box.bottom()}}) {
        double dx = q.x - pivot.x, dy = q.y - pivot.y;
        // With y pointing down, positive degrees turn clockwise: at 90, a corner 10 to the right
        // of the pivot ends up 10 below it.
        Point t{pivot.x + dx * k - dy * s, pivot.y + dx * s + dy * k};
        x0 = std::min(x0, t.x), y0 = std::min(y0, t.y);
        x1 = std::max(x1, t.x), y1 = std::max(y1, t.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

GitLayout layout_gitgraph(const GitGraph& graph, const GitLayoutOptions& options,
                          double font_size) {
    GitLayout layout;
    const bool vertical = graph.direction != GitDirection::LeftRight;
    const bool rotate = options.rotate_commit_labels;
    const FontStyle branch_style{font_size, false, false};
    const FontStyle label_style{kGitLabelFontSize, false, false};
    const double branch_text_height = font_height(branch_style);

    // Lanes.
    std::vector<std::size_t> lane_of(graph.branches.size());
    double pos = 0;
    const std::vector<std::size_t> order = lane_order(graph);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const GitBranch& branch = graph.branches[order[i]];
        double width = text_width(branch.name, branch_style);
        PlacedLane lane;
        lane.branch = order[i];
        // The colour follows the lane's place in the order rather than the branch's creation
        // index, so changing a branch's order can change its colour.
        lane.color = i;
        lane.position = pos;
        lane.label_box = {0, 0, width + 18, branch_text_height + 4};
        // The inverse of `order`: a commit knows its branch index and needs the lane that branch
        // ended up in.
        lane_of[order[i]] = i;
        layout.lanes.push_back(lane);
        // The next lane is 50 away, or 50 + 40 = 90 with turned commit labels. Vertical lanes have
        // their branch labels side by side and add half of this one's width, so a name 60 wide
        // with turned labels puts the next lane 120 away.
        pos += kLaneStep + (options.rotate_commit_labels ? kRotatedLabelRoom : 0) +
               (vertical ? width / 2 : 0);
    }

    // Commits along the time axis, one step each.
    double along = vertical ? kVerticalStart : 0;
    // The far end of the time axis, used for the lane lines and for mirroring. Two commits top to
    // bottom sit at 40 and 90 with max_along = 130; bottom to top turns these into 90 and 40.
    double max_along = along;
    for (std::size_t c = 0; c < graph.commits.size(); ++c) {
        const GitCommit& commit = graph.commits[c];
        const PlacedLane& lane = layout.lanes[lane_of[commit.branch]];
        PlacedCommit placed;
        placed.commit = c;
        placed.color = lane.color;
        double t = along + kLayoutOffset;
        placed.center = vertical ? Point{lane.position, t} : Point{t, lane.position};
        // Pushed in graph order; the arrow pass indexes layout.commits with parent indices and
        // depends on it.
        layout.commits.push_back(std::move(placed));
        along += kCommitStep + kLayoutOffset;
        max_along = std::max(max_along, along);
    }
    // Bottom to top is top to bottom mirrored along the time axis.
    if (graph.direction == GitDirection::BottomTop)
        for (PlacedCommit& placed : layout.commits)
            placed.center.y = max_along - placed.center.y;

    // Lane lines and branch labels.
    for (PlacedLane& lane : layout.lanes) {
        Rect& box = lane.label_box;
        if (!vertical) {
            lane.line_from = {0, lane.position};
            lane.line_to = {max_along, lane.position};
            // The label ends before the lane starts at x = 0: its right edge is at -35 with turned
            // commit labels and at -5 without.
            box.x = -box.width - 35 - (options.rotate_commit_labels ? 0 : -30);
            box.y = lane.position - box.height / 2;
        } else {
            lane.line_from = {lane.position, kVerticalStart};
            lane.line_to = {lane.position, max_along};
            // Centred on the lane. Top to bottom, the label starts at y = 0, ahead of the line's
            // start at kVerticalStart; bottom to top it goes to max_along, the end nearest the
            // first commit after mirroring.
            box.x = lane.position - box.width / 2;
            box.y = graph.direction == GitDirection::BottomTop ? max_along : 0;
        }
        lane.label_center = box.center();
    }

    // Commit labels and tags.
    const double label_height = font_height(label_style);
    for (PlacedCommit& placed : layout.commits) {
        const GitCommit& commit = graph.commits[placed.commit];
        // Cherry-picks have two parents as well, so the parent count alone does not identify a
        // merge. A merge is labelled only when its id was written in the source; generated merge
        // ids stay hidden.
        const bool merge = commit.parents.size() == 2 && commit.type != CommitType::CherryPick;
        placed.show_label = options.show_commit_labels && commit.type != CommitType::CherryPick &&
                            (!merge || commit.custom_id);
        const Point c = placed.center;
        const double w = text_width(commit.id, label_style);
        if (!vertical) {
            placed.label_baseline = {c.x - w / 2, c.y + 25};
            placed.label_box = {c.x - w / 2 - kLabelPadY, c.y + 13.5, w + 2 * kLabelPadY,
                                label_height + 2 * kLabelPadY};
            if (rotate) {
                // Turned 45 degrees up about the commit, shifted so that the text starts just
                // under the dot.
                Point shift{-7.5 - ((w + 10) / 25) * 9.5, 10 + (w / 25) * 8.5};
                // Baseline, box and pivot all move by the same shift, so the label turns as it
                // would about the commit and is then displaced as a whole. For a text 50 wide the
                // shift is (-30.3, 27).
                placed.label_baseline.x += shift.x;
                placed.label_baseline.y += shift.y;
                placed.label_box.x += shift.x;
                placed.label_box.y += shift.y;
                placed.rotation_pivot = {c.x + shift.x, c.y + shift.y};
                placed.label_rotation = -45;
            }
        } else {
            // Left of the commit, its top a little above the commit's middle; turned 45 degrees
            // up about the commit when labels are turned.
            placed.label_baseline = {c.x - w - 4 * kLabelPadX, c.y - 12 + label_height};
            // The box's right edge comes out at c.x - 17 whatever the text width, which leaves 7
            // between it and the dot of radius 10.
            placed.label_box = {c.x - w - 4 * kLabelPadX - 5, c.y - 12, w + 2 * kLabelPadY,
                                label_height + 2 * kLabelPadY};
            if (rotate) {
                placed.rotation_pivot = c;
                placed.label_rotation = -45;
            }
        }
        // Tags stack above the commit left to right; in vertical graphs they hang from its
        // right, turned 45 degrees down, each further along.
        double next = c.y - kGitCommitRadius - 4;
        const double h = label_height + 2 * kLabelPadY;
        for (std::size_t k = 0; k < commit.tags.size(); ++k) {
            const std::string& tag = commit.tags[k];
            double tw = text_width(tag, label_style);
            PlacedTag placed_tag;
            placed_tag.text = tag;
            if (!vertical) {
                placed_tag.box = {c.x - tw / 2 - kLabelPadX, next - h, tw + 2 * kLabelPadX, h};
                placed_tag.text_center = placed_tag.box.center();
                next -= h + 4;
            } else {
                constexpr double kShift = 12; // the turned tag also moves down and right
                // The tags of one commit share this pivot, at (12, 2) from its centre. The step of
                // 20 below is taken before turning; after the 45 degree turn it moves each further
                // tag by about (-14.1, 14.1).
                const Point pivot{c.x + kShift, c.y - kLayoutOffset + kShift};
                const double y = pivot.y + 20 * double(k);
                placed_tag.box = {pivot.x + 10, y - h / 2, tw + 4, h};
                // The text starts before the body, as in the reference.
                placed_tag.tip = 10;
                placed_tag.hole = 8;
                // The text begins about 7.8 right of the pivot while the body begins at 10.
                placed_tag.text_center = {
                    pivot.x + 5 + 2 * std::numbers::sqrt2 + tw / 2,
                    y + 3 - (font_ascent(label_style) - font_descent(label_style)) / 2};
                placed_tag.rotation = 45;
                placed_tag.pivot = pivot;
            }
            placed.tags.push_back(std::move(placed_tag));
        }
    }

    // Arrows from each parent to its child.
    std::set<double> used_tracks;
    for (std::size_t c = 0; c < graph.commits.size(); ++c) {
        const GitCommit& child = graph.commits[c];
        for (std::size_t k = 0; k < child.parents.size(); ++k) {
            std::size_t p = child.parents[k];
            Point a = layout.commits[p].center, b = layout.commits[c].center;
            PlacedArrow arrow;
            arrow.from = p;
            arrow.to = c;
            arrow.color = layout.commits[c].color;
            // A second parent comes along its own lane and crosses at the child; a first parent
            // on another lane (a branch's first commit) crosses at once and runs along the new
            // lane.
            const bool merge = child.parents.size() == 2 && child.type != CommitType::CherryPick;
            // A cherry-pick's second arrow does not count as joining: it crosses at the source
            // commit, runs along the child's lane and keeps the child's colour.
            const bool joins = k > 0 && merge;
            if (joins)
                arrow.color = layout.commits[p].color;
            // Exact comparison works because the centres on a lane copy the same lane.position.
            bool same_lane = vertical ? a.x == b.x : a.y == b.y;
            if (same_lane) {
                PathData d;
                d.move_to(a).line_to(b);
                arrow.path = d.str();
            } else {
                // Left to right, a joining arrow turns at (b.x, a.y), below or above the child;
                // the others turn at (a.x, b.y), level with the parent.
                Point corner = vertical ? (joins ? Point{a.x, b.y} : Point{b.x, a.y})
                                        : (joins ? Point{b.x, a.y} : Point{a.x, b.y});
                // The run along a lane would pass through the commits made on it in between;
                // such an arrow takes a free track between the two lanes instead.
                const Point run_from = joins ? a : corner, run_to = joins ? corner : b;
                // Positions grow with the index, so checking the commits between parent and child
                // is enough. Take commit 1 on another lane at x = 60, cherry-picked as commit 3 on
                // main at x = 160: commit 2 on main at x = 110 lies strictly between and blocks
                // the run. The ends themselves do not count.
                bool blocked = false;
                for (std::size_t k2 = p + 1; k2 < c && !blocked; ++k2) {
                    Point q = layout.commits[k2].center;
                    bool on_run = vertical ? q.x == run_from.x : q.y == run_from.y;
                    double t = vertical ? q.y : q.x;
                    double lo =
                        vertical ? std::min(run_from.y, run_to.y) : std::min(run_from.x, run_to.x);
                    double hi =
                        vertical ? std::max(run_from.y, run_to.y) : std::max(run_from.x, run_to.x);
                    blocked = on_run && t > lo && t < hi;
                }
                if (!blocked) {
                    arrow.path = cornered_path(a, {corner}, b);
                } else {
                    // Starts midway between the two commits' lanes and moves on by 10 while taken:
                    // for lanes at 0 and 90 the first detour runs at 45 and the second at 55.
                    double track = vertical ? (a.x + b.x) / 2 : (a.y + b.y) / 2;
                    while (used_tracks.contains(track))
                        track += 10;
                    used_tracks.insert(track);
                    std::vector<Point> corners =
                        vertical ? std::vector<Point>{{track, a.y}, {track, b.y}}
                                 : std::vector<Point>{{a.x, track}, {b.x, track}};
                    arrow.path = cornered_path(a, corners, b);
                }
            }
            layout.arrows.push_back(std::move(arrow));
        }
    }

    // Bounds over everything drawn.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The first box sets the bounds outright. Starting from the zeros instead would force the
    // origin into every result.
    bool first = true;
    auto take = [&](const Rect& r) {
        if (first) {
            x0 = r.x, y0 = r.y, x1 = r.right(), y1 = r.bottom();
            first = false;
            return;
        }
        x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.right()), y1 = std::max(y1, r.bottom());
    };
    for (const PlacedLane& lane : layout.lanes) {
        // The line becomes a box without thickness; min and abs make it valid whichever end comes
        // first.
        take({std::min(lane.line_from.x, lane.line_to.x),
              std::min(lane.line_from.y, lane.line_to.y),
              std::abs(lane.line_to.x - lane.line_from.x),
              std::abs(lane.line_to.y - lane.line_from.y)});
        if (options.show_branches)
            take(lane.label_box);
    }
    for (const PlacedCommit& placed : layout.commits) {
        const double r = kGitCommitRadius;
        take({placed.center.x - r, placed.center.y - r, 2 * r, 2 * r});
        if (placed.show_label)
            take(turned(placed.label_box, placed.label_rotation, placed.rotation_pivot));
        // The point reaches `tip` left of the body, so the measured box starts that much earlier
        // and is that much wider before it is turned.
        for (const PlacedTag& tag : placed.tags)
            take(turned({tag.box.x - tag.tip, tag.box.y, tag.box.width + tag.tip, tag.box.height},
                        tag.rotation, tag.pivot));
    }
    layout.bounds = {x0, y0, x1 - x0, y1 - y0};
    return layout;
}

// Writes one line for the bounds, then one per lane, commit and arrow. `graph` must be the one the
// layout was made from, because names and ids are looked up through the stored indices.
std::string dump_gitgraph_layout(const GitGraph& graph, const GitLayout& layout) {
    auto n = [](double v) { return SvgWriter::number(v); };
    auto pt = [&](Point p) { return n(p.x) + "," + n(p.y); };
    auto rect = [&](const Rect& r) {
        return n(r.x) + "," + n(r.y) + " " + n(r.width) + "x" + n(r.height);
    };
    std::string out = "gitgraph bounds " + rect(layout.bounds) + "\n";
    for (const PlacedLane& lane : layout.lanes)
        out += "lane \"" + graph.branches[lane.branch].name + "\" color " +
               std::to_string(lane.color) + " at " + n(lane.position) + " label " +
               rect(lane.label_box) + "\n";
    for (const PlacedCommit& placed : layout.commits) {
        const GitCommit& commit = graph.commits[placed.commit];
        out += "commit \"" + commit.id + "\" at " + pt(placed.center) + " color " +
               std::to_string(placed.color);
        // Label and tag boxes are printed as they are before turning; the label's angle follows
        // its box.
        if (placed.show_label)
            out += " label " + rect(placed.label_box) + " turned " + n(placed.label_rotation);
        for (const PlacedTag& tag : placed.tags)
            out += " tag \"" + tag.text + "\" " + rect(tag.box);
        out += "\n";
    }
    for (const PlacedArrow& arrow : layout.arrows)
        out += "arrow " + graph.commits[arrow.from].id + " -> " + graph.commits[arrow.to].id +
               " color " + std::to_string(arrow.color) + " " + arrow.path + "\n";
    return out;
}

} // namespace mermaid
