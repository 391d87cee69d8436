/*
 * Lays out, paints and hit-tests a tree of boxes, texts and images. layout() passes the offered
 * width down and stores each element's size, while a box also stores where its children and
 * overlays sit relative to its own top left corner. Painting, hit testing, searching and dumping
 * walk the tree with those stored values, so layout must run first and again after children or
 * overlays are added or removed. Children are painted before overlays, and hit tests go backwards
 * so that the topmost element wins. The copy button at the end is built from these parts but keeps
 * its feedback outside the tree.
 */
#include "ui/element.h"

#include "ui/scheduler.h"
#include "ui/theme.h"
#include "ui/units.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace ui {

namespace {

// Stands for "no width limit". Code that scales, elides or fills a width checks bounded() first,
// because infinity gives no usable result there.
constexpr float kUnbounded = std::numeric_limits<float>::infinity();

bool bounded(float width) {
    return std::isfinite(width);
}

// NaN also becomes 0, because every comparison with NaN is false.
float non_negative(float v) {
    return v > 0 ? v : 0;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

QRectF rect_at(QPointF origin, QSizeF size) {
    return QRectF(origin, size);
}

const char* kind_name(ElementKind kind) {
    switch (kind) {
    case ElementKind::Box:
        return "Box";
    case ElementKind::Text:
        return "Text";
    case ElementKind::Svg:
        return "Svg";
    case ElementKind::Icon:
        return "Icon";
    case ElementKind::Raster:
        return "Raster";
    }
    return "?";
}

// Rounds to two decimals and drops trailing zeros: 12.5 goes from "12.500000" to "12.5", and 100
// stops at "100." before losing the point, so its own zeros survive. A tiny negative such as
// -0.001 would end as "-0" and is turned into "0".
std::string format_number(double v) {
    const double rounded = std::round(v * 100) / 100;
    std::string s = std::to_string(rounded);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

} // namespace

// Carries the broken and positioned lines from layout_text() to paint_text(), so painting does not
// shape the text again.
struct Element::TextCache {
    QTextLayout layout;
};

Element::Element(ElementKind kind)
    : kind_(kind) {}

// Defined after TextCache so that the type is complete where the cached layout is destroyed.
Element::~Element() = default;

// Not a mere query: it overwrites the stored sizes and positions of the whole subtree.
QSizeF Element::measure(float available_width) {
    return layout(available_width, false);
}

// Works out the width limit, lets the layout for the kind choose a size, then lets a fixed width
// or height override it. With 400 offered, a fraction of 0.5 gives 200 and a maximum of 150 lowers
// that to 150, yet a fixed width of 300 still yields 300. A negative or NaN offer counts as 0.
QSizeF Element::layout(float available_width, bool stretch_width) {
    if (std::isnan(available_width) || available_width < 0)
        available_width = 0;
    // A fraction or maximum applies to the space offered, before the element takes its part.
    float limit = available_width;
    // Skipped for an unbounded offer, since infinity times a fraction of 0 would be NaN.
    if (bounded(available_width))
        limit = available_width * std::clamp(max_width_fraction, 0.0f, 1.0f);
    if (max_width)
        limit = std::min(limit, non_negative(*max_width));
    // A fixed width is the space text wraps or is cut in.
    if (width && kind_ == ElementKind::Text)
        limit = non_negative(*width);
    switch (kind_) {
    case ElementKind::Box:
        size_ = layout_box(limit, stretch_width);
        break;
    case ElementKind::Text:
        size_ = layout_text(limit);
        // Widening the text's rectangle beyond its lines is what gives paint_text() room to centre
        // or right-align them.
        if (stretch_width && bounded(limit))
            size_.setWidth(limit);
        break;
    case ElementKind::Svg:
    case ElementKind::Icon:
    case ElementKind::Raster:
        size_ = layout_image(limit);
        break;
    }
    if (width)
        size_.setWidth(non_negative(*width));
    if (height)
        size_.setHeight(non_negative(*height));
    // The offer is at least 0 by now, so storing it also marks the element as laid out for
    // paint(), which tests for a negative value.
    layout_width_ = available_width;
    return size_;
}

// Finds the inner width, lays out the children in it, then places them and finally the overlays. A
// box that neither fills nor has a fixed width needs a first pass to learn its natural width. With
// 300 offered, padding of 10 on each side and a border of 1, the inner width starts at 278; if the
// children need 100, it shrinks to 100 and the box becomes 122 wide.
QSizeF Element::layout_box(float available_width, bool stretch_width) {
    const float chrome_w = padding.horizontal() + 2 * border_width;
    const float chrome_h = padding.vertical() + 2 * border_width;
    // Filling needs a finite width, so an unbounded offer makes even a Fill box shrink to its
    // content.
    const bool fill = (stretch_width || width_mode == WidthMode::Fill) && bounded(available_width);

    // Returns the content size without padding or border and leaves the positions relative to the
    // content area; the placement loop below adds the rest. A natural pass turns off stretching
    // and growing, which would otherwise hide how much room the children really need.
    auto lay_out_children = [&](float inner, bool natural) {
        // Runs again in each pass, so nothing is left over from the natural pass or from an
        // earlier, longer child list.
        child_positions_.assign(children.size(), QPointF());
        float main = 0;
        float cross = 0;
        if (direction == Direction::Column) {
            for (std::size_t i = 0; i < children.size(); ++i) {
                Element& child = *children[i];
                // Children in a column do not compete for width: each is offered the full inner
                // width less its own margins.
                const float avail = non_negative(inner - child.margin.horizontal());
                const QSizeF s = child.layout(avail, !natural && align == Align::Stretch);
                if (i > 0)
                    main += gap;
                main += child.margin.top;
                child_positions_[i] = QPointF(child.margin.left, main);
                main += float(s.height()) + child.margin.bottom;
                cross = std::max(cross, float(s.width()) + child.margin.horizontal());
            }
        } else {
            // A row is laid out in two steps: children that don't grow take their width first,
            // each offered what is left at that point, then growing children share the remainder.
            // With an inner width of 300, gaps of 10, one child of 100 and two with grow 1 and 3,
            // 120 is used and the remaining 180 is split into 45 and 135.
            float total_grow = 0;
            float used = 0;
            for (std::size_t i = 0; i < children.size(); ++i) {
                Element& child = *children[i];
                // Counted before the grow test, so the margins and gaps of growing children are
                // already taken out of the space they later share.
                used += child.margin.horizontal() + (i > 0 ? gap : 0);
                if (child.grow > 0 && !natural) {
                    total_grow += child.grow;
                    continue;
                }
                const float avail = non_negative(inner - used);
                used += float(child.layout(avail, false).width());
            }
            const float free = bounded(inner) ? non_negative(inner - used) : 0;
            for (const ElementPtr& child : children) {
                // Reaching this branch means total_grow is above 0, so the division is defined. In
                // a natural pass growing children were already measured above like the others and
                // get no share.
                if (child->grow > 0 && !natural)
                    child->layout(free * child->grow / total_grow, true);
            }
            // Positions wait until here because a growing child's width, which shifts everything
            // after it, is known only now.
            float x = 0;
            for (std::size_t i = 0; i < children.size(); ++i) {
                Element& child = *children[i];
                if (i > 0)
                    x += gap;
                x += child.margin.left;
                child_positions_[i] = QPointF(x, child.margin.top);
                x += float(child.size_.width()) + child.margin.right;
                cross = std::max(cross, float(child.size_.height()) + child.margin.vertical());
            }
            main = x;
        }
        return QSizeF(direction == Direction::Column ? cross : main,
                      direction == Direction::Column ? main : cross);
    };

    float inner = non_negative(available_width - chrome_w);
    if (!fill && !width) {
        // Shrink to the content: its natural width, no wider than offered.
        const QSizeF natural = lay_out_children(inner, true);
        inner = std::min(inner, float(natural.width()));
    } else if (width) {
        inner = non_negative(*width - chrome_w);
    }
    // Needed even after a natural pass, because only this one stretches and grows. In a shrinking
    // column with texts of 80 and 120, the inner width is 120 and the shorter text can now be
    // stretched to it.
    const QSizeF content = lay_out_children(inner, false);
    // A fixed height decides the inner height whatever the content needs, so taller content runs
    // past the bottom edge.
    const float inner_h = height ? non_negative(*height - chrome_h) : float(content.height());

    // Place along both axes in the final inner box.
    const float free_main = direction == Direction::Column ? inner_h - float(content.height())
                                                           : inner - float(content.width());
    const std::size_t n = children.size();
    float main_offset = 0;
    float between = 0;
    // Content that is larger than the box gets no offset and stays at the start, whatever justify
    // says.
    if (free_main > 0) {
        switch (justify) {
        case Justify::Start:
            break;
        case Justify::Center:
            main_offset = free_main / 2;
            break;
        case Justify::End:
            main_offset = free_main;
            break;
        case Justify::SpaceBetween:
            // The space goes between children only: 60 spare units and three children give shifts
            // of 0, 30 and 60. A single child stays at the start, which also avoids dividing by
            // zero.
            between = n > 1 ? free_main / float(n - 1) : 0;
            break;
        }
    }
    const float origin = border_width;
    for (std::size_t i = 0; i < n; ++i) {
        Element& child = *children[i];
        QPointF& p = child_positions_[i];
        const float extra = main_offset + between * float(i);
        // May be negative. A centred child that is 40 too large gets an offset of -20 and sticks
        // out equally on both sides.
        const float cross_space =
            direction == Direction::Column
                ? inner - float(child.size_.width()) - child.margin.horizontal()
                : inner_h - float(child.size_.height()) - child.margin.vertical();
        float cross_offset = 0;
        if (align == Align::Center)
            cross_offset = cross_space / 2;
        else if (align == Align::End)
            cross_offset = cross_space;
        // Row stretching has to wait for the tallest child to settle the inner height. Only the
        // child's own size changes here; its contents keep the positions they got in its own
        // layout.
        if (direction == Direction::Row && align == Align::Stretch &&
            child.kind_ == ElementKind::Box && !child.height)
            child.size_.setHeight(non_negative(inner_h - child.margin.vertical()));
        if (direction == Direction::Column)
            p = QPointF(origin + padding.left + float(p.x()) + cross_offset,
                        origin + padding.top + float(p.y()) + extra);
        else
            p = QPointF(origin + padding.left + float(p.x()) + extra,
                        origin + padding.top + float(p.y()) + cross_offset);
    }

    const QSizeF box(inner + chrome_w, inner_h + chrome_h);

    // Overlays are laid out against the finished box and shrink to their content unless
    // stretched between two insets.
    overlay_positions_.assign(overlays.size(), QPointF());
    // Insets count from the outer edge of the box, ignoring its padding and border, and overlays
    // never change the size of the box.
    for (std::size_t i = 0; i < overlays.size(); ++i) {
        const Overlay& overlay = overlays[i];
        if (!overlay.element)
            continue;
        Element& child = *overlay.element;
        const Inset& in = overlay.inset;
        const bool stretch_h = in.left && in.right;
        // With both sides set, the insets fix the width: a box of 200 with left 10 and right 20
        // leaves 170.
        const float avail = stretch_h ? non_negative(float(box.width()) - *in.left - *in.right)
                                      : float(box.width());
        if (stretch_h) {
            child.layout(avail, true);
        } else {
            // Fill would make the overlay as wide as the box, so Fit is set for this one call and
            // the element's own mode is put back afterwards.
            const WidthMode mode = child.width_mode;
            child.width_mode = WidthMode::Fit;
            child.layout(avail, false);
            child.width_mode = mode;
        }
        if (in.top && in.bottom && child.kind_ == ElementKind::Box && !child.height)
            child.size_.setHeight(non_negative(float(box.height()) - *in.top - *in.bottom));
        // The left inset wins when both are set, and with neither the overlay starts at the left
        // edge. The right inset needs the child's final width, so this must follow its layout; the
        // same goes for the vertical axis below.
        const float x = in.left    ? *in.left
                        : in.right ? float(box.width()) - *in.right - float(child.size_.width())
                                   : 0;
        const float y = in.top      ? *in.top
                        : in.bottom ? float(box.height()) - *in.bottom - float(child.size_.height())
                                    : 0;
        overlay_positions_[i] = QPointF(x, y);
    }
    return box;
}

// Builds the lines in the cache for paint_text() and returns the space they take. Wrapped text
// keeps its line breaks and may break inside a word that is too long; otherwise the text becomes
// one line, cut with an ellipsis if it does not fit.
QSizeF Element::layout_text(float available_width) {
    if (!text_cache_)
        text_cache_ = std::make_unique<TextCache>();
    TextCache& cache = *text_cache_;
    QFont font = monospace ? Theme::monospace_font(font_size_px) : QGuiApplication::font();
    // Pixel sizes are whole numbers in QFont and must be above 0, hence the rounding and the lower
    // bound of 1.
    if (!monospace)
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(font_size_px))));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(font_weight, 100, 900)));
    const QFontMetricsF metrics(font);
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Pairs go first; replacing single carriage returns first would turn each "\r\n" into two line
    // breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (wrap == Wrap::Yes) {
        // QTextLayout breaks lines only at the Unicode line separator.
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    } else {
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (bounded(available_width) && metrics.horizontalAdvance(shown) > available_width)
            shown = metrics.elidedText(shown, Qt::ElideRight, available_width);
    }
    QTextLayout& layout = cache.layout;
    layout.clearLayout();
    layout.setText(shown);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(wrap == Wrap::Yes ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                         : QTextOption::NoWrap);
    layout.setTextOption(option);
    // A line needs a finite width, so an unbounded offer is replaced by one far wider than
    // ordinary text.
    const qreal line_width = bounded(available_width) ? available_width : 1e7;
    qreal y = 0;
    qreal natural = 0;
    layout.beginLayout();
    // createLine() returns an invalid line once the text is used up. Each line is placed below the
    // previous one, and the widest gives the natural width.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(line_width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        natural = std::max(natural, line.naturalTextWidth());
    }
    layout.endLayout();
    // Without any line the height is still that of one line of the font, so the element does not
    // collapse.
    if (layout.lineCount() == 0)
        y = metrics.height();
    // Rounded up so the text is not squeezed by a fraction, but never past the offer: 40.2 becomes
    // 41, or 40.5 if only 40.5 was offered.
    float w = static_cast<float>(std::ceil(natural));
    if (bounded(available_width))
        w = std::min(w, available_width);
    // Alignment within the final width is applied when painting.
    return QSizeF(w, std::ceil(y));
}

