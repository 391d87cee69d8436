/*
 * Turns the text of an entity-relationship diagram into SVG. render_er drives the whole path: it
 * parses the body, rejects a diagram without entities, computes a layout and hands diagram and
 * layout to write_er_svg. The placed items of the layout refer to entities and relations by index,
 * so the two must come from the same parse. Shapes written later cover earlier ones, which fixes
 * the order: relationship lines with their markers, then labels, then entities on top.
 */
#include "er_layout.h"
#include "er_parser.h"

#include "diagram_context.h"
#include "svg_writer.h"
#include "theme_palette.h"

#include <cmath>
#include <optional>

namespace mermaid {

namespace {

// The title's baseline sits this far above the drawing.
constexpr double kTitleBaselineGap = 33;
constexpr double kCircleRadius = 6;
// Mermaid's light theme shows the line faintly through a relationship's label.
constexpr double kLabelBackgroundOpacity = 0.8;
// Mermaid sizes a relationship's label box for the diagram's text size but writes the label
// at 14 px of 16.
constexpr double kLabelTextScale = 14.0 / 16.0;

// Takes the block by value, so the layout's own copy keeps its measured size. The measurements
// shrink by the same factor as the font; otherwise they would still describe the larger text.
LabelBlock shrunk(LabelBlock block, double scale) {
    block.style.size_px *= scale;
    block.width *= scale;
    block.height *= scale;
    block.line_step *= scale;
    block.ascent *= scale;
    for (TextLine& line : block.lines)
        line.width *= scale;
    return block;
}

// Crow's-foot marker at an entity's border, drawn as Mermaid's marker shapes; `back` points
// along the line, away from the entity. The foot's curves start at the border, where the
// entity covers the rest of Mermaid's lens-shaped foot.
void draw_cardinality(SvgWriter& svg, ErCardinality cardinality, Point tip, Point back,
                      const Rgba& line) {
    // This is `back` turned by a quarter, so `at` addresses marker points relative to the line
    // whatever its direction. With `back` {0, 1}, `at(9, 6)` lies 6 left of the tip and 9 below
    // it. The distances hold only if `back` has length one.
    const Point side{-back.y, back.x};
    auto at = [&](double along, double aside) {
        return Point{tip.x + back.x * along + side.x * aside,
                     tip.y + back.y * along + side.y * aside};
    };
    const double h = kErMarkerHalfWidth;
    PathData d;
    auto bar = [&](double along) { d.move_to(at(along, -h)).line_to(at(along, h)); };
    auto foot = [&] {
        d.move_to(at(0, -h)).quad_to(at(h, -h), at(2 * h, 0)).quad_to(at(h, h), at(0, h));
    };
    // Kept apart from the path because the circle is filled, and drawn last so that its fill hides
    // the relationship line beneath it.
    std::optional<double> circle;
    switch (cardinality) {
    case ErCardinality::ExactlyOne:
        bar(9);
        bar(15);
        break;
    case ErCardinality::ZeroOrOne:
        bar(9);
        // With a radius of 6 the circle covers 15 to 27 along the line, clear of the bar at 9.
        circle = 21;
        break;
    case ErCardinality::OneOrMore:
        foot();
        bar(24);
        break;
    case ErCardinality::ZeroOrMore:
        foot();
        circle = 30;
        break;
    }
    svg.path(d.str(), Paint{std::nullopt, line, 1, {}});
    // Mermaid fills the circles white in every theme.
    if (circle)
        svg.circle(at(*circle, 0), kCircleRadius, Paint{Rgba{255, 255, 255, 1}, line, 1, {}});
}

// Applies styles from general to specific: the "default" class, the entity's classes in their
// listed order, then its own style. A class name without a definition is skipped.
StyleProps entity_style(const ErDiagram& diagram, const ErEntity& entity) {
    StyleProps props;
    if (auto it = diagram.class_defs.find("default"); it != diagram.class_defs.end())
        props.apply(it->second);
    for (const std::string& name : entity.classes)
        if (auto it = diagram.class_defs.find(name); it != diagram.class_defs.end())
            props.apply(it->second);
    props.apply(entity.style);
    return props;
}

// The box, then each attribute row in its alternating fill, the column dividers in one
// path, and the texts.
void draw_entity(SvgWriter& svg, const ErDiagram& diagram, const PlacedEntity& placed,
                 const FontStyle& font, const Palette& palette) {
    StyleProps props = entity_style(diagram, diagram.entities[placed.index]);
    Rgba border = props.stroke.value_or(palette.node_border);
    double stroke_width = props.stroke_width.value_or(1);
    // The dash pattern goes to the outer box only; rows and dividers share its border colour and
    // width but stay solid.
    Paint paint{props.fill.value_or(palette.node_fill), border, stroke_width,
                props.dash.value_or("")};
    Rgba text = props.color.value_or(palette.node_text);
    svg.rect(placed.box, paint);
    // Index 0 is the first row, counted as odd, so even indices take `attribute_odd`.
    for (std::size_t r = 0; r < placed.rows.size(); ++r)
        svg.rect(placed.rows[r], Paint{r % 2 == 0 ? palette.attribute_odd : palette.attribute_even,
                                       border,
                                       stroke_width,
                                       {}});
    // Column positions come from the first row alone, so the other rows must share them, and
    // `rows` must not be empty when `cells` is not. A single column needs no divider.
    if (!placed.cells.empty() && placed.cells.front().size() > 1) {
        PathData dividers;
        const double top = placed.rows.front().y, bottom = placed.box.bottom();
        for (std::size_t c = 1; c < placed.cells.front().size(); ++c) {
            double x = placed.cells.front()[c].box.x;
            dividers.move_to({x, top}).line_to({x, bottom});
        }
        svg.path(dividers.str(), Paint{std::nullopt, border, stroke_width, {}});
    }
    for (const auto& row : placed.cells)
        for (const ErCell& cell : row)
            if (!cell.text.empty())
                svg.text(cell.text, cell.text_start, TextAnchor::Start, font, text);
    svg.label(placed.name, placed.name_center, text);
}

} // namespace

std::string write_er_svg(const ErDiagram& diagram, const ErLayout& layout, const Palette& palette,
                         const LayoutOptions& options, const std::optional<std::string>& title) {
    // The drawing area has to be final before SvgWriter is constructed with it, so the title is
    // measured first.
    Rect content = layout.bounds;
    LabelBlock title_block;
    double title_baseline = 0;
    if (title && !title->empty()) {
        title_block = layout_label(*title, LabelSyntax::Plain, layout.font);
        title_baseline = layout.bounds.y - kTitleBaselineGap;
        // Grows the area upwards while its bottom stays put. With bounds starting at y 0 and an
        // ascent of 12, the baseline is -33 and the top -45, so the height gains 45.
        double top = title_baseline - title_block.ascent;
        content.height += content.y - top;
        content.y = top;
        // A title wider than the drawing widens the area equally on both sides: 300 over 200 moves
        // the left edge by 50, which keeps the title centred.
        if (title_block.width > content.width) {
            content.x -= (title_block.width - content.width) / 2;
            content.width = title_block.width;
        }
    }
    const double pad = options.diagram_padding;
    SvgWriter svg(
        {content.x - pad, content.y - pad, content.width + 2 * pad, content.height + 2 * pad},
        palette.font_family);
    // The baseline is converted to the block's vertical centre: up by the ascent to its top, then
    // down by half its height.
    if (!title_block.empty())
        svg.label(title_block,
                  {layout.bounds.center().x,
                   title_baseline - title_block.ascent + title_block.height / 2},
                  palette.title);

    svg.begin_group("relationships");
    for (const PlacedErRelation& placed : layout.relations) {
        const ErRelation& relation = diagram.relations[placed.index];
        // Without a path there are no ends to attach markers to. The label loop below tests only
        // for a label box.
        if (placed.path.empty())
            continue;
        svg.path(path_data(placed.path),
                 Paint{std::nullopt, palette.line, 1, relation.identifying ? "" : "8,8"});
        draw_cardinality(svg, relation.from_cardinality, placed.path.start(),
                         er_end_direction(placed.path, true), palette.line);
        draw_cardinality(svg, relation.to_cardinality, placed.path.end(),
                         er_end_direction(placed.path, false), palette.line);
    }
    svg.end_group();

    svg.begin_group("relationship-labels");
    // Dark themes keep the palette's alpha; otherwise it is multiplied, so 0.5 becomes 0.4.
    Rgba background = palette.edge_label_background;
    if (!palette.dark)
        background.a *= kLabelBackgroundOpacity;
    for (const PlacedErRelation& placed : layout.relations) {
        if (!placed.label_box)
            continue;
        // The box keeps the size the layout reserved, and only the text inside it is shrunk.
        svg.rect(*placed.label_box, Paint{background, std::nullopt, 0, {}});
        svg.label(shrunk(placed.label, kLabelTextScale), placed.label_box->center(), palette.text);
    }
    svg.end_group();

    svg.begin_group("entities");
    for (const PlacedEntity& placed : layout.entities)
        draw_entity(svg, diagram, placed, layout.font, palette);
    svg.end_group();
    return svg.finish();
}

Result render_er(const DiagramContext& context) {
    auto parsed = parse_er_diagram(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    // Refers into `parsed` without copying, so `parsed` must live until the SVG is written.
    const ErDiagram& diagram = std::get<ErDiagram>(parsed);
    if (diagram.entities.empty())
        return Error{"The entity-relationship diagram has no entities",
                     context.preamble.keyword_line, 1};
    // The same options go to the layout and the writer, so both work from one set of values.
    LayoutOptions options = er_layout_options(context.layout, context.preamble.config);
    auto layout = layout_er_diagram(diagram, options, context.palette.font_size);
    if (!layout)
        return Error{"The entity-relationship diagram could not be laid out", 0, 0};
    return write_er_svg(diagram, *layout, context.palette, options, context.preamble.title);
}

} // namespace mermaid
