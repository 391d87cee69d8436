#pragma once

// One item laid out at the current width and text size: text layouts with their mapping to
// shown byte offsets, decorations (quote bars, list markers, fills), plugin elements and the
// code-block element. Built only for items near the viewport and dropped on relayout.

#include "mdview/model.h"
#include "mdview/plugins.h"
#include "mdview/view_config.h"
#include "view_items.h"
#include "view_metrics.h"

#include <ui/element.h>
#include <ui/theme.h>

#include <QImage>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace mdview {

struct Span {
    int start = 0; // UTF-16 units in the layout text
    int end = 0;
    std::uint32_t link = kNone;
};

struct InlineObject {
    int unit = 0;           // the placeholder's position in the layout text
    ui::ElementPtr element; // a plugin's element, or
    QImage image;           // a local image
    QSizeF size;
    float depth = 0;
};

struct LineBox {
    float top = 0;
    float height = 0;
    float baseline = 0;
};

// One QTextLayout placed in the item, with the map from its UTF-16 units to shown bytes.
struct TextBox {
    std::unique_ptr<QTextLayout> layout;
    QPointF origin;
    std::uint64_t shown_start = 0;
    std::vector<std::uint32_t> unit_byte; // size = text length + 1, relative to shown_start
    std::vector<LineBox> lines;
    std::vector<Span> links;
    std::vector<Span> frames; // alt text of images that are not shown
    // Inline code, drawn on a rounded tint that reaches code_ascent / code_descent around the
    // baseline.
    std::vector<Span> code_spans;
    float code_ascent = 0;
    float code_descent = 0;
    std::vector<InlineObject> objects;
    ui::ColorName color = ui::ColorName::Foreground;
    bool scrolls = false; // moves with the item's horizontal scroll
    float height = 0;

    int unit_of(std::uint64_t shown) const; // nearest unit at or before `shown`
    std::uint64_t shown_of(int unit) const { return shown_start + unit_byte[std::size_t(unit)]; }
    std::uint64_t shown_end() const { return shown_start + unit_byte.back(); }
    int length() const { return int(unit_byte.size()) - 1; }
    int line_at(float y) const; // nearest line to y (relative to origin)
};

// A code block's lines, laid out one at a time when they are painted or hit.
struct CodeBody {
    std::uint64_t shown_start = 0;
    std::vector<std::uint32_t> line_starts; // relative bytes; one extra entry past the end
    QPointF origin;                         // top-left of the first line
    float line_height = 0;
    float natural_width = 0;
    QFont font;
    float tab_width = 0;
    std::string_view text; // the block's shown text
    mutable std::unordered_map<std::uint32_t, std::unique_ptr<TextBox>> cache;

    std::uint32_t line_count() const { return std::uint32_t(line_starts.size() - 1); }
    const TextBox& line(std::uint32_t index) const;
    std::uint32_t line_of(std::uint64_t shown) const;
};

struct QuoteBar {
    float x = 0;
    float top = 0;
};

struct Marker {
    enum Kind : std::uint8_t { Disc, Circle, Square, Number, TaskOpen, TaskDone } kind = Disc;
    float right = 0; // right edge of the marker area
    QString text;
};

struct Fill {
    QRectF rect;
    ui::ColorName color = ui::ColorName::Muted;
    float opacity = 1;
    float radius = 0;
    bool border = false; // stroke instead of fill
};

struct HorizontalScroll {
    std::uint32_t key = 0; // block index: the scroll offset is kept per block
    QRectF viewport;       // relative to the item
    float content_width = 0;
    bool shows_bar = true; // a table shows its bar under its last row only
};

struct LaidBlock {
    ItemKind kind = ItemKind::Text;
    float height = 0; // the gap included
    float gap = 0;
    float content_x = 0;
    float content_width = 0;
    float first_baseline = 0;
    ShownRange shown; // what the item shows (a table row: its cells)
    std::vector<QuoteBar> bars;
    std::vector<Marker> markers;
    std::vector<Fill> fills;
    std::vector<TextBox> boxes;
    std::unique_ptr<CodeBody> code;
    std::optional<HorizontalScroll> hscroll;
    // A plugin's block element in place of the item.
    std::optional<CustomNode> custom;
    ui::ElementPtr element;
    QPointF element_pos;
    std::uint64_t element_epoch = 0;
    // The code-block element at the top-right corner.
    ui::ElementPtr corner;
    QPointF corner_pos;
    QString lang;
    QPointF lang_pos;
    // Epoch of the inline elements in the boxes.
    std::uint64_t inline_epoch = 0;
    bool has_inline_elements = false;
};

struct TableGeometry {
    std::vector<float> columns; // content widths
    float width = 0;            // the whole table, borders included
};

struct LayoutRequest {
    const Document* document = nullptr;
    const std::vector<Item>* items = nullptr;
    std::size_t index = 0;
    const ViewMetrics* metrics = nullptr;
    float width = 0; // the column
    const PluginRegistry* registry = nullptr;
    const std::function<ui::ElementPtr(const CodeBlockInfo&)>* code_block_element = nullptr;
    const TableGeometry* table = nullptr;
    std::uint64_t epoch = 0;
};

std::unique_ptr<LaidBlock> layout_item(const LayoutRequest& request);

// Renders the block's plugin element again (the registry or the theme changed); true when its
// height changed.
bool refresh_element(LaidBlock& block, const LayoutRequest& request);

TableGeometry measure_table(const Document& document, const Block& table,
                            const ViewMetrics& metrics, float width);

// The nearest shown offset to `point` (item coordinates); `scroll_x` is the item's
// horizontal scroll.
std::uint64_t shown_at(const LaidBlock& block, QPointF point, float scroll_x);
// The link under `point`, or kNone.
std::uint32_t link_at(const LaidBlock& block, QPointF point, float scroll_x);
// Where the caret before `shown` lies (item coordinates), when the item shows that offset.
std::optional<QRectF> caret_rect(const LaidBlock& block, std::uint64_t shown, float scroll_x);
// The word (or run of white space or punctuation) around `shown`.
ShownRange word_at(const LaidBlock& block, std::uint64_t shown);

struct ElementAt {
    const ui::Element* element = nullptr; // the interactive element hit, if any
    const ui::Element* root = nullptr;    // the element tree it belongs to
    QPointF root_origin;                  // that tree's origin in item coordinates
};
ElementAt element_at(const LaidBlock& block, QPointF point, float scroll_x);

struct PaintState {
    std::optional<ShownRange> selection;
    const std::vector<std::pair<ShownRange, QColor>>* highlights = nullptr; // visible ones
    std::uint32_t hovered_link = kNone;
    std::uint32_t focused_link = kNone; // the link reached with the keyboard
    std::optional<QPointF> pointer;     // item coordinates
    float scroll_x = 0;
    float width = 0;
    const ViewMetrics* metrics = nullptr;
};

// Paints the item with its top-left corner at the painter's origin.
void paint_block(QPainter& painter, const LaidBlock& block, const PaintState& state);

} // namespace mdview
