/*
 * Turns a git graph's source text into a finished SVG drawing, or into an error with its position.
 * The config supplies the main branch's name and order to the parser, the parsed graph goes
 * through the layout, and the placed lanes, arrows, commits, tags and labels are then written out
 * as shapes. Placed items refer back to the graph by index, so the graph and its layout must be
 * used as a pair. Colours are picked by lane, wrapping round when there are more lanes than
 * palette entries.
 */
#include "gitgraph_layout.h"
#include "gitgraph_parser.h"

#include "diagram_context.h"
#include "svg_writer.h"

namespace mermaid {

namespace {

constexpr double kArrowWidth = 8;
constexpr double kTitleFontSize = 18;
// Used twice in render_gitgraph, to grow the picture and to place the title, so both follow a
// change here.
constexpr double kTitleGap = 10;

// Shifts the baseline down by half the difference of ascent and descent, so the text's full height
// is centred on the given y. With ascent 12 and descent 4 the baseline lies 4 below the middle,
// and the text reaches 8 above it and 8 below.
double centred_baseline(double middle, const FontStyle& style) {
    return middle + (font_ascent(style) - font_descent(style)) / 2;
}

// The frame of a highlighted commit: the lane's inverse colour, which the light theme darkens
// (the first lane's twice).
Rgba highlight_color(const Palette& palette, const ConfigTree& config, std::size_t lane) {
    // The wrapped index also names the config key below, so with eight colours lane 8 reads
    // gitInv0. The palette list must not be empty.
    const std::size_t i = lane % palette.git_inverse.size();
    const Rgba& inverse = palette.git_inverse[i];
    // A colour set in the config is used exactly as given, in either theme.
    if (palette.dark || config.text("themeVariables.gitInv" + std::to_string(i)))
        return inverse;
    return darken(inverse, i == 0 ? 50 : 25);
}

void draw_commit(SvgWriter& svg, const GitCommit& commit, const PlacedCommit& placed,
                 const Palette& palette, const ConfigTree& config) {
    const Rgba lane = palette.git[placed.color % palette.git.size()];
    const Point c = placed.center;
    const Paint dot{lane, lane, 1, {}};
    const Rgba white{255, 255, 255, 1};
    // Taken from the parents and not from the type: a commit made with two parents gets the ring
    // below, while one typed Highlight or Reverse keeps that shape whatever its parents.
    const bool merge = commit.parents.size() == 2 && commit.type != CommitType::CherryPick;
    switch (commit.type) {
    case CommitType::Highlight: {
        const Rgba inverse = highlight_color(palette, config, placed.color);
        // The outer square is 20 wide and the one painted over it 12, which leaves a frame of 4 on
        // each side.
        svg.rect({c.x - 10, c.y - 10, 20, 20}, Paint{inverse, inverse, 1, {}});
        // The inner square takes the diagram's background, leaving a frame of the lane's
        // inverse colour.
        svg.rect({c.x - 6, c.y - 6, 12, 12}, Paint{palette.primary, palette.primary, 1, {}});
        break;
    }
    case CommitType::Reverse: {
        svg.circle(c, kGitCommitRadius, dot);
        PathData cross;
        cross.move_to({c.x - 5, c.y - 5}).line_to({c.x + 5, c.y + 5});
        // The second move_to starts a new subpath, so the two strokes cross without a line joining
        // them.
        cross.move_to({c.x - 5, c.y + 5}).line_to({c.x + 5, c.y - 5});
        svg.path(cross.str(), Paint{std::nullopt, palette.primary, 3, {}});
        break;
    }
    case CommitType::CherryPick: {
        // A cherry-picked commit is drawn in the text colour, whatever its lane.
        svg.circle(c, kGitCommitRadius, Paint{palette.text, std::nullopt, 0, {}});
        svg.circle({c.x - 3, c.y + 2}, 2.75, Paint{white, std::nullopt, 0, {}});
        svg.circle({c.x + 3, c.y + 2}, 2.75, Paint{white, std::nullopt, 0, {}});
        Paint stem{std::nullopt, white, 1, {}};
        // Both stems end at the same point above the centre, each rising from one of the two white
        // dots.
        svg.line({c.x + 3, c.y + 1}, {c.x, c.y - 5}, stem);
        svg.line({c.x - 3, c.y + 1}, {c.x, c.y - 5}, stem);
        break;
    }
    case CommitType::Merge:
    case CommitType::Normal:
        if (merge) {
            svg.circle(c, kGitCommitRadius, dot);
            // Has to come after the lane-coloured dot, as it covers the middle and leaves a ring.
            svg.circle(c, 6, Paint{palette.primary, palette.primary, 1, {}});
        } else {
            svg.circle(c, kGitCommitRadius, dot);
        }
        break;
    }
}

void draw_tag(SvgWriter& svg, const PlacedTag& tag, const Palette& palette) {
    // The tag's coordinates are unrotated and the group turns them about the pivot. The test at
    // the end must match this one, or groups would be left unbalanced.
    if (tag.rotation != 0)
        svg.begin_rotated_group(tag.rotation, tag.pivot);
    const Rect& b = tag.box;
    const double cy = b.center().y;
    // The point ends in a short flat edge, the hole just inside it.
    svg.polygon({{b.x - tag.tip, cy + 2},
                 {b.x - tag.tip, cy - 2},
                 {b.x, b.y},
                 {b.right(), b.y},
                 {b.right(), b.bottom()},
                 {b.x, b.bottom()}},
                Paint{palette.primary,
                      palette.dark ? palette.primary_border : border_for(palette.primary, false),
                      1,
                      {}});
    svg.circle({b.x - tag.hole, cy}, 1.5, Paint{palette.text, std::nullopt, 0, {}});
    const FontStyle style{kGitLabelFontSize, false, false};
    svg.text(tag.text, {tag.text_center.x, centred_baseline(tag.text_center.y, style)},
             TextAnchor::Middle, style, palette.node_text);
    if (tag.rotation != 0)
        svg.end_group();
}

} // namespace

// Nothing is drawn until parsing has succeeded and at least one commit exists.
Result render_gitgraph(const DiagramContext& context) {
    const ConfigTree& config = context.preamble.config;
    GitGraphOptions graph_options;
    // An empty name counts as unset, so the default stays.
    if (auto name = config.text("gitGraph.mainBranchName"); name && !name->empty())
        graph_options.main_branch = *name;
    if (auto order = config.number("gitGraph.mainBranchOrder"))
        graph_options.main_branch_order = *order;
    auto parsed =
        parse_gitgraph(context.preamble.body, context.preamble.keyword_offset, graph_options);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    const GitGraph& graph = std::get<GitGraph>(parsed);
    if (graph.commits.empty())
        return Error{"The git graph has no commits", context.preamble.keyword_line, 1};

    GitLayoutOptions options;
    options.show_branches = config.flag("gitGraph.showBranches").value_or(true);
    options.show_commit_labels = config.flag("gitGraph.showCommitLabel").value_or(true);
    options.rotate_commit_labels = config.flag("gitGraph.rotateCommitLabel").value_or(true);
    const Palette& palette = context.palette;
    const GitLayout layout = layout_gitgraph(graph, options, palette.font_size);

    // Starts as the layout's bounds and grows to hold the title, while the layout itself keeps its
    // coordinates.
    Rect content = layout.bounds;
    LabelBlock title;
    if (context.preamble.title && !context.preamble.title->empty()) {
        title = layout_label(*context.preamble.title, LabelSyntax::Plain,
                             FontStyle{kTitleFontSize, false, false});
        // A title 20 high adds 30: a top of 0 becomes -30, and a height of 100 becomes 130.
        double extra = title.height + kTitleGap;
        content.y -= extra;
        content.height += extra;
        // A wider title extends the picture equally on both sides, so the graph stays centred
        // beneath it. For a title of 300 over a content of 200, the left edge moves 50 outwards.
        if (title.width > content.width) {
            content.x -= (title.width - content.width) / 2;
            content.width = title.width;
        }
    }
    const double pad = context.layout.diagram_padding;
    SvgWriter svg(
        {content.x - pad, content.y - pad, content.width + 2 * pad, content.height + 2 * pad},
        palette.font_family);
    // Placed from the layout's bounds, since content has already been moved up to include the
    // title.
    if (!title.empty())
        svg.label(title, {layout.bounds.center().x, layout.bounds.y - kTitleGap - title.height / 2},
                  palette.title);

    // Later groups paint over earlier ones, so this order puts arrows over lane lines, commits
    // over arrows, and text on top.
    svg.begin_group("lanes");
    for (const PlacedLane& lane : layout.lanes)
        svg.line(lane.line_from, lane.line_to, Paint{std::nullopt, palette.line, 1, "2"});
    svg.end_group();

    svg.begin_group("arrows");
    for (const PlacedArrow& arrow : layout.arrows)
        svg.path(
            arrow.path,
            Paint{std::nullopt, palette.git[arrow.color % palette.git.size()], kArrowWidth, {}});
    svg.end_group();

    svg.begin_group("commits");
    for (const PlacedCommit& placed : layout.commits)
        draw_commit(svg, graph.commits[placed.commit], placed, palette, config);
    svg.end_group();

    svg.begin_group("commit-labels");
    const FontStyle label_style{kGitLabelFontSize, false, false};
    Rgba label_background = palette.secondary;
    // The background is a copy, so making it half transparent leaves the palette's own colour
    // alone.
    label_background.a = 0.5;
    const Rgba label_text = invert(palette.secondary);
    // A second pass over the commits, so that no dot covers a neighbour's label.
    for (const PlacedCommit& placed : layout.commits) {
        if (placed.show_label) {
            if (placed.label_rotation != 0)
                svg.begin_rotated_group(placed.label_rotation, placed.rotation_pivot);
            svg.rect(placed.label_box, Paint{label_background, std::nullopt, 0, {}});
            svg.text(graph.commits[placed.commit].id, placed.label_baseline, TextAnchor::Start,
                     label_style, label_text);
            if (placed.label_rotation != 0)
                svg.end_group();
        }
        // Outside the label test: a commit whose label is hidden still shows its tags.
        for (const PlacedTag& tag : placed.tags)
            draw_tag(svg, tag, palette);
    }
    svg.end_group();

    if (options.show_branches) {
        svg.begin_group("branches");
        const FontStyle style{palette.font_size, false, false};
        for (const PlacedLane& lane : layout.lanes) {
            // One index serves both the box and its text colour, so git_branch_label needs at
            // least as many entries as git.
            std::size_t i = lane.color % palette.git.size();
            svg.rect(lane.label_box, Paint{palette.git[i], std::nullopt, 0, {}}, 4);
            svg.text(graph.branches[lane.branch].name,
                     {lane.label_center.x, centred_baseline(lane.label_center.y, style)},
                     TextAnchor::Middle, style, palette.git_branch_label[i]);
        }
        svg.end_group();
    }
    return svg.finish();
}

} // namespace mermaid
