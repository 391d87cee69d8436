/*
 * Draws a state diagram as SVG, from source text to finished document. render_state parses the
 * text, has the result laid out and passes both to write_state_svg, turning a failure of either
 * step into an Error. The layout holds positions and indices, and the diagram supplies kinds and
 * styles through those indices, so the two must belong together. SVG paints in document order, so
 * the groups run from back to front: composite states, transitions, their labels, states and
 * notes. Colours come from the styles set in the diagram where present, otherwise from the
 * palette.
 */
#include "diagram_title.h"
#include "state_layout.h"
#include "state_parser.h"

#include "diagram_context.h"
#include "svg_writer.h"
#include "theme_palette.h"

#include <cmath>

namespace mermaid {

namespace {

// Distance from the tip back to the two barbs, measured along the line.
constexpr double kArrowLength = 10;
// Offset of a barb to each side, so the arrowhead is 12 wide.
constexpr double kArrowHalfWidth = 6;
constexpr double kLabelBackgroundOpacity = 0.5;
// Corner radius shared by plain states and the outer boxes of composite states.
constexpr double kRadius = 5;
// The dot is also stroked 2 wide, half of it outside the edge, so it appears with a radius of 3.5.
constexpr double kEndDotRadius = 2.5;
// The band along a composite state's bottom edge, under its body.
constexpr double kCompositeFooter = 4;

// How many composite states and concurrent regions enclose a state; the bodies of composite
// states at odd levels are shaded, so that nested ones stand apart.
int nesting_level(const StateDiagram& diagram, std::size_t state) {
    int level = 0;
    // Bounds the walk, so that a loop in the parent links could not hang it.
    std::size_t guard = 0;
    // A parent with several regions counts twice, for its body and for the shaded region boxes. A
    // composite state directly inside it is thus at level 2 and gets the page background, which
    // stands out from the shade.
    for (int p = diagram.states[state].parent; p >= 0 && guard <= diagram.states.size();
         p = diagram.states[p].parent, ++guard)
        level += diagram.states[p].regions > 1 ? 2 : 1;
    return level;
}

// Left-aligned lines, as notes are written.
void left_aligned_label(SvgWriter& svg, const LabelBlock& block, double left, double center_y,
                        const Rgba& color) {
    // SvgWriter::label centres each line, so every line is passed as a block of its own, centred
    // half its own width to the right of `left`. With a height of 60, a step of 20 and three
    // lines, each line is 20 high; around a centre at 100 they are centred at 80, 100 and 120.
    double top = center_y - block.height / 2;
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        LabelBlock line = block;
        line.lines = {block.lines[i]};
        line.width = block.lines[i].width;
        line.height = block.height - (block.lines.size() - 1) * block.line_step;
        double y = top + i * block.line_step + line.height / 2;
        svg.label(line, {left + line.width / 2, y}, color);
    }
}

// Applies styles from general to specific: the "default" class, the state's classes in the order
// given, then its own style statement. A class name without a classDef is skipped.
StyleProps state_style(const StateDiagram& diagram, const StateNode& node) {
    StyleProps props;
    if (auto it = diagram.class_defs.find("default"); it != diagram.class_defs.end())
        props.apply(it->second);
    for (const std::string& name : node.classes)
        if (auto it = diagram.class_defs.find(name); it != diagram.class_defs.end())
            props.apply(it->second);
    props.apply(node.style);
    return props;
}

// The barbed arrowhead of a transition; the line meets it at its notch.
void draw_arrow(SvgWriter& svg, Point tip, Point notch, const Rgba& color) {
    double dx = notch.x - tip.x, dy = notch.y - tip.y;
    double d = std::hypot(dx, dy);
    // A unit vector from the tip back along the line. When both points coincide there is no
    // direction to take, and dividing by d would fail, so the arrow then points straight down, as
    // y grows downwards in SVG.
    Point back = d < 1e-9 ? Point{0, -1} : Point{dx / d, dy / d};
    Point side{-back.y, back.x};
    auto at = [&](double along, double aside) {
        return Point{tip.x + back.x * along + side.x * aside,
                     tip.y + back.y * along + side.y * aside};
    };
    // `notch` gives only the direction; the drawn notch lies kStateArrowNotch behind the tip. For
    // an arrow pointing down, `back` is {0, -1} and `side` is {1, 0}, which puts the first barb 6
    // to the right of the tip and 10 above it.
    PathData path;
    path.move_to(tip)
        .line_to(at(kArrowLength, kArrowHalfWidth))
        .line_to(at(kStateArrowNotch, 0))
        .line_to(at(kArrowLength, -kArrowHalfWidth))
        .close();
    svg.path(path.str(), Paint{color, color, 1, {}});
}

void draw_state(SvgWriter& svg, const StateDiagram& diagram, const PlacedState& placed,
                const Palette& palette) {
    const StateNode& node = diagram.states[placed.index];
    StyleProps props = state_style(diagram, node);
    const Rect& r = placed.box;
    const Point c = r.center();
    Paint paint{props.fill.value_or(palette.node_fill), props.stroke.value_or(palette.node_border),
                props.stroke_width.value_or(1), props.dash.value_or("")};
    // Start, fork and join marks are solid, so both fill and outline fall back to the line colour
    // instead of the node colours.
    Paint special{props.fill.value_or(palette.line), props.stroke.value_or(palette.line), 1, {}};
    // Every kind but Normal returns from the switch, so its name and descriptions are not drawn.
    switch (node.kind) {
    case StateKind::Start:
        svg.circle(c, r.width / 2, special);
        return;
    case StateKind::End: {
        // A ring in the line colour round a dot in the border colour.
        Rgba dot = props.stroke.value_or(palette.node_border);
        svg.circle(c, r.width / 2,
                   Paint{props.fill.value_or(palette.node_fill), special.stroke, 2, {}});
        svg.circle(c, kEndDotRadius, Paint{dot, dot, 2, {}});
        return;
    }
    case StateKind::Choice:
        // The corners are the midpoints of the box's four sides.
        svg.polygon({{c.x, r.y}, {r.right(), c.y}, {c.x, r.bottom()}, {r.x, c.y}}, paint);
        return;
    case StateKind::Fork:
    case StateKind::Join:
        svg.rect(r, special, 2);
        return;
    case StateKind::Normal:
        break;
    }
    svg.rect(r, paint, kRadius);
    Rgba text = props.color.value_or(palette.node_text);
    // Lines of a name or a description start together, the block centred in the box.
    auto block = [&](const LabelBlock& label, double center_y) {
        left_aligned_label(svg, label, c.x - label.width / 2, center_y, text);
    };
    // Without a divider the name fills the box alone; with one, the name stands above it and the
    // body below.
    if (!placed.divider) {
        block(placed.label, c.y);
        return;
    }
    double divider = *placed.divider;
    // The name ends 1 above the divider: with the divider at 40 and a height of 18 it is centred
    // at 30 and spans 21 to 39.
    block(placed.label, divider - 1 - placed.label.height / 2);
    // The divider takes the border's colour and width but not its dashes.
    svg.line({r.x, divider}, {r.right(), divider},
             Paint{std::nullopt, paint.stroke, paint.stroke_width, {}});
    // The body ends 5 above the bottom edge: with the bottom at 100 and a height of 20 it is
    // centred at 85.
    block(placed.body, r.bottom() - 5 - placed.body.height / 2);
}

} // namespace