// Keeps the proportions of the image: a natural 200 by 100 with a fixed width of 50 becomes 50 by
// 25, and with only 80 offered it becomes 80 by 40. Spare room does not enlarge it. When both
// width and height are fixed, layout() imposes them afterwards, even if that distorts the image.
QSizeF Element::layout_image(float available_width) {
    QSizeF natural;
    switch (kind_) {
    case ElementKind::Svg:
        natural = svg.logical_size();
        break;
    case ElementKind::Icon:
        natural = QSizeF(icon_size_px, icon_size_px);
        break;
    case ElementKind::Raster:
        natural = raster_size;
        break;
    default:
        break;
    }
    // Written as negated comparisons so that NaN is caught too; this also keeps zero out of the
    // divisions below.
    if (!(natural.width() > 0) || !(natural.height() > 0))
        return QSizeF(0, 0);
    if (width && !height)
        return QSizeF(*width, natural.height() * non_negative(*width) / natural.width());
    if (height && !width)
        return QSizeF(natural.width() * non_negative(*height) / natural.height(), *height);
    if (bounded(available_width) && natural.width() > available_width)
        return QSizeF(available_width, natural.height() * available_width / natural.width());
    return natural;
}

// The entry point for a whole tree. If no layout has been done, it does one with no width limit,
// which needs the const_cast because layout writes to the element. The hovered groups are copied,
// so the pushes and pops during the walk leave the caller's context unchanged.
void Element::paint(QPainter& painter, QPointF origin, const PaintContext& context) const {
    if (layout_width_ < 0)
        const_cast<Element*>(this)->measure(kUnbounded);
    std::vector<std::string> groups = context.hovered_groups;
    const QColor color =
        context.text_color.isValid() ? context.text_color : theme().color(ColorName::Foreground);
    paint_at(painter, origin, context, groups, Inherited{color, false});
}

