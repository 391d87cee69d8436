#pragma once

#include "diagnostics.h"
#include "flowchart_layout.h"
#include "flowchart_model.h"

#include <mermaid/mermaid.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mermaid {

enum class BlockArrow : std::uint8_t { None, Right, Left, Up, Down, Horizontal, Vertical };

struct Block {
    std::string id;
    LabelSource label;
    NodeShape shape = NodeShape::Rect;
    BlockArrow arrow = BlockArrow::None; // "<[text]>(right)" blocks
    int span = 1;                        // columns taken, from ":n"
    bool space = false;                  // "space" and "space:n" leave cells empty
    bool composite = false;              // "block ... end"
    int columns = -1;                    // of a composite; -1 puts every child in one row
    int parent = -1;
    std::vector<std::size_t> children;
    std::vector<std::string> classes;
    StyleProps style;
};

struct BlockLink {
    std::size_t from = 0;
    std::size_t to = 0;
    LabelSource label;
    bool arrow_end = true;
    bool arrow_start = false;
    EdgeStroke stroke = EdgeStroke::Normal;
};

// blocks[0] is the diagram itself, a composite without a box.
struct BlockDiagram {
    std::vector<Block> blocks;
    std::map<std::string, std::size_t, std::less<>> index;
    std::vector<BlockLink> links;
    std::map<std::string, StyleProps> class_defs;
};

std::variant<BlockDiagram, ParseError> parse_block_diagram(std::string_view body,
                                                           std::size_t offset);

// The grid layout, given as a flowchart's so that the flowchart's shapes, edges and clusters
// draw it: leaf blocks are nodes, composite blocks are clusters.
struct BlockLayout {
    Flowchart chart;
    FlowLayout layout;
    std::vector<std::size_t> node_block;    // per chart node, its block
    std::vector<std::size_t> cluster_block; // per layout cluster, its block
};

BlockLayout layout_block_diagram(const BlockDiagram& diagram, double font_size);
std::string dump_block_layout(const BlockDiagram& diagram, const BlockLayout& layout);

} // namespace mermaid
