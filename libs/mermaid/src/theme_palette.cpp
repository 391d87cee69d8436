/*
 * Turns a theme and the text's themeVariables into the complete set of colours the diagrams draw
 * with. make_palette() settles the base colours first, in a dark or a light branch, then derives
 * the shared ones, and last hands the resolved primary colour to chart_colors() and git_colors()
 * for the numbered scales. Most colours pass through variable(), which lets the text override a
 * computed fallback. Because later fallbacks read earlier results, an override carries on to
 * whatever derives from it, and the order of assignments matters.
 */
#include "theme_palette.h"

#include "text_measure.h"

#include <cstdlib>

namespace mermaid {

namespace {

// Splits 0xRRGGBB into channels at full opacity: 0x4d1037 becomes 77, 16, 55. Red is not masked,
// so the argument must stay within 24 bits.
Rgba hex(unsigned rgb) {
    return {double(rgb >> 16), double((rgb >> 8) & 0xff), double(rgb & 0xff), 1};
}

// A colour variable from the text, or the fallback when absent or unreadable.
Rgba variable(const ConfigTree& vars, const char* name, const Rgba& fallback) {
    if (auto text = vars.text(name))
        if (auto color = parse_color(*text))
            return *color;
    return fallback;
}

// The base colours and the git graph lanes.
void git_colors(Palette& p, const ConfigTree& v, const Rgba& primary, const Rgba& secondary,
                const Rgba& border) {
    // Reads `p.dark`, which has to be set before the call.
    p.primary = primary;
    p.secondary = secondary;
    p.primary_border = border;
    p.tertiary = variable(v, "tertiaryColor",
                          p.dark ? adjust_hsl(primary, -160, 0, 0) : Rgba{246, 255, 235, 1});
    // Lanes of git graphs: strong hues in the default theme.
    constexpr double kGitHues[] = {240, 60, 80, 210, 180, 150, 300, 0};
    // Each lane is settled before its inverse and its label, so overriding git2 alone also changes
    // the fallback for gitInv2 and, in the dark theme, can flip the label between black and white.
    for (std::size_t i = 0; i < p.git.size(); ++i) {
        Rgba fallback;
        if (p.dark) {
            // The dark theme's lanes lighten its secondary colour and its deep slice colours.
            constexpr unsigned kDarkLanes[] = {0,        0x4d1037, 0x3f5258, 0x4f2f1b,
                                               0x6e0a0a, 0x3b0048, 0x995a01, 0x154706};
            // Lane 0 starts from the secondary colour, so the table's first entry is never read.
            Rgba base = i == 0 ? secondary : hex(kDarkLanes[i]);
            fallback = lighten(base, i == 5 || i == 6 ? 10 : 20);
        } else {
            // Red has hue 0, so each shift is itself the lane's hue: 240 gives a blue, 60 a
            // yellow. Lane 1 is darkened a little more than the others.
            fallback = adjust_hsl(Rgba{255, 0, 0, 1}, kGitHues[i], 0, i == 1 ? -6.47 : -3.73);
        }
        std::string index = std::to_string(i);
        p.git[i] = variable(v, ("git" + index).c_str(), fallback);
        p.git_inverse[i] = variable(v, ("gitInv" + index).c_str(), invert(p.git[i]));
        // Dark lanes take whichever of black and white reads better on them.
        const Rgba& lane = p.git[i];
        // The dark theme compares the lane's weighted brightness with 140. The weights add up to
        // 1, so a white lane scores 255 and gets black text. The light theme goes by lane number
        // instead, with white on lanes 0 and 3 even if their colours are overridden.
        bool light_label =
            p.dark ? 0.299 * lane.r + 0.587 * lane.g + 0.114 * lane.b < 140 : i == 0 || i == 3;
        p.git_branch_label[i] = variable(v, ("gitBranchLabel" + index).c_str(),
                                         light_label ? hex(0xffffff) : hex(0x000000));
    }
}

// Builds an absolute colour from a relative adjustment. Pure red is hue 0, saturation 100,
// lightness 50, so subtracting those leaves the wanted values: hsl(180, 1.5873, 48.3529) shifts by
// 180, -98.4127 and -1.6471.
Rgba hsl(double h, double s, double l) {
    return adjust_hsl(hex(0xff0000), h, s - 100, l - 50);
}

// cScale0..11 and pie1..12 as the default and dark themes derive them.
void chart_colors(Palette& p, const ConfigTree& v, const Rgba& primary) {
    // Looks up a variable such as cScale3 by prefix and number. The index is used as given, so the
    // pie calls pass i + 1 because those names start at 1.
    auto numbered = [&](const char* prefix, int i, const Rgba& fallback) {
        return variable(v, (prefix + std::to_string(i)).c_str(), fallback);
    };
    // The dark scales are fixed tables, so overriding primaryColor does not change them; only the
    // numbered variables do.
    if (p.dark) {
        static constexpr unsigned kScale[12] = {0x1f2020, 0x0b0000, 0x4d1037, 0x3f5258,
                                                0x4f2f1b, 0x6e0a0a, 0x3b0048, 0x995a01,
                                                0x154706, 0x161722, 0x00296f, 0x01629c};
        static constexpr unsigned kLine[12] = {0xe0dfdf, 0xf4ffff, 0xb2efc8, 0xc0ada7,
                                               0xb0d0e4, 0x91f5f5, 0xc4ffb7, 0x66a5fe,
                                               0xeab8f9, 0xe9e8dd, 0xffd690, 0xfe9d63};
        for (int i = 0; i < 12; ++i) {
            p.scale[i] = numbered("cScale", i, hex(kScale[i]));
            p.scale_text[i] = numbered("cScaleLabel", i, hex(0xd3d3d3));
            p.scale_line[i] = numbered("cScaleInv", i, hex(kLine[i]));
            // Slices run one step ahead of the scale: pie1 takes kScale[1]. The last slice would
            // read past the table's end and so has a colour of its own.
            p.pie[i] = numbered("pie", i + 1, i < 11 ? hex(kScale[i + 1]) : hex(0x010029));
        }
        p.scale_root = hsl(180, 1.5873, 48.3529);
        p.scale_root_text = hex(0x2c2c2c);
        return;
    }
    // Light: the primary, secondary and tertiary colours, then hues around the primary.
    static constexpr double kHue[12] = {0, 0, 0, 30, 60, 90, 120, 150, 210, 270, 300, 330};
    // These two are local to the charts. Overrides of secondaryColor and tertiaryColor do not
    // reach them, though primaryColor does change the tertiary one.
    Rgba secondary = hex(0xffffde), tertiary = adjust_hsl(primary, -160, 0, 0);
    for (int i = 0; i < 12; ++i) {
        // Slots 0 to 2 take the three base colours directly, so kHue counts from slot 3 on, which
        // is the primary turned by 30 degrees.
        Rgba base = i == 0   ? primary
                    : i == 1 ? secondary
                    : i == 2 ? tertiary
                             : adjust_hsl(primary, kHue[i], 0, 0);
        p.scale[i] = numbered("cScale", i, darken(base, 20));
        // The line colour is the opposite hue of a less darkened base. It comes from `base`, not
        // from p.scale[i], so overriding cScale3 leaves cScaleInv3 as it was.
        p.scale_line[i] = numbered("cScaleInv", i, adjust_hsl(darken(base, 10), 180, 0, 0));
        p.scale_text[i] = numbered("cScaleLabel", i, i == 0 || i == 3 ? hex(0xffffff) : hex(0));
    }
    // Fallbacks for pie1 to pie12 in order, all reached by shifting the three base colours.
    const Rgba pie[12] = {primary,
                          secondary,
                          darken(tertiary, 40),
                          darken(primary, 10),
                          darken(secondary, 30),
                          darken(tertiary, 20),
                          adjust_hsl(primary, 60, 0, -20),
                          adjust_hsl(primary, -60, 0, -40),
                          adjust_hsl(primary, 120, 0, -40),
                          adjust_hsl(primary, 60, 0, -40),
                          adjust_hsl(primary, -90, 0, -40),
                          adjust_hsl(primary, 120, 0, -30)};
    for (int i = 0; i < 12; ++i)
        p.pie[i] = numbered("pie", i + 1, pie[i]);
    p.scale_root = darken(primary, 50);
    p.scale_root_text = hex(0xffffff);
}

} // namespace

Theme resolve_theme(Theme requested, const ConfigTree& config) {
    auto name = config.text("theme");
    if (name == "dark")
        return Theme::Dark;
    // The other known theme names are drawn with the default palette. An absent or unknown name
    // falls through to the caller's choice.
    if (name == "default" || name == "base" || name == "neutral" || name == "forest")
        return Theme::Default;
    return requested;
}

Palette make_palette(Theme theme, const ConfigTree& config) {
    // Static so that `v` can refer to it when the text has no themeVariables; every lookup then
    // yields its fallback.
    static const ConfigTree kEmpty;
    const ConfigTree* found = config.find("themeVariables");
    const ConfigTree& v = found ? *found : kEmpty;
    Palette p;
    p.dark = theme == Theme::Dark;
    p.font_family = svg_font_family();
    if (auto size = v.text("fontSize")) {
        // atof stops at the first character that is not part of the number, so "18px" gives 18,
        // and unreadable text gives 0. Values outside 6 to 64 are ignored rather than clamped,
        // leaving the default of 16.
        double px = std::atof(size->c_str());
        if (px >= 6 && px <= 64)
            p.font_size = px;
    }

    // The base variables first; everything else derives from them unless set itself.
    Rgba primary, secondary, border1, border2, main_background, second_background;
    if (p.dark) {
        p.background = variable(v, "background", hex(0x333333));
        primary = variable(v, "primaryColor", hex(0x1f2020));
        main_background = variable(v, "mainBkg", primary);
        secondary = variable(v, "secondaryColor", lighten(primary, 16));
        // Derived from the main background with no variable of its own here, so mainBkg also moves
        // the cluster and activation fills.
        second_background = lighten(main_background, 16);
        border1 = variable(v, "primaryBorderColor", invert(p.background));
        // White at a quarter opacity, which lets the background show through cluster borders.
        border2 = Rgba{255, 255, 255, 0.25};
        Rgba contrast = hex(0xd3d3d3);
        p.text = variable(v, "textColor", hex(0xcccccc));
        p.node_text = variable(v, "primaryTextColor", invert(primary));
        p.line = variable(v, "lineColor", contrast);
        p.edge_label_background = variable(v, "edgeLabelBackground", lighten(hex(0x181818), 25));
        p.actor_text = variable(v, "actorTextColor", contrast);
        p.signal = variable(v, "signalColor", contrast);
        p.signal_text = variable(v, "signalTextColor", contrast);
        p.label_text = variable(v, "labelTextColor", contrast);
        p.loop_text = variable(v, "loopTextColor", contrast);
        p.note_fill = variable(v, "noteBkgColor", secondary);
        p.note_border = variable(v, "noteBorderColor", border_for(secondary, true));
        p.note_text = variable(v, "noteTextColor", invert(secondary));
        p.activation_fill = variable(v, "activationBkgColor", second_background);
        p.activation_border = variable(v, "activationBorderColor", hex(0x81b1db));
        p.sequence_number = variable(v, "sequenceNumberColor", hex(0x000000));
        p.cluster_fill = variable(v, "clusterBkg", second_background);
    } else {
        p.background = variable(v, "background", hex(0xffffff));
        primary = variable(v, "primaryColor", hex(0xececff));
        main_background = variable(v, "mainBkg", primary);
        secondary = variable(v, "secondaryColor", adjust_hsl(primary, 120, 0, 0));
        second_background = variable(v, "secondBkg", hex(0xffffde));
        border1 = variable(v, "primaryBorderColor", hex(0x9370db));
        border2 = hex(0xaaaa33);
        // Must come before the colours below that fall back to it: setting only textColor also
        // changes node text, signals, signal text and the title. In the dark branch it reaches
        // just the title.
        p.text = variable(v, "textColor", hex(0x333333));
        p.node_text = variable(v, "primaryTextColor", p.text);
        p.line = variable(v, "lineColor", hex(0x333333));
        p.edge_label_background = variable(v, "edgeLabelBackground", hex(0xe8e8e8));
        // Has to precede the label, loop and note text, which fall back to it.
        p.actor_text = variable(v, "actorTextColor", hex(0x000000));
        p.signal = variable(v, "signalColor", p.text);
        p.signal_text = variable(v, "signalTextColor", p.text);
        p.label_text = variable(v, "labelTextColor", p.actor_text);
        p.loop_text = variable(v, "loopTextColor", p.actor_text);
        p.note_fill = variable(v, "noteBkgColor", hex(0xfff5ad));
        p.note_border = variable(v, "noteBorderColor", border2);
        p.note_text = variable(v, "noteTextColor", p.actor_text);
        p.activation_fill = variable(v, "activationBkgColor", hex(0xf4f4f4));
        p.activation_border = variable(v, "activationBorderColor", hex(0x666666));
        p.sequence_number = variable(v, "sequenceNumberColor", hex(0xffffff));
        p.cluster_fill = variable(v, "clusterBkg", second_background);
    }
    p.title = variable(v, "titleColor", p.text);
    p.node_fill = variable(v, "nodeBkg", main_background);
    p.node_border = variable(v, "nodeBorder", border1);
    p.cluster_border = variable(v, "clusterBorder", border2);
    // Actors start from the same base values as nodes, not from the node results, so nodeBkg and
    // nodeBorder leave actors alone. actorBorder, in turn, carries on to the actor line and the
    // label box border.
    p.actor_fill = variable(v, "actorBkg", main_background);
    p.actor_border = variable(v, "actorBorder", border1);
    p.actor_line = variable(v, "actorLineColor", p.actor_border);
    p.label_box_fill = variable(v, "labelBoxBkgColor", p.actor_fill);
    p.label_box_border = variable(v, "labelBoxBorderColor", p.actor_border);
    p.sequence_number_fill = p.signal;
    // The lookup goes from rowOdd to attributeBackgroundColorOdd to a derived shade, and the first
    // readable colour wins. The even rows work the same way.
    p.attribute_odd =
        variable(v, "rowOdd",
                 variable(v, "attributeBackgroundColorOdd",
                          p.dark ? lighten(main_background, 5) : lighten(primary, 75)));
    p.attribute_even =
        variable(v, "rowEven",
                 variable(v, "attributeBackgroundColorEven",
                          p.dark ? darken(main_background, 10) : lighten(primary, 1)));
    chart_colors(p, v, primary);
    git_colors(p, v, primary, secondary, border1);
    return p;
}

} // namespace mermaid