// Pushes this element's group while the pointer is over it and pops it after the subtree, so the
// hovered state reaches descendants but not siblings. The push comes before the visibility test,
// so an element can be shown by hovering its own group.
void Element::paint_at(QPainter& painter, QPointF origin, const PaintContext& context,
                       std::vector<std::string>& hovered_groups, const Inherited& inherited) const {
    const QRectF rect = rect_at(origin, size_);
    const bool hovered = context.pointer && rect.contains(*context.pointer);
    const bool joins_group = hovered && !group.empty();
    if (joins_group)
        hovered_groups.push_back(group);
    // A hidden element is skipped with its whole subtree, but it keeps the space that layout gave
    // it.
    if (shown_while_group.empty() || contains(hovered_groups, shown_while_group)) {
        // The element's own colour beats the inherited one, and a hover colour beats both. For a
        // box the result becomes the inherited colour of its contents.
        QColor color = text_color.value_or(inherited.color);
        if (hovered && hover && hover->text_color)
            color = *hover->text_color;
        // A hovered box's underline reaches the texts inside it (a link made of a box).
        const bool underlined =
            inherited.underline || underline || (hovered && hover && hover->underline);
        const qreal ratio = context.device_pixel_ratio;
        switch (kind_) {
        case ElementKind::Box:
            paint_box(painter, rect, context, hovered_groups, Inherited{color, underlined},
                      hovered);
            break;
        case ElementKind::Text:
            paint_text(painter, rect, color, underlined);
            break;
        case ElementKind::Svg:
            paint_svg(painter, svg, rect, color, ratio);
            break;
        case ElementKind::Icon:
            paint_icon(painter, icon, rect, color, ratio);
            break;
        case ElementKind::Raster:
            // The source rectangle is in raster pixels and the target in layout units, so the full
            // image is scaled to the laid-out size.
            if (raster && !rect.isEmpty())
                painter.drawPixmap(rect, raster_pixmap(*raster),
                                   QRectF(0, 0, raster->width(), raster->height()));
            break;
        }
    }
    if (joins_group)
        hovered_groups.pop_back();
}

