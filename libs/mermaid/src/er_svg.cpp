#include "er_layout.h"
#include "er_parser.h"

#include "diagram_context.h"
#include "svg_writer.h"
#include "theme_palette.h"

#include <cmath>

namespace mermaid {

namespace {

constexpr double kTitleFontSize = 18;
constexpr double kTitleGap = 10;
constexpr double kBarHalf = 8;
constexpr double kCircleRadius = 6;
constexpr double kCrowLength = 16;
constexpr double kLabelBackgroundOpacity = 0.5;

// The way the line leaves its end: along the first control point unless it coincides.
Point leaving(const CubicPath& path, bool at_start) {
    const auto& p = path.points;
    Point tip = at_start ? p.front() : p.back();
    for (std::size_t k = 1; k < p.size(); ++k) {
        Point q = at_start ? p[k] : p[p.size() - 1 - k];
        double dx = q.x - tip.x, dy = q.y - tip.y;
        double d = std::hypot(dx, dy);
        if (d > 1e-6)
            return {dx / d, dy / d};
    }
    return {0, 1};
}

// Crow's-foot marker at an entity's border; `back` points along the line, away from it.
void draw_cardinality(SvgWriter& svg, ErCardinality cardinality, Point tip, Point back,
                      const Rgba& line, const Rgba& background) {
    const Point side{-back.y, back.x};
    auto at = [&](double along, double aside) {
        return Point{tip.x + back.x * along + side.x * aside,
                     tip.y + back.y * along + side.y * aside};
    };
    Paint stroke{std::nullopt, line, 1, {}};
    Paint ring{background, line, 1, {}};
    auto bar = [&](double along) {
        PathData d;
        d.move_to(at(along, -kBarHalf)).line_to(at(along, kBarHalf));
        svg.path(d.str(), stroke);
    };
    auto crow = [&] {
        PathData d;
        d.move_to(at(0, -kBarHalf))
            .line_to(at(kCrowLength, 0))
            .line_to(at(0, kBarHalf))
            .move_to(at(0, 0))
            .line_to(at(kCrowLength, 0));
        svg.path(d.str(), stroke);
    };
    switch (cardinality) {
    case ErCardinality::ExactlyOne:
        bar(9);
        bar(15);
        break;
    case ErCardinality::ZeroOrOne:
        bar(9);
        svg.circle(at(21, 0), kCircleRadius, ring);
        break;
    case ErCardinality::OneOrMore:
        crow();
        bar(20);
        break;
    case ErCardinality::ZeroOrMore:
        crow();
        svg.circle(at(28, 0), kCircleRadius, ring);
        break;
    }
}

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

void draw_entity(SvgWriter& svg, const ErDiagram& diagram, const PlacedEntity& placed,
                 const FontStyle& font, const Palette& palette) {
    StyleProps props = entity_style(diagram, diagram.entities[placed.index]);
    Rgba border = props.stroke.value_or(palette.node_border);
    Paint paint{props.fill.value_or(palette.node_fill), border, props.stroke_width.value_or(1),
                props.dash.value_or("")};
    Rgba text = props.color.value_or(palette.node_text);
    svg.rect(placed.box, paint);
    for (std::size_t r = 0; r < placed.cells.size(); ++r) {
        Rgba fill = r % 2 == 0 ? palette.attribute_odd : palette.attribute_even;
        for (const ErCell& cell : placed.cells[r]) {
            svg.rect(cell.box, Paint{fill, border, 1, {}});
            if (!cell.text.empty())
                svg.text(cell.text, cell.text_start, TextAnchor::Start, font, text);
        }
    }
    svg.label(placed.name, placed.name_center, text);
}

} // namespace

std::string write_er_svg(const ErDiagram& diagram, const ErLayout& layout, const Palette& palette,
                         const LayoutOptions& options, const std::optional<std::string>& title) {
    Rect content = layout.bounds;
    LabelBlock title_block;
    if (title && !title->empty()) {
        title_block =
            layout_label(*title, LabelSyntax::Plain, FontStyle{kTitleFontSize, false, false});
        double extra = title_block.height + kTitleGap;
        content.y -= extra;
        content.height += extra;
        if (title_block.width > content.width) {
            content.x -= (title_block.width - content.width) / 2;
            content.width = title_block.width;
        }
    }
    const double pad = options.diagram_padding;
    SvgWriter svg(
        {content.x - pad, content.y - pad, content.width + 2 * pad, content.height + 2 * pad},
        palette.font_family);
    if (!title_block.empty())
        svg.label(title_block,
                  {layout.bounds.center().x, layout.bounds.y - kTitleGap - title_block.height / 2},
                  palette.title);

    svg.begin_group("relationships");
    for (const PlacedErRelation& placed : layout.relations) {
        const ErRelation& relation = diagram.relations[placed.index];
        if (placed.path.empty())
            continue;
        svg.path(path_data(placed.path),
                 Paint{std::nullopt, palette.line, 1, relation.identifying ? "" : "8,8"});
        draw_cardinality(svg, relation.from_cardinality, placed.path.start(),
                         leaving(placed.path, true), palette.line, palette.background);
        draw_cardinality(svg, relation.to_cardinality, placed.path.end(),
                         leaving(placed.path, false), palette.line, palette.background);
    }
    svg.end_group();

    svg.begin_group("relationship-labels");
    for (const PlacedErRelation& placed : layout.relations) {
        if (!placed.label_box)
            continue;
        // The label's half-strength background, made opaque so the line does not show through.
        const Rgba& tint = palette.edge_label_background;
        const Rgba& page = palette.background;
        const double k = kLabelBackgroundOpacity * tint.a;
        Rgba background{page.r + (tint.r - page.r) * k, page.g + (tint.g - page.g) * k,
                        page.b + (tint.b - page.b) * k, 1};
        svg.rect(*placed.label_box, Paint{background, std::nullopt, 0, {}});
        svg.label(placed.label, placed.label_box->center(), palette.text);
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
    const ErDiagram& diagram = std::get<ErDiagram>(parsed);
    if (diagram.entities.empty())
        return Error{"The entity-relationship diagram has no entities",
                     context.preamble.keyword_line, 1};
    auto layout = layout_er_diagram(diagram, context.layout, context.palette.font_size);
    if (!layout)
        return Error{"The entity-relationship diagram could not be laid out", 0, 0};
    return write_er_svg(diagram, *layout, context.palette, context.layout, context.preamble.title);
}

} // namespace mermaid
