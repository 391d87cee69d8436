#pragma once

// Elements: a small retained tree of drawables that a host widget lays out and paints inside
// its own painting (the Markdown view shows diagrams, formulas, error boxes and copy buttons
// this way). No element is a QWidget; an element costs well under a kilobyte.
//
// Kinds:
//   Box    a row or column of children with padding, gap, alignment, border, corner radius
//          and background, plus overlay children positioned against its edges (a corner badge);
//   Text   UTF-8 text in a size, weight and colour, wrapping or cut with "…";
//   Svg    an SvgImage, `currentColor` painted in the current text colour;
//   Icon   an icon of the set, in the current text colour unless given one;
//   Raster a Raster shown at a given logical size.
// Any element may carry an id, a cursor, a tooltip, a click callback, a hover style, a group
// name (its hover makes the group hovered) and a group whose hover it needs to be shown.
//
// Use: measure(available_width) lays the tree out and returns its size; paint() and hit() use
// the layout of the last measure(). Sizes are logical px. Margins belong to the parent's
// layout: measure() returns the border box, and a parent adds its children's margins.
// Colours are read when the tree is built, so a tree built after a theme change shows it.
// Hosts pass the pointer in the PaintContext and route clicks, cursors and tooltips through
// pointer_target(); ElementHost below does this for a tree of its own. UI thread only.

#include "ui/icons.h"
#include "ui/svg_image.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QPainter;
class QTextLayout;

namespace ui {

class Element;
using ElementPtr = std::shared_ptr<Element>;

struct Edges {
    float top = 0;
    float right = 0;
    float bottom = 0;
    float left = 0;

    static constexpr Edges all(float v) { return {v, v, v, v}; }
    static constexpr Edges symmetric(float vertical, float horizontal) {
        return {vertical, horizontal, vertical, horizontal};
    }
    constexpr float horizontal() const { return left + right; }
    constexpr float vertical() const { return top + bottom; }
    friend constexpr bool operator==(const Edges&, const Edges&) = default;
};

enum class ElementKind : std::uint8_t { Box, Text, Svg, Icon, Raster };
enum class Direction : std::uint8_t { Column, Row };
// Along the main axis.
enum class Justify : std::uint8_t { Start, Center, End, SpaceBetween };
// Across the main axis.
enum class Align : std::uint8_t { Start, Center, End, Stretch };
// How wide a box is when its parent does not stretch it: the whole available width (a block)
// or its content's width.
enum class WidthMode : std::uint8_t { Fill, Fit };
enum class Wrap : std::uint8_t { Yes, No };
enum class TextAlign : std::uint8_t { Left, Center, Right };

struct ClickEvent {
    QPointF position; // in the clicked element's coordinates
    Qt::MouseButton button = Qt::LeftButton;
    int click_count = 1;
};

struct HoverStyle {
    std::optional<QColor> background;
    std::optional<QColor> border_color;
    std::optional<QColor> text_color;
    bool underline = false;
};

// Where an overlay child sits in its box: distances from the box's edges (its border box).
// Neither left nor right: at the left; both: stretched between them. Likewise vertically.
struct Inset {
    std::optional<float> top;
    std::optional<float> right;
    std::optional<float> bottom;
    std::optional<float> left;
};

struct Overlay {
    Inset inset;
    ElementPtr element;
};

struct PaintContext {
    // The screen's ratio; 0 takes the painter's device's.
    qreal device_pixel_ratio = 0;
    // The inherited text colour; invalid means the theme's foreground.
    QColor text_color;
    // The pointer, in the coordinates that `origin` is given in; hover styles and group hover
    // follow it.
    std::optional<QPointF> pointer;
    // Groups counted as hovered whatever the pointer does.
    std::vector<std::string> hovered_groups;
};

class Element {
public:
    explicit Element(ElementKind kind);
    ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    ElementKind kind() const { return kind_; }

    // Common to all kinds.
    std::string id;
    std::optional<Qt::CursorShape> cursor;
    std::string tooltip;
    std::function<void(const ClickEvent&)> on_click;
    std::optional<HoverStyle> hover;
    std::string group;             // hovering this element makes the group hovered
    std::string shown_while_group; // when set: drawn only while that group is hovered
    Edges margin;
    std::optional<float> width;      // fixed border-box width
    std::optional<float> height;     // fixed border-box height
    std::optional<float> max_width;  // px
    float max_width_fraction = 1.0f; // of the available width
    float grow = 0;                  // share of a row's free width

    // Box.
    Direction direction = Direction::Column;
    WidthMode width_mode = WidthMode::Fill;
    Edges padding;
    float gap = 0;
    Justify justify = Justify::Start;
    Align align = Align::Stretch;
    float border_width = 0;
    QColor border_color;
    float radius = 0;
    std::optional<QColor> background;
    std::optional<QColor> text_color; // inherited by the content
    bool clip = false;
    std::vector<ElementPtr> children;
    std::vector<Overlay> overlays; // drawn after, and hit before, the children