// Paints background and border first, then children, then overlays, so later ones cover earlier
// ones. The clip is set only after the border is drawn, and it applies to overlays as well as
// children.
void Element::paint_box(QPainter& painter, const QRectF& rect, const PaintContext& context,
                        std::vector<std::string>& hovered_groups, const Inherited& for_content,
                        bool hovered) const {
    std::optional<QColor> fill = background;
    QColor stroke = border_color;
    if (hovered && hover) {
        if (hover->background)
            fill = hover->background;
        if (hover->border_color)
            stroke = *hover->border_color;
    }
    // An invisible border colour only skips the drawing; layout still reserves the border width.
    const bool has_border = border_width > 0 && stroke.isValid() && stroke.alpha() > 0;
    if ((fill && fill->alpha() > 0) || has_border) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, radius > 0);
        // A pen draws centred on its path, so the shape moves in by half the border to keep the
        // stroke inside the rectangle. A border of 2 with radius 8 is drawn 1 further in with
        // radius 7, which puts its outer edge back at 8.
        const float half = has_border ? border_width / 2 : 0;
        const QRectF shape = rect.adjusted(half, half, -half, -half);
        const qreal r = std::max<qreal>(0, radius - half);
        painter.setPen(has_border ? QPen(stroke, border_width) : QPen(Qt::NoPen));
        painter.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
        if (r > 0)
            painter.drawRoundedRect(shape, r, r);
        else
            painter.drawRect(shape);
        painter.restore();
    }
    const bool clipping = clip && !rect.isEmpty();
    if (clipping) {
        painter.save();
        QPainterPath path;
        // Contents are clipped at the inner edge of the border, whose corners are tighter by the
        // border width. Intersecting means a nested clip can narrow an outer one but not widen it.
        const QRectF inner =
            rect.adjusted(border_width, border_width, -border_width, -border_width);
        const qreal r = std::max<qreal>(0, radius - border_width);
        path.addRoundedRect(inner, r, r);
        painter.setClipPath(path, Qt::IntersectClip);
    }
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->paint_at(painter, rect.topLeft() + child_positions_[i], context,
                              hovered_groups, for_content);
    for (std::size_t i = 0; i < overlays.size(); ++i) {
        if (overlays[i].element)
            overlays[i].element->paint_at(painter, rect.topLeft() + overlay_positions_[i], context,
                                          hovered_groups, for_content);
    }
    if (clipping)
        painter.restore();
}

