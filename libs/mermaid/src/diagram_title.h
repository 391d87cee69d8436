#pragma once

// The title some graph diagrams carry above their drawing, and the padded frame round both.

#include "svg_writer.h"

#include <optional>
#include <string>

namespace mermaid {

struct TitledFrame {
    Rect view;        // the picture's view box
    LabelBlock title; // empty without a title
    Point title_center;
};

// Frames `bounds` with `padding`, after making room above it for the title (18 px, 10 px over
// the drawing) and widening it, centred, for a title wider than the drawing.
inline TitledFrame titled_frame(const Rect& bounds, const std::optional<std::string>& title,
                                double padding) {
    constexpr double kTitleFontSize = 18;
    constexpr double kTitleGap = 10;
    TitledFrame frame;
    Rect content = bounds;
    if (title && !title->empty()) {
        frame.title =
            layout_label(*title, LabelSyntax::Plain, FontStyle{kTitleFontSize, false, false});
        double extra = frame.title.height + kTitleGap;
        content.y -= extra;
        content.height += extra;
        if (frame.title.width > content.width) {
            content.x -= (frame.title.width - content.width) / 2;
            content.width = frame.title.width;
        }
        frame.title_center = {bounds.center().x, bounds.y - kTitleGap - frame.title.height / 2};
    }
    frame.view = {content.x - padding, content.y - padding, content.width + 2 * padding,
                  content.height + 2 * padding};
    return frame;
}

inline void draw_title(SvgWriter& svg, const TitledFrame& frame, const Rgba& color) {
    if (!frame.title.empty())
        svg.label(frame.title, frame.title_center, color);
}

} // namespace mermaid