std::string write_state_svg(const StateDiagram& diagram, const StateLayout& layout,
                            const Palette& palette, const LayoutOptions& options,
                            const std::optional<std::string>& title) {
    const TitledFrame frame = titled_frame(layout.bounds, title, options.diagram_padding);
    SvgWriter svg(frame.view, palette.font_family);
    draw_title(svg, frame, palette.title);

    // Composite states: a title band over the body, outer ones first so inner ones lie on top.
    const Rgba shade = palette.dark ? Rgba{85, 85, 85, 1} : Rgba{240, 240, 240, 1};
    svg.begin_group("composites");
    for (const PlacedComposite& placed : layout.composites) {
        StyleProps props = state_style(diagram, diagram.states[placed.index]);
        Rgba border = props.stroke.value_or(palette.node_border);
        svg.rect(placed.box, Paint{props.fill.value_or(palette.node_fill), border, 1, {}}, kRadius);
        // The body runs from the title band down to the footer: for a box from 0 to 100 with
        // title_bottom at 24 it is 72 high. The max keeps a very low box from getting a negative
        // height, which SVG does not allow.
        Rect body{placed.box.x, placed.title_bottom, placed.box.width,
                  std::max(0.0, placed.box.bottom() - kCompositeFooter - placed.title_bottom)};
        bool shaded = nesting_level(diagram, placed.index) % 2 == 1;
        svg.rect(body, Paint{shaded ? shade : palette.background, border, 1, {}});
        svg.label(placed.title, placed.title_center, props.color.value_or(palette.node_text));
        // Concurrent regions: dashed boxes on the shade.
        for (const Rect& region : placed.regions)
            svg.rect(region, Paint{shade, border, 1, "10,10"});
    }
    svg.end_group();

    svg.begin_group("transitions");
    for (const PlacedTransition& placed : layout.transitions) {
        // A path with no transition behind it is drawn as a dashed line without an arrowhead.
        if (!placed.transition) {
            svg.path(path_data(placed.path), Paint{std::nullopt, palette.line, 1, "5"});
            continue;
        }
        svg.path(path_data(placed.path), Paint{std::nullopt, palette.line, 1, {}});
        // The line ends at the notch and not at the tip, so the end of the path supplies the
        // arrow's direction.
        draw_arrow(svg, placed.tip, placed.path.end(), palette.line);
    }
    svg.end_group();

    // Labels need a pass of their own after all the lines; in a single loop a later line could
    // cross an earlier label.
    svg.begin_group("transition-labels");
    for (const PlacedTransition& placed : layout.transitions) {
        if (!placed.label_box)
            continue;
        // The label's background: the state fill at half strength, made opaque so the line
        // does not show through.
        const Rgba& tint = palette.node_fill;
        const Rgba& page = palette.background;
        // With an opaque tint k is 0.5, so a page channel of 255 and a tint of 235 mix to 245. A
        // translucent tint moves the result closer to the page colour.
        const double k = kLabelBackgroundOpacity * tint.a;
        Rgba background{page.r + (tint.r - page.r) * k, page.g + (tint.g - page.g) * k,
                        page.b + (tint.b - page.b) * k, 1};
        svg.rect(*placed.label_box, Paint{background, std::nullopt, 0, {}});
        svg.label(placed.label, placed.label_box->center(), palette.node_text);
    }
    svg.end_group();

    svg.begin_group("states");
    for (const PlacedState& placed : layout.states)
        draw_state(svg, diagram, placed, palette);
    svg.end_group();

    svg.begin_group("notes");
    // The text block is centred in the note's box while its lines share one left edge.
    for (const PlacedStateNote& note : layout.notes) {
        svg.rect(note.box, Paint{palette.note_fill, palette.note_border, 1, {}});
        left_aligned_label(svg, note.label, note.box.center().x - note.label.width / 2,
                           note.box.center().y, palette.note_text);
    }
    svg.end_group();
    return svg.finish();
}

// Errors are returned in the order of the steps, and each step relies on the one before it.
Result render_state(const DiagramContext& context) {
    auto parsed = parse_state_diagram(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    // A reference into `parsed`, which must therefore live until the SVG has been written.
    const StateDiagram& diagram = std::get<StateDiagram>(parsed);
    // Text can parse without yielding a state, for example when it holds only classDef lines or a
    // class statement for an id that never appears.
    if (diagram.states.empty())
        return Error{"The state diagram has no states", context.preamble.keyword_line, 1};
    auto layout = layout_state_diagram(diagram, context.layout, context.palette.font_size);
    if (!layout)
        return Error{"The state diagram could not be laid out", 0, 0};
    return write_state_svg(diagram, *layout, context.palette, context.layout,
                           context.preamble.title);
}

} // namespace mermaid