// Draws the lines left by layout_text(), shifting each one separately for alignment within the
// final rectangle.
void Element::paint_text(QPainter& painter, const QRectF& rect, const QColor& color,
                         bool underlined) const {
    if (!text_cache_ || text.empty())
        return;
    const QTextLayout& layout = text_cache_->layout;
    painter.save();
    painter.setPen(color);
    const QFontMetricsF metrics(layout.font());
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // Turns negative when a line is wider than the rectangle; the clamps below then keep its
        // start visible at the left edge.
        const qreal free = rect.width() - line.naturalTextWidth();
        qreal dx = 0;
        if (text_align == TextAlign::Center)
            dx = std::max<qreal>(0, free / 2);
        else if (text_align == TextAlign::Right)
            dx = std::max<qreal>(0, free);
        // The line's own vertical position is left out here because draw() adds it; the underline
        // below has to add it by hand.
        const QPointF at = rect.topLeft() + QPointF(dx, 0);
        line.draw(&painter, at);
        if (underlined) {
            // Line top plus ascent is the baseline, and underlinePos() is measured from there.
            // Rounding puts the one-unit bar on a whole coordinate: 23.4 becomes 23.
            const qreal y = at.y() + line.y() + line.ascent() + metrics.underlinePos();
            painter.fillRect(QRectF(at.x() + line.x(), std::round(y), line.naturalTextWidth(), 1),
                             color);
        }
    }
    painter.restore();
}