    // Text (text_color above is its colour).
    std::string text;
    float font_size_px = 16;
    int font_weight = 400; // CSS weights, 100..900
    bool monospace = false;
    Wrap wrap = Wrap::Yes;
    TextAlign text_align = TextAlign::Left;
    bool underline = false;

    // Svg, Icon, Raster.
    SvgImage svg;
    IconName icon = IconName::X;
    float icon_size_px = 16;
    RasterPtr raster;
    QSizeF raster_size; // logical size a raster is shown at

    // Layout. The size is the border box. Every call lays the tree out afresh (fields may have
    // changed since), so hosts measure once per width change and keep the result.
    QSizeF measure(float available_width);
    QSizeF size() const { return size_; }

    // Paints the element with its top-left corner at `origin`.
    void paint(QPainter& painter, QPointF origin, const PaintContext& context) const;

    // The deepest element at `point` (relative to this element's top-left corner) that has a
    // click callback, a cursor or a tooltip; null when none. Overlays are tested before the
    // children. Elements hidden by group hover are still found.
    const Element* hit(QPointF point) const;

    // What the pointer at `point` (relative to the top-left corner) meets, resolved along the
    // path of elements under it, each from the deepest element that sets it: the one a click
    // goes to, the cursor and the tooltip. Hosts use this for clicks, cursors and tooltips, so a
    // badge with only a tooltip does not swallow its figure's click.
    struct PointerTarget {
        const Element* clickable = nullptr;
        QRectF clickable_rect; // relative to this element's top-left corner
        std::optional<Qt::CursorShape> cursor;
        std::string tooltip;
    };
    PointerTarget pointer_target(QPointF point) const;

    // The groups of the elements under `point` (relative to the top-left corner), outermost
    // first.
    std::vector<std::string> groups_at(QPointF point) const;

    // The first element in tree order with this id, and its rectangle relative to this
    // element's top-left corner.
    struct Found {
        const Element* element = nullptr;
        QRectF rect;
    };
    Found find(std::string_view id) const;

    // The laid-out tree as text, one element per line, for tests:
    // "Box row at (0,0) size 120x24".
    std::string dump() const;

private:
    struct TextCache;

    QSizeF layout(float available_width, bool stretch_width);
    QSizeF layout_box(float available_width, bool stretch_width);
    QSizeF layout_text(float available_width);
    QSizeF layout_image(float available_width);
    // What a box hands down to its content while painting.
    struct Inherited {
        QColor color;
        bool underline = false;
    };
    void paint_at(QPainter& painter, QPointF origin, const PaintContext& context,
                  std::vector<std::string>& hovered_groups, const Inherited& inherited) const;
    void paint_box(QPainter& painter, const QRectF& rect, const PaintContext& context,
                   std::vector<std::string>& hovered_groups, const Inherited& for_content,
                   bool hovered) const;
    void paint_text(QPainter& painter, const QRectF& rect, const QColor& color,
                    bool underlined) const;
    const Element* hit_at(QPointF point) const;
    void target_into(QPointF point, QPointF origin, PointerTarget& target) const;
    void groups_into(QPointF point, std::vector<std::string>& groups) const;
    bool find_into(std::string_view id, QPointF origin, Found& found) const;
    void dump_into(std::string& out, QPointF origin, int depth) const;

    ElementKind kind_;
    QSizeF size_;
    float layout_width_ = -1;
    std::vector<QPointF> child_positions_;   // children's border-box top-left corners
    std::vector<QPointF> overlay_positions_; // same for overlays
    std::unique_ptr<TextCache> text_cache_;
};

ElementPtr make_box(Direction direction = Direction::Column);
ElementPtr make_text(std::string text, float font_size_px);
ElementPtr make_svg(SvgImage image);
ElementPtr make_icon(IconName icon, float size_px);
ElementPtr make_raster(RasterPtr raster, QSizeF logical_size);

// A square copy button: a copy icon that, when clicked, puts exactly `value` on the system
// clipboard and shows a check icon for kCopyFeedbackMs. The feedback is kept per id and value,
// so it survives trees rebuilt every frame.
inline constexpr int kCopyFeedbackMs = 1500;
ElementPtr copy_button_element(std::string value, std::string id);

// Hosts connect to this to repaint when an element's look changes on its own (the copy
// feedback ending); it also asks the scheduler for a redraw.
class ElementEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void request_repaint();
signals:
    void repaint_requested();
};
ElementEvents& element_events();

// A widget that shows one element tree, for places outside the Markdown view: it lays the
// tree out at its width (its height follows), tracks the pointer for hover styles and group
// hover, shows the cursor and tooltip of what lies under the pointer, and sends a left click
// to the clickable element when press and release land on the same one.
class ElementHost : public QWidget {
    Q_OBJECT
public:
    explicit ElementHost(QWidget* parent = nullptr);

    void set_element(ElementPtr element);
    const ElementPtr& element() const { return element_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void lay_out();
    void pointer_moved(std::optional<QPointF> pointer);

    ElementPtr element_;
    std::optional<QPointF> pointer_;
    const Element* pressed_ = nullptr;
    int laid_out_width_ = -1;
};

} // namespace ui
