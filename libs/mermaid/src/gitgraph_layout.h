#pragma once

#include "geometry.h"
#include "gitgraph_parser.h"
#include "label_text.h"

#include <string>
#include <vector>

namespace mermaid {

struct GitLayoutOptions {
    bool show_branches = true;
    bool show_commit_labels = true;
    bool rotate_commit_labels = true;
};

struct PlacedLane {
    std::size_t branch = 0;
    std::size_t color = 0; // lane colour index (its position among the lanes)
    double position = 0;   // y of the lane (left to right), x otherwise
    Point line_from, line_to;
    Rect label_box;
    Point label_center;
};

struct PlacedTag {
    std::string text;
    Rect box;        // the tag's body; its point is drawn to the left
    double tip = 8;  // how far the point reaches left of the body
    double hole = 4; // where the hole is, left of the body
    Point text_center;
    double rotation = 0; // degrees about `pivot`, clockwise; tags hang turned in vertical graphs
    Point pivot;
};

struct PlacedCommit {
    std::size_t commit = 0;
    Point center;
    std::size_t color = 0;
    bool show_label = false;
    Rect label_box;       // before rotation
    Point label_baseline; // start of the text, before rotation
    double label_rotation = 0;
    Point rotation_pivot;
    std::vector<PlacedTag> tags;
};

struct PlacedArrow {
    std::size_t from = 0, to = 0; // commit indices
    std::size_t color = 0;
    std::string path; // SVG path data
};

struct GitLayout {
    std::vector<PlacedLane> lanes; // in lane order
    std::vector<PlacedCommit> commits;
    std::vector<PlacedArrow> arrows;
    Rect bounds;
};

inline constexpr double kGitCommitRadius = 10;
inline constexpr double kGitLabelFontSize = 10;

GitLayout layout_gitgraph(const GitGraph& graph, const GitLayoutOptions& options, double font_size);
std::string dump_gitgraph_layout(const GitGraph& graph, const GitLayout& layout);

} // namespace mermaid