const Element* Element::hit(QPointF point) const {
    return hit_at(point);
}

// The point is relative to this element, so each step down subtracts the child's position. An
// element with no click handler, cursor or tooltip is not a result itself, and the search goes on
// to what lies beneath it. Parts that stick out of a parent's rectangle cannot be hit, because the
// parent is tested first.
const Element* Element::hit_at(QPointF point) const {
    if (!rect_at(QPointF(0, 0), size_).contains(point))
        return nullptr;
    // Testing before the decrement lets the unsigned index run from the last entry down to 0
    // without wrapping round.
    for (std::size_t i = overlays.size(); i-- > 0;) {
        if (overlays[i].element) {
            if (const Element* found = overlays[i].element->hit_at(point - overlay_positions_[i]))
                return found;
        }
    }
    for (std::size_t i = children.size(); i-- > 0;) {
        if (const Element* found = children[i]->hit_at(point - child_positions_[i]))
            return found;
    }
    if (on_click || cursor || !tooltip.empty())
        return this;
    return nullptr;
}

Element::PointerTarget Element::pointer_target(QPointF point) const {
    PointerTarget target;
    target_into(point, QPointF(0, 0), target);
    return target;
}

// Collects values on the way down, and a deeper element replaces only what it sets itself. A plain
// text inside a clickable box thus keeps the box as the click target while adding its own tooltip.
// The origin adds up the positions passed, so a child at (10,5) in a parent at (20,30) reports its
// rectangle at (30,35).
void Element::target_into(QPointF point, QPointF origin, PointerTarget& target) const {
    if (!rect_at(QPointF(0, 0), size_).contains(point))
        return;
    if (on_click) {
        target.clickable = this;
        target.clickable_rect = rect_at(origin, size_);
    }
    if (cursor)
        target.cursor = cursor;
    if (!tooltip.empty())
        target.tooltip = tooltip;
    // Only the topmost child under the point continues the path, as in hit().
    for (std::size_t i = overlays.size(); i-- > 0;) {
        if (overlays[i].element &&
            rect_at(overlay_positions_[i], overlays[i].element->size_).contains(point)) {
            overlays[i].element->target_into(point - overlay_positions_[i],
                                             origin + overlay_positions_[i], target);
            return;
        }
    }
    for (std::size_t i = children.size(); i-- > 0;) {
        if (rect_at(child_positions_[i], children[i]->size_).contains(point)) {
            children[i]->target_into(point - child_positions_[i], origin + child_positions_[i],
                                     target);
            return;
        }
    }
}

