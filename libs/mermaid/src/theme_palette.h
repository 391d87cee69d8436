#pragma once

#include "color.h"
#include "config_tree.h"

#include <mermaid/mermaid.h>

#include <array>
#include <string>

namespace mermaid {

// The colours and fonts diagrams are drawn with, named as Mermaid's theme variables name them.
struct Palette {
    bool dark = false;
    std::string font_family; // as written into the SVG
    double font_size = 16;

    Rgba background, text, title;
    // Flowcharts.
    Rgba node_fill, node_border, node_text, line, edge_label_background, cluster_fill,
        cluster_border;
    // Sequence diagrams.
    Rgba actor_fill, actor_border, actor_text, actor_line, signal, signal_text, label_box_fill,
        label_box_border, label_text, loop_text, note_fill, note_border, note_text, activation_fill,
        activation_border, sequence_number, sequence_number_fill;
    // Entity-relationship diagrams: the attribute rows' alternating fills.
    Rgba attribute_odd, attribute_even;
    // Scales for series, slices and sections: cScale0..11, cScaleLabel0..11, cScaleInv0..11,
    // pie1..12, and the root colour of mind maps.
    std::array<Rgba, 12> scale, scale_text, scale_line, pie;
    Rgba scale_root, scale_root_text;
    // Git graphs, quadrant charts and XY charts: the theme's base colours and the lanes.
    Rgba primary, secondary, tertiary, primary_border;
    std::array<Rgba, 8> git, git_inverse,
        git_branch_label; // git0..7, gitInv0..7, gitBranchLabel0..7
};

// The theme named in the text ("dark", "default", ...) wins over the caller's.
Theme resolve_theme(Theme requested, const ConfigTree& config);

// The palette of a theme with the text's themeVariables applied.
Palette make_palette(Theme theme, const ConfigTree& config);

} // namespace mermaid