std::vector<std::string> Element::groups_at(QPointF point) const {
    std::vector<std::string> groups;
    groups_into(point, groups);
    return groups;
}

// Follows every child under the point, not just the topmost, so overlapping siblings all
// contribute. Outer groups come before inner ones, and a name may occur more than once.
void Element::groups_into(QPointF point, std::vector<std::string>& groups) const {
    if (!rect_at(QPointF(0, 0), size_).contains(point))
        return;
    if (!group.empty())
        groups.push_back(group);
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->groups_into(point - child_positions_[i], groups);
    for (std::size_t i = 0; i < overlays.size(); ++i) {
        if (overlays[i].element)
            overlays[i].element->groups_into(point - overlay_positions_[i], groups);
    }
}

Element::Found Element::find(std::string_view wanted) const {
    Found found;
    find_into(wanted, QPointF(0, 0), found);
    return found;
}

// Searches depth first, the element itself before its children and those before its overlays, so
// the first match wins when ids repeat. The origin makes the rectangle relative to the element
// where the search began. Without a match, found is left as it was.
bool Element::find_into(std::string_view wanted, QPointF origin, Found& found) const {
    if (id == wanted) {
        found = Found{this, rect_at(origin, size_)};
        return true;
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i]->find_into(wanted, origin + child_positions_[i], found))
            return true;
    }
    for (std::size_t i = 0; i < overlays.size(); ++i) {
        if (overlays[i].element &&
            overlays[i].element->find_into(wanted, origin + overlay_positions_[i], found))
            return true;
    }
    return false;
}

std::string Element::dump() const {
    std::string out;
    dump_into(out, QPointF(0, 0), 0);
    return out;
}

// Writes one line per element, indented by two spaces per level, with positions relative to the
// root of the dump, such as "Box row id=a at (0,0) size 120x24.5". Text is added as it is, so its
// line breaks show up in the output.
void Element::dump_into(std::string& out, QPointF origin, int depth) const {
    // Appended one part at a time: chains of std::string operator+ trip a false -Wrestrict in
    // GCC 12's optimiser.
    out.append(std::size_t(depth) * 2, ' ');
    out += kind_name(kind_);
    if (kind_ == ElementKind::Box)
        out += direction == Direction::Row ? " row" : " column";
    if (!id.empty()) {
        out += " id=";
        out += id;
    }
    out += " at (";
    out += format_number(origin.x());
    out += ',';
    out += format_number(origin.y());
    out += ") size ";
    out += format_number(size_.width());
    out += 'x';
    out += format_number(size_.height());
    if (kind_ == ElementKind::Text) {
        out += " \"";
        out += text;
        out += '"';
    }
    if (kind_ == ElementKind::Icon) {
        out += ' ';
        out += icon_name_text(icon);
    }
    out += '\n';
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->dump_into(out, origin + child_positions_[i], depth + 1);
    for (std::size_t i = 0; i < overlays.size(); ++i) {
        if (overlays[i].element)
            overlays[i].element->dump_into(out, origin + overlay_positions_[i], depth + 1);
    }
}

ElementPtr make_box(Direction direction) {
    auto box = std::make_shared<Element>(ElementKind::Box);
    box->direction = direction;
    return box;
}

ElementPtr make_text(std::string text, float font_size_px) {
    auto element = std::make_shared<Element>(ElementKind::Text);
    element->text = std::move(text);
    element->font_size_px = font_size_px;
    return element;
}

ElementPtr make_svg(SvgImage image) {
    auto element = std::make_shared<Element>(ElementKind::Svg);
    element->svg = std::move(image);
    return element;
}

ElementPtr make_icon(IconName icon, float size_px) {
    auto element = std::make_shared<Element>(ElementKind::Icon);
    element->icon = icon;
    element->icon_size_px = size_px;
    return element;
}

// Layout uses the logical size, not the pixel count: a raster of 64 by 64 pixels with a logical
// size of 32 by 32 takes up 32 by 32 units.
ElementPtr make_raster(RasterPtr raster, QSizeF logical_size) {
    auto element = std::make_shared<Element>(ElementKind::Raster);
    element->raster = std::move(raster);
    element->raster_size = logical_size;
    return element;
}

namespace {

using Clock = std::chrono::steady_clock;

// When each (id, value) copy feedback ends. Trees are rebuilt every frame, so the feedback
// cannot live in the element.
std::unordered_map<std::string, Clock::time_point>& copy_feedback() {
    static std::unordered_map<std::string, Clock::time_point> ends;
    return ends;
}

// The NUL between the parts keeps pairs apart that would otherwise join to the same string, such
// as "ab" with "c" and "a" with "bc". Including the value means a button whose value changes does
// not inherit the check mark.
std::string feedback_key(const std::string& id, const std::string& value) {
    std::string key;
    key.reserve(id.size() + 1 + value.size());
    key += id;
    key += '\0';
    key += value;
    return key;
}

// Each call first drops every entry that has ended, which keeps the map from growing and means
// that whatever is still found is active.
bool feedback_active(const std::string& key) {
    auto& ends = copy_feedback();
    const Clock::time_point now = Clock::now();
    std::erase_if(ends, [now](const auto& entry) { return entry.second <= now; });
    return ends.contains(key);
}

} // namespace

// Builds a fresh button whose first icon depends on the feedback map, so a tree rebuilt during the
// feedback still shows the check mark. Matching needs the same id and value in each rebuild.
ElementPtr copy_button_element(std::string value, std::string id) {
    const float side = rem_px(1.5f);
    ElementPtr button = make_box(Direction::Row);
    button->id = std::move(id);
    button->width_mode = WidthMode::Fit;
    button->width = side;
    button->height = side;
    button->justify = Justify::Center;
    button->align = Align::Center;
    button->radius = rem_px(0.375f);
    button->border_width = 1;
    button->border_color = theme().color(ColorName::Border);
    button->background = theme().color(ColorName::Background);
    button->text_color = theme().color(ColorName::SecondaryForeground);
    button->hover = HoverStyle{theme().color(ColorName::ButtonHover), std::nullopt,
                               theme().color(ColorName::Foreground), false};
    button->cursor = Qt::PointingHandCursor;

    // Must come before the click handler moves value away, and reads button->id because id has
    // already been moved from.
    const std::string key = feedback_key(button->id, value);
    ElementPtr glyph =
        make_icon(feedback_active(key) ? IconName::Check : IconName::Copy, rem_px(0.875f));
    button->children.push_back(glyph);
    // The handler owns its text but holds the glyph weakly, so a pending timer does not keep an
    // icon from a discarded tree alive.
    button->on_click = [value = std::move(value), key,
                        weak_glyph = std::weak_ptr<Element>(glyph)](const ClickEvent&) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(
                QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
        // Overwrites an earlier end time, so clicking again extends the feedback.
        copy_feedback()[key] = Clock::now() + std::chrono::milliseconds(kCopyFeedbackMs);
        // Updates the icon in the current tree directly, so the check mark appears even if the
        // next repaint does not rebuild the tree.
        if (const ElementPtr shown = weak_glyph.lock())
            shown->icon = IconName::Check;
        element_events().request_repaint();
        // A little late rather than early, so the feedback has surely ended.
        QTimer::singleShot(kCopyFeedbackMs + 20, &element_events(), [key, weak_glyph] {
            if (feedback_active(key))
                return; // clicked again meanwhile; the later timer restores the icon
            if (const ElementPtr shown = weak_glyph.lock())
                shown->icon = IconName::Copy;
            element_events().request_repaint();
        });
    };
    return button;
}

void ElementEvents::request_repaint() {
    emit repaint_requested();
    scheduler().request_redraw();
}

// Created on first use and shared by all copy buttons, both to announce repaints and as the
// context object of their timers.
ElementEvents& element_events() {
    static ElementEvents instance;
    return instance;
}

} // namespace ui
