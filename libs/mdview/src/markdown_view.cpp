/*
 * Shows a parsed document as a scrolling column of items that are laid out only when needed.
 * set_document parses the text and builds the items; painting then runs ensure_layout, which
 * refreshes the estimates if needed, carries out a waiting scroll and lays out items from the
 * anchor to the bottom of the viewport. The scroll position is an anchor item plus an offset into
 * it, so correcting a height above the anchor moves nothing on screen. Mouse handling goes through
 * hit, which finds only items already laid out. Raising the epoch marks plugin elements as stale.
 */
#include "mdview/markdown_view.h"

#include "block_layout.h"
#include "height_index.h"
#include "view_items.h"
#include "view_metrics.h"

#include <ui/element.h>
#include <ui/theme.h>
#include <ui/units.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace mdview {

// A snapshot without a document reads as empty text and maps no range.
std::string_view Snapshot::source() const {
    return document_ ? document_->source() : std::string_view();
}
std::string_view Snapshot::shown_text() const {
    return document_ ? std::string_view(document_->shown_text()) : std::string_view();
}
std::optional<ShownRange> Snapshot::map_source_range(std::uint64_t start, std::uint64_t end) const {
    if (!document_)
        return std::nullopt;
    return document_->map_source_to_shown(start, end);
}

namespace {

// Incremented before use, so the first view gets id 1; atomic, so views created on different
// threads still get different ids.
std::atomic<std::uint32_t> g_view_serial{0};

// Cached laid-out items beyond this many are dropped once they are far from the viewport.
constexpr std::size_t kLaidItemBudget = 600;
// Items kept on each side of the visible range when the cache is trimmed: with 500 to 520 visible,
// 380 to 640 stay.
constexpr std::size_t kLaidItemMargin = 120;

PointerButton pointer_button(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return PointerButton::Left;
    case Qt::RightButton:
        return PointerButton::Right;
    case Qt::MiddleButton:
        return PointerButton::Middle;
    case Qt::NoButton:
        return PointerButton::None;
    default:
        return PointerButton::Other;
    }
}

// Identifies which plugins a registry offers, so that a registry rebuilt with the same plugins
// (every frame) refreshes elements without matching every node again.
std::string registry_shape(const PluginRegistry* registry) {
    // No registry gives an empty shape, equal to a new view's initial one. Matchers enter as
    // counts and renderers by name: two block matchers and one inline renderer "x" give "2/0|i:x".
    if (!registry)
        return {};
    std::string shape = std::to_string(registry->block_matchers.size()) + "/" +
                        std::to_string(registry->inline_matchers.size());
    for (const auto& [name, renderer] : registry->block_renderers)
        shape += "|b:" + name;
    for (const auto& [name, renderer] : registry->inline_renderers)
        shape += "|i:" + name;
    return shape;
}

// A slim bar in the theme's colours: a rounded thumb on a clear track.
void style_scroll_bar(QScrollBar& bar) {
    // The colours are written into the style sheet as numbers, so the bar does not follow the
    // theme by itself; the theme handler has to call this again.
    const QColor thumb = ui::with_opacity(ui::theme().color(ui::ColorName::MutedForeground), 0.45f);
    const QColor hover = ui::with_opacity(ui::theme().color(ui::ColorName::MutedForeground), 0.7f);
    auto rgba = [](const QColor& c) {
        return QStringLiteral("rgba(%1,%2,%3,%4)")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(c.alpha());
    };
    bar.setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 12px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; min-height: 32px;"
                       " border-radius: 3px; margin: 2px 3px; }"
                       "QScrollBar::handle:vertical:hover { background: %2; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
            .arg(rgba(thumb), rgba(hover)));
}

} // namespace

// State and logic behind the widget. After relayout, one index addresses the same item in items,
// heights, measured and laid, while tables and hscroll are keyed by block index. set_document
// replaces items without touching heights, so code that needs both in step must run after
// ensure_layout.
struct MarkdownView::Impl {
    MarkdownView* view;
    std::shared_ptr<const Document> document;
    SnapshotId id;
    std::vector<Item> items;
    HeightIndex heights;
    std::vector<std::uint8_t> measured;
    std::unique_ptr<ViewMetrics> metrics;
    float column_width = -1;
    bool relayout_needed = true;
    bool reset_scroll = true;
    // Held through pointers, so a LaidBlock keeps its address while other items are added.
    // References die on eviction, on relayout, on a theme change, or when laid_item rebuilds that
    // item.
    std::unordered_map<std::size_t, std::unique_ptr<LaidBlock>> laid;
    std::unordered_map<std::uint32_t, TableGeometry> tables;
    std::unordered_map<std::uint32_t, float> hscroll;
    // The item at the viewport's top; anchor_offset px of it lie above the edge. The offset goes
    // negative at item 0 to show the top padding, and -pad_top() is the very top of the content.
    std::size_t anchor = 0;
    double anchor_offset = 0;
    std::size_t first_visible = 0;
    std::size_t last_visible = 0;

    ViewConfig config;
    std::string shape;
    // Raised when the registry or theme changes. Laid blocks remember the epoch of their elements,
    // and laid_item compares the two to find stale ones.
    std::uint64_t epoch = 1;

    std::vector<Highlight> highlights;
    // Entry i is the largest range end among highlights 0 to i. Unlike the ends themselves it
    // never decreases, so visible_highlights can search it by bisection.
    std::vector<std::uint64_t> highlight_max_end;

    struct PendingScroll {
        ShownRange range;
        ScrollAnchor anchor;
        bool notifies = true; // the program's requests notify; the view's own do not
    };
    // A scroll request waits here until ensure_layout, because its target can be placed only at
    // the current width. A newer request replaces an older one.
    std::optional<PendingScroll> pending_scroll;
    // Delays changed() until the scroll has been painted, so listeners then read the new position
    // and bounds.
    bool notify_after_paint = false;
    bool notify_queued = false;
    bool has_laid_out = false;
    QRect bounds;

    // Selection and pointer.
    std::optional<std::uint64_t> selection_anchor;
    // Has meaning only while selection_anchor is set, and may lie before it when the user drags
    // backwards; selection() puts the two in order.
    std::uint64_t selection_cursor = 0;
    bool dragging = false;
    bool drag_moved = false;
    QElapsedTimer last_double_click;
    QPoint press_pos;
    std::uint32_t hovered_link = kNone;
    std::size_t hovered_item = SIZE_MAX;
    std::uint32_t press_link = kNone;
    std::size_t press_link_item = SIZE_MAX;
    Qt::MouseButton press_button = Qt::NoButton;
    // Only compared by address with the element under the release and never dereferenced, since
    // the element tree may be rebuilt while the button is down.
    const ui::Element* press_element = nullptr;
    std::optional<QPoint> pointer;
    // The link reached with Tab / Shift+Tab, activated with Enter.
    struct FocusedLink {
        std::uint32_t link;
        ShownRange range;
    };
    std::optional<FocusedLink> focused_link;
    // Dragging the sideways bar of a code block or table.
    struct SidewaysDrag {
        std::uint32_t key;
        double start_x;
        float start_scroll;
        float px_per_px; // content px per px of pointer travel
        float max_scroll;
    };
    std::optional<SidewaysDrag> sideways;

    QScrollBar* bar = nullptr;
    // Set while update_bar writes to the bar, so that the bar's valueChanged does not scroll the
    // view in turn.
    bool updating_bar = false;
    QTimer smooth;
    // Wheel travel in px not yet carried out. Code that sets the position directly zeroes it, or
    // the leftover would pull the view away from its new place.
    double smooth_remaining = 0;
    QTimer autoscroll;

    explicit Impl(MarkdownView* v)
        : view(v) {
        id.view = ++g_view_serial;
        config.padding_rem = Padding{};
    }

    // Creates the metrics on first use. relayout replaces the object, so a reference from here
    // must not be kept across it.
    const ViewMetrics& m() {
        if (!metrics)
            metrics = std::make_unique<ViewMetrics>(text_px());
        return *metrics;
    }
    float text_px() const {
        // A text size of zero or less falls back to 1 rem.
        return ui::rem_px(config.text_size_rem > 0 ? config.text_size_rem : 1.0f);
    }
    float pad_top() const { return ui::rem_px(config.padding_rem.top); }
    float pad_bottom() const { return ui::rem_px(config.padding_rem.bottom); }
    float pad_left() const { return ui::rem_px(config.padding_rem.left); }
    float pad_right() const { return ui::rem_px(config.padding_rem.right); }
    int bar_width() const { return bar && bar->isVisible() ? bar->width() : 0; }
    float wanted_column_width() const {
        // Reserves the bar's width even while the bar is hidden. Otherwise showing it would narrow
        // the column, change the heights and could hide it again. A view 800 px wide with 24 px
        // padding on each side and a 12 px bar gives 740; very narrow views stop at 32.
        return std::max(32.0f,
                        float(view->width()) - pad_left() - pad_right() - float(bar_extent()));
    }
    int bar_extent() const { return bar ? bar->sizeHint().width() : 0; }
    double viewport_height() const { return std::max(1, view->height()); }

    // Replaces the document and drops what refers to the old one by item index, block index, link
    // index or shown offset. Heights are not rebuilt here: relayout_needed leaves that to the next
    // ensure_layout, and reset_scroll makes it start at the top.
    void set_document(std::string_view new_text) {
        document = std::make_shared<const Document>(build_document(new_text));
        ++id.generation;
        // Hashes the shown text, not the source, so an edit that leaves the shown text alone
        // changes generation but not content.
        id.content = std::hash<std::string_view>{}(document->shown_text());
        items = build_items(*document);
        laid.clear();
        tables.clear();
        hscroll.clear();
        highlights.clear();
        highlight_max_end.clear();
        pending_scroll.reset();
        selection_anchor.reset();
        focused_link.reset();
        hovered_link = kNone;
        press_link = kNone;
        press_element = nullptr;
        relayout_needed = true;
        reset_scroll = true;
        anchor = 0;
        anchor_offset = 0;
    }

    // Merges calls: however often it runs before the event loop turns, changed() is emitted once.
    void notify() {
        if (notify_queued)
            return;
        notify_queued = true;
        // With the view as context object, Qt discards the queued call if the view is destroyed
        // first, so the captured this is not used afterwards.
        QMetaObject::invokeMethod(
            view,
            [this] {
                // Cleared before emitting, so a slot that changes the view again can queue another
                // signal.
                notify_queued = false;
                emit view->changed();
            },
            Qt::QueuedConnection);
    }

    // --- layout ----------------------------------------------------------------------------

    LayoutRequest request(std::size_t index) {
        // The request borrows pointers into this object, so it must be used up before the
        // document, items, metrics or config are replaced.
        LayoutRequest r;
        r.document = document.get();
        r.items = &items;
        r.index = index;
        r.metrics = &m();
        r.width = column_width;
        r.registry = config.registry.get();
        r.code_block_element = &config.code_block_element;
        r.epoch = epoch;
        const Item& item = items[index];
        if (item.kind == ItemKind::TableRow) {
            // A table is measured once and its geometry shared by all its rows; measuring row by
            // row would repeat the work for the whole table.
            auto it = tables.find(item.block);
            if (it == tables.end()) {
                // Deep indents can use up the column, so at least four text sizes are left for the
                // table: 64 px at 16 px text.
                const float content =
                    std::max(m().text_px * 4, column_width - m().indent(item, column_width));
                it = tables
                         .emplace(
                             item.block,
                             measure_table(*document, document->blocks()[item.block], m(), content))
                         .first;
            }
            // unordered_map keeps the addresses of its elements when it grows, so this pointer
            // holds until tables is cleared.
            r.table = &it->second;
        }
        return r;
    }

    // Returns the item's layout, building it if it is absent. A block with stale inline elements
    // is laid out anew, because their sizes affect the lines around them; a stale block element is
    // rendered again in place. Either way the height index follows, so callers should read heights
    // after this call. The index must be below items.size().
    LaidBlock& laid_item(std::size_t index) {
        auto it = laid.find(index);
        if (it != laid.end()) {
            LaidBlock& block = *it->second;
            if (block.has_inline_elements && block.inline_epoch != epoch) {
                // The reference block is dead from here on; control falls through to a fresh
                // layout.
                laid.erase(it);
            } else {
                if (block.custom && block.element_epoch != epoch) {
                    if (refresh_element(block, request(index)))
                        heights.set_height(index, block.height);
                }
                return block;
            }
        }
        auto block = layout_item(request(index));
        // Replaces the estimate with the real height. That changes the total and the tops of later
        // items, but not the anchor, so the picture stays put.
        heights.set_height(index, block->height);
        measured[index] = 1;
        return *laid.emplace(index, std::move(block)).first->second;
    }

    // Starts again at the current width and text size with estimated heights for all items. The
    // order matters: the old anchor height is read before heights is overwritten, and heights and
    // measured must have their new size before laid_item writes into them.
    void relayout() {
        const double old_anchor_height = anchor < heights.size() ? heights.height(anchor) : 0;
        metrics = std::make_unique<ViewMetrics>(text_px());
        column_width = wanted_column_width();
        laid.clear();
        tables.clear();
        const ViewMetrics& vm = m();
        std::vector<float> estimates(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            estimates[i] =
                vm.estimate(items[i], *document, item_range(*document, items, i), column_width);
        }
        heights.assign(std::move(estimates));
        measured.assign(items.size(), 0);
        relayout_needed = false;
        if (reset_scroll || items.empty()) {
            reset_scroll = false;
            anchor = 0;
            anchor_offset = -pad_top();
            return;
        }
        anchor = std::min(anchor, items.size() - 1);
        if (anchor_offset > 0 && old_anchor_height > 0) {
            // Keep the same share of the anchor item above the viewport's top.
            const double share = anchor_offset / old_anchor_height;
            // With 30 px of a 100 px item above the edge the share is 0.3, so if the item is now
            // 150 px high the offset becomes 45.
            anchor_offset = share * laid_item(anchor).height;
        }
    }

    // Distance from the top of the content to the top of the viewport. With 24 px padding, an
    // anchor whose top is at 500 and an offset of 10, this is 534. The value shifts when items
    // above the anchor are measured, although nothing moves on screen.
    double scroll_y() const {
        if (items.empty())
            return 0;
        return pad_top() + heights.top(anchor) + anchor_offset;
    }
    double content_height() const { return pad_top() + heights.total() + pad_bottom(); }
    double max_scroll() const { return std::max(0.0, content_height() - viewport_height()); }

    // The inverse of scroll_y, after clamping y to the scroll range. It works from the heights in
    // effect, so a jump to a region not yet measured lands on an estimated place.
    void set_scroll_y(double y) {
        y = std::clamp(y, 0.0, max_scroll());
        if (items.empty()) {
            anchor = 0;
            anchor_offset = -pad_top();
            return;
        }
        const double in_items = y - pad_top();
        // Inside the top padding no item lies at the edge, so item 0 is anchored with a negative
        // offset.
        if (in_items < 0) {
            anchor = 0;
            anchor_offset = in_items;
            return;
        }
        anchor = heights.item_at(in_items);
        anchor_offset = in_items - heights.top(anchor);
    }

    // Moves the anchor until the offset falls within its item again. With heights 40 and 60, item
    // 0 at offset 50 becomes item 1 at offset 10. The last item may keep an offset beyond its
    // height, which scroll_by then limits.
    void normalise() {
        if (items.empty())
            return;
        while (anchor + 1 < items.size() && anchor_offset >= heights.height(anchor)) {
            anchor_offset -= heights.height(anchor);
            ++anchor;
        }
        while (anchor > 0 && anchor_offset < 0) {
            --anchor;
            // Going up, the item comes into view, so it is laid out first; using its estimate
            // would make it jump once the real height is known.
            anchor_offset += laid_item(anchor).height;
        }
        if (anchor == 0)
            anchor_offset = std::max(anchor_offset, double(-pad_top()));
    }

    void scroll_by(double dy) {
        if (items.empty())
            return;
        anchor_offset += dy;
        normalise();
        // Checked after normalise, because laying out items on the way can change the total height
        // and with it the limit.
        if (scroll_y() > max_scroll())
            set_scroll_y(max_scroll());
    }

    // Anchors so that item `index` starts `offset_in_view` px below the viewport's top,
    // measuring the items above it that come into view so that nothing shifts afterwards.
    void anchor_item_at(std::size_t index, double y_in_item, double offset_in_view) {
        anchor = index;
        // For y_in_item 20 to appear 100 px down, the offset starts at -80. If the items above are
        // 50 and 60 px high, it becomes -30 and then 30, and the second one up is the anchor.
        anchor_offset = y_in_item - offset_in_view;
        while (anchor > 0 && anchor_offset < 0) {
            --anchor;
            anchor_offset += laid_item(anchor).height;
        }
        if (anchor == 0)
            anchor_offset = std::max(anchor_offset, double(-pad_top()));
    }

    // Finds the item that shows an offset; items.size() means no block was found, so callers must
    // check before indexing. Both the search by block and the lower_bound rely on items being in
    // block order.
    std::size_t item_of_shown(std::uint64_t shown) const {
        const std::uint32_t block = document->block_at_shown(shown);
        if (block == kNone)
            return items.size();
        std::size_t index = first_item_of_block(items, block);
        if (index >= items.size()) {
            // A block without an item of its own (a container): the next item after it.
            auto it =
                std::lower_bound(items.begin(), items.end(), block,
                                 [](const Item& item, std::uint32_t b) { return item.block < b; });
            return it == items.end() ? items.size() - 1 : std::size_t(it - items.begin());
        }
        const Item& item = items[index];
        if (item.kind == ItemKind::TableRow && document->blocks()[block].extra != kNone) {
            const Block& table_block = document->blocks()[block];
            const Table& table = document->tables()[table_block.extra];
            const auto cells = document->table_cells(table_block);
            // Bisects for the last row whose first cell starts at or before shown. Row lo
            // qualifies or is 0, and row hi is past the target. Cells are stored row by row: with
            // 3 columns, row 2 starts at cell 6.
            std::uint32_t lo = 0, hi = table.rows;
            while (hi - lo > 1) {
                const std::uint32_t mid = (lo + hi) / 2;
                const std::size_t cell = std::size_t(mid) * table.columns;
                if (cell < cells.size() && cells[cell].shown.start <= shown)
                    lo = mid;
                else
                    hi = mid;
            }
            // Counts on a table's rows being consecutive items starting at the block's first one.
            index += lo;
        }
        return std::min(index, items.size() - 1);
    }

    // Turns the waiting request into an anchor. It must run after relayout, with pending_scroll
    // set. The request is copied and cleared first, so it is carried out once even when the target
    // cannot be found.
    void carry_out_scroll() {
        const PendingScroll request = *pending_scroll;
        pending_scroll.reset();
        if (request.notifies)
            notify_after_paint = true;
        // The range 0..0 means the very top, padding included, rather than the first line placed
        // at the usual distance.
        if (items.empty() || (request.range.start == 0 && request.range.end == 0)) {
            set_scroll_y(0);
            return;
        }
        const std::size_t index = item_of_shown(request.range.start);
        if (index >= items.size())
            return;
        LaidBlock& block = laid_item(index);
        float scroll_x = 0;
        if (block.hscroll)
            scroll_x = hscroll[block.hscroll->key];
        std::optional<QRectF> caret = caret_rect(block, request.range.start, scroll_x);
        // When the item has no caret for the offset, its content just below the gap is used.
        double y = caret ? caret->top() : block.gap;
        if (caret && block.hscroll) {
            const QRectF& v = block.hscroll->viewport;
            if (caret->left() < v.left() + 8 || caret->left() > v.right() - 24) {
                // Brings a caret outside the sideways viewport to a third of its width. At content
                // x 500 in a 300 px viewport starting at 0, the scroll becomes 400, or less if the
                // content ends sooner. The margins of 8 and 24 px keep it off the edges.
                const float wanted = float(caret->left() + scroll_x - v.left() - v.width() / 3);
                hscroll[block.hscroll->key] = std::clamp(
                    wanted, 0.0f, std::max(0.0f, block.hscroll->content_width - float(v.width())));
            }
        }
        // Top leaves half a text size above the target; otherwise it lands a third of the way
        // down.
        const double offset =
            request.anchor == ScrollAnchor::Top ? m().text_px * 0.5 : viewport_height() / 3.0;
        anchor_item_at(index, y, offset);
    }

    // Brings layout and scroll state up to date before painting or keyboard travel. Relayout comes
    // first because a waiting scroll needs current items and widths; the visible range is then
    // found from the resulting anchor, and eviction needs that range.
    void ensure_layout() {
        if (!document)
            return;
        if (relayout_needed || std::abs(wanted_column_width() - column_width) > 0.01f)
            relayout();
        if (pending_scroll)
            carry_out_scroll();
        if (items.empty()) {
            first_visible = last_visible = 0;
            update_bar();
            return;
        }
        // Pinning to the end lays out more items, whose real heights may move the end again, so
        // this repeats, but at most three times to bound the work of one paint.
        for (int pass = 0; pass < 3; ++pass) {
            // Measure from the anchor down to the bottom of the viewport.
            laid_item(anchor);
            double y = -anchor_offset;
            std::size_t i = anchor;
            while (i < items.size() && y < viewport_height()) {
                y += laid_item(i).height;
                ++i;
            }
            first_visible = anchor;
            last_visible = i == 0 ? 0 : i - 1;
            // Stops when the view does not reach beyond the end, with half a pixel for rounding,
            // or when it is already at the top and cannot move up to fill the space.
            if (scroll_y() <= max_scroll() + 0.5 || (anchor == 0 && anchor_offset <= 0))
                break;
            // Measured heights came out shorter than estimated: pin the end to the bottom.
            scroll_to_end();
        }
        evict();
        update_bar();
    }

    void scroll_to_end() {
        if (items.empty())
            return;
        const std::size_t last = items.size() - 1;
        const double h = laid_item(last).height;
        // Places the bottom padding's lower edge on the viewport's. A last item of 50 px, 24 px
        // padding and a 600 px viewport give an offset of -526, which anchor_item_at fills with
        // items above. A short document stops at the top instead.
        anchor_item_at(last, h + pad_bottom(), viewport_height());
        if (scroll_y() < 0)
            set_scroll_y(0);
    }

    // Trims the cache by distance from the visible range. Evicted items keep their measured
    // heights in the index, so positions do not change when they are dropped. If everything cached
    // is near the viewport, the budget may be exceeded.
    void evict() {
        if (laid.size() <= kLaidItemBudget)
            return;
        // The indices are unsigned, so subtracting the margin near the start of the document would
        // wrap around to a huge value.
        const std::size_t lo =
            first_visible > kLaidItemMargin ? first_visible - kLaidItemMargin : 0;
        const std::size_t hi = last_visible + kLaidItemMargin;
        for (auto it = laid.begin(); it != laid.end();) {
            if (it->first < lo || it->first > hi)
                it = laid.erase(it);
            else
                ++it;
        }
    }

    void update_bar() {
        if (!bar)
            return;
        updating_bar = true;
        const double maximum = max_scroll();
        // The bar works in int while positions are double, so very long documents are capped
        // before the conversion.
        const int max_int = int(std::min(maximum, double(INT_MAX / 2)));
        bar->setRange(0, max_int);
        bar->setPageStep(int(viewport_height()));
        bar->setSingleStep(int(m().body_line()));
        bar->setValue(int(std::lround(std::min(scroll_y(), double(max_int)))));
        bar->setVisible(max_int > 0);
        updating_bar = false;
    }

    // --- geometry of items on screen --------------------------------------------------------

    // The item under widget y, and y's offset within it. Uses the heights in effect.
    std::optional<std::pair<std::size_t, double>> item_at_widget_y(double y) const {
        if (items.empty())
            return std::nullopt;
        // Walks from the anchor, whose top on screen is known exactly, instead of searching from
        // the document's start. Points above the viewport, as in a drag that leaves the widget,
        // are reached by walking up.
        double top = -anchor_offset;
        std::size_t i = anchor;
        if (y < top) {
            while (i > 0 && y < top) {
                --i;
                top -= heights.height(i);
            }
            return std::pair{i, std::max(0.0, y - top)};
        }
        while (i + 1 < items.size() && y >= top + heights.height(i)) {
            top += heights.height(i);
            ++i;
        }
        // Below the last item the offset stops at that item's height, so a point under the text
        // still gives the nearest item.
        return std::pair{i, std::min(y - top, double(heights.height(i)))};
    }

    double item_widget_top(std::size_t index) const {
        // For the anchor item this comes to -anchor_offset.
        return pad_top() + heights.top(index) - scroll_y();
    }

    const LaidBlock* laid_if_present(std::size_t index) const {
        auto it = laid.find(index);
        return it == laid.end() ? nullptr : it->second.get();
    }

    float scroll_x_of(const LaidBlock& block) const {
        if (!block.hscroll)
            return 0;
        auto it = hscroll.find(block.hscroll->key);
        // Uses find because operator[] would insert an entry, which a const method cannot do; a
        // block not yet scrolled sideways is at 0.
        return it == hscroll.end() ? 0.0f : it->second;
    }

    struct Hit {
        std::size_t item;
        const LaidBlock* block;
        QPointF local; // item coordinates
    };
    // Returns nothing for an item that has not been laid out. The local x has the left padding
    // removed but not the sideways scroll, so callers pass scroll_x_of along with it.
    std::optional<Hit> hit(QPointF widget_point) const {
        auto at = item_at_widget_y(widget_point.y());
        if (!at)
            return std::nullopt;
        const LaidBlock* block = laid_if_present(at->first);
        if (!block)
            return std::nullopt;
        return Hit{at->first, block, QPointF(widget_point.x() - pad_left(), at->second)};
    }

    std::optional<std::uint64_t> shown_at_point(QPointF widget_point) const {
        auto h = hit(widget_point);
        if (!h)
            return std::nullopt;
        return shown_at(*h->block, h->local, scroll_x_of(*h->block));
    }

    // --- highlights -------------------------------------------------------------------------

    std::vector<std::pair<ShownRange, QColor>> visible_highlights(ShownRange range) const {
        std::vector<std::pair<ShownRange, QColor>> out;
        if (highlights.empty())
            return out;
        // Skips the leading highlights that all end at or before the range. With ends 50, 20 and
        // 60 the running maxima are 50, 50 and 60, so a range starting at 55 begins at the third,
        // while one starting at 40 begins at the first.
        auto it = std::upper_bound(highlight_max_end.begin(), highlight_max_end.end(), range.start);
        for (std::size_t i = std::size_t(it - highlight_max_end.begin()); i < highlights.size();
             ++i) {
            const Highlight& h = highlights[i];
            // Highlights are sorted by start, so the rest lie beyond the range as well.
            if (h.range.start > range.end)
                break;
            // The maximum can belong to an earlier highlight, so each one is still tested by its
            // own end; empty ones are left out.
            if (h.range.end > range.start && h.range.end > h.range.start)
                out.emplace_back(h.range, h.color);
        }
        return out;
    }

    // --- selection --------------------------------------------------------------------------

    std::optional<ShownRange> selection() const {
        // An anchor equal to the cursor is a plain click, which counts as no selection.
        if (!selection_anchor || *selection_anchor == selection_cursor)
            return std::nullopt;
        return ShownRange{std::min(*selection_anchor, selection_cursor),
                          std::max(*selection_anchor, selection_cursor)};
    }

    // --- keyboard links ---------------------------------------------------------------------

    // The link run group that holds run `r`: its link and the shown range of its runs.
    FocusedLink link_group(std::span<const InlineRun> runs, std::size_t r) const {
        // A link that contains, say, bold text is split into several runs, yet should be one stop
        // for Tab. Neighbours with the same link join when at most one byte lies between them:
        // 10..14 and 15..20 become 10..20.
        const std::uint32_t link = runs[r].link;
        std::size_t lo = r, hi = r;
        auto same = [&](std::size_t i) {
            return (runs[i].format & format::Link) && runs[i].link == link;
        };
        while (lo > 0 && same(lo - 1) && runs[lo - 1].shown_end + 1 >= runs[lo].shown_start)
            --lo;
        while (hi + 1 < runs.size() && same(hi + 1) &&
               runs[hi + 1].shown_start <= runs[hi].shown_end + 1)
            ++hi;
        return FocusedLink{link, ShownRange{runs[lo].shown_start, runs[hi].shown_end}};
    }

    // The next link after (or the previous one before) `from` in shown order.
    std::optional<FocusedLink> adjacent_link(std::uint64_t from, bool forward) const {
        const auto runs = document->runs();
        // The first run that starts at or after from; this needs runs sorted by shown_start.
        // Forward search begins there and backward search just before it.
        const auto at = std::size_t(
            std::partition_point(runs.begin(), runs.end(),
                                 [&](const InlineRun& run) { return run.shown_start < from; }) -
            runs.begin());
        // Also checks the link index against the link table, so activate_focused_link can index
        // links() without testing again.
        auto is_link = [&](const InlineRun& run) {
            return (run.format & format::Link) && run.link != kNone &&
                   run.link < document->links().size();
        };
        if (forward) {
            for (std::size_t r = at; r < runs.size(); ++r) {
                if (is_link(runs[r]) && runs[r].shown_start >= from)
                    return link_group(runs, r);
            }
        } else {
            // Tests r before decrementing it, so the unsigned counter stops at 0 instead of
            // wrapping.
            for (std::size_t r = at; r-- > 0;) {
                if (is_link(runs[r]) && runs[r].shown_end <= from)
                    return link_group(runs, r);
            }
        }
        return std::nullopt;
    }

    // The shown offset at the top (or bottom) of the viewport, where keyboard travel starts.
    std::uint64_t viewport_edge(bool top) const {
        if (items.empty())
            return 0;
        // Works in whole items: a link in the hidden part of the first item can be chosen, and
        // focus_link then scrolls to it.
        const std::size_t i = top ? first_visible : std::min(last_visible, items.size() - 1);
        const ShownRange range = item_range(*document, items, i);
        return top ? range.start : range.end;
    }

    // Moves the keyboard focus to the next or previous link; false when there is none.
    bool focus_link(bool forward) {
        std::uint64_t from = 0;
        if (focused_link)
            from = forward ? focused_link->range.end : focused_link->range.start;
        else
            from = viewport_edge(forward);
        std::optional<FocusedLink> next = adjacent_link(from, forward);
        // An empty link at 10..10 would be found again when searching forward from 10, so the
        // second attempt starts one past its end.
        if (next && focused_link && next->range.start == focused_link->range.start)
            next = adjacent_link(forward ? next->range.end + 1 : next->range.start, forward);
        // Clearing the focused link and returning false lets event() hand Tab on to the next
        // widget.
        if (!next) {
            focused_link.reset();
            view->update();
            return false;
        }
        focused_link = next;
        bool visible = false;
        // range_rect gives nothing for an item that is not laid out, which counts as not visible
        // and leads to a scroll.
        if (auto rect = view->range_rect(next->range))
            visible = rect->top() >= 0 && rect->bottom() <= viewport_height();
        if (!visible) {
            // The false marks this as the view's own scroll, so it does not set
            // notify_after_paint.
            pending_scroll = PendingScroll{next->range, ScrollAnchor::Third, false};
            smooth.stop();
            smooth_remaining = 0;
        }
        view->update();
        return true;
    }

    void activate_focused_link() {
        if (!focused_link || !config.on_link)
            return;
        // The target and the callback are copied because the callback may set new text or a new
        // config, which would destroy the originals while they are in use.
        const std::string target = document->links()[focused_link->link].target;
        auto on_link = config.on_link;
        on_link(target, LinkClick{});
    }

    // Chooses the cursor by precedence: an element's own cursor, then a plain arrow anywhere on an
    // element tree, then a hand over a link, then the default for text. Links under an element are
    // therefore not hovered.
    void update_hover(QPointF pos) {
        std::uint32_t link = kNone;
        std::size_t item = SIZE_MAX;
        Qt::CursorShape shape = config.selectable ? Qt::IBeamCursor : Qt::ArrowCursor;
        if (auto h = hit(pos)) {
            const float sx = scroll_x_of(*h->block);
            ElementAt element = element_at(*h->block, h->local, sx);
            if (element.element && element.element->cursor) {
                shape = *element.element->cursor;
            } else if (element.root) {
                shape = Qt::ArrowCursor;
            } else {
                link = link_at(*h->block, h->local, sx);
                if (link != kNone) {
                    shape = Qt::PointingHandCursor;
                    item = h->item;
                }
            }
            // Elements are painted with the pointer position in PaintState, so moving within a
            // tree needs a repaint even when no link changes.
            if (element.root)
                view->update();
        }
        // The item is compared as well, because a link index can appear in more than one item and
        // only the hovered one gets the hover state.
        if (link != hovered_link || item != hovered_item) {
            hovered_link = link;
            hovered_item = item;
            view->update();
        }
        if (view->cursor().shape() != shape)
            view->setCursor(shape);
    }
};

// Builds the bar and timers before set_document, then queues the first changed(). Since that
// signal is queued, slots connected right after construction still receive it.
MarkdownView::MarkdownView(std::string text, QWidget* parent)
    : QWidget(parent)
    , impl_(std::make_unique<Impl>(this)) {
    setFocusPolicy(Qt::StrongFocus);
    // Promises Qt that each paint covers the whole widget, which paintEvent does by filling the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events arrive only while a button is down and hovering would not
    // work.
    setMouseTracking(true);
    setMinimumSize(64, 48);
    impl_->bar = new QScrollBar(Qt::Vertical, this);
    impl_->bar->hide();
    impl_->bar->setCursor(Qt::ArrowCursor);
    style_scroll_bar(*impl_->bar);
    connect(impl_->bar, &QScrollBar::valueChanged, this, [this](int value) {
        if (impl_->updating_bar)
            return;
        impl_->set_scroll_y(value);
        update();
    });
    impl_->smooth.setInterval(12);
    connect(&impl_->smooth, &QTimer::timeout, this, [this] {
        Impl& d = *impl_;
        // Each tick covers 30% of what is left, so the motion slows down: 100 px goes 30, 21, 14.7
        // and so on. Once a step would be under 1 px, the rest is done at once.
        double step = d.smooth_remaining * 0.3;
        if (std::abs(step) < 1.0)
            step = d.smooth_remaining;
        d.smooth_remaining -= step;
        const double before = d.scroll_y();
        d.scroll_by(step);
        // Also stops when the position no longer changes, as at either end of the document;
        // otherwise the remaining travel would keep the timer running for nothing.
        if (std::abs(d.smooth_remaining) < 0.5 || std::abs(d.scroll_y() - before) < 0.01) {
            d.smooth_remaining = 0;
            d.smooth.stop();
        }
        update();
    });
    impl_->autoscroll.setInterval(30);
    // Holding the pointer still outside the widget sends no move events, so this timer keeps
    // scrolling and extending the selection.
    connect(&impl_->autoscroll, &QTimer::timeout, this, [this] {
        Impl& d = *impl_;
        if (!d.dragging || !d.pointer) {
            d.autoscroll.stop();
            return;
        }
        const int y = d.pointer->y();
        const double dy = y < 0 ? y : y > height() ? y - height() : 0;
        if (dy == 0)
            return;
        // The distance outside the widget sets the speed, up to 80 px per tick.
        d.scroll_by(std::clamp(dy, -80.0, 80.0));
        // Lays out the items that just came into view, because shown_at_point finds nothing in
        // items without a layout.
        d.ensure_layout();
        if (auto shown = d.shown_at_point(QPointF(*d.pointer)))
            d.selection_cursor = *shown;
        update();
    });
    connect(&ui::theme(), &ui::Theme::changed, this, [this] {
        ++impl_->epoch;
        impl_->laid.clear(); // colours are part of the laid-out formats
        style_scroll_bar(*impl_->bar);
        update();
    });
    connect(&ui::element_events(), &ui::ElementEvents::repaint_requested, this,
            [this] { update(); });
    impl_->set_document(std::move(text));
    impl_->config.padding_rem = Padding{};
    impl_->notify();
}

MarkdownView::~MarkdownView() = default;

void MarkdownView::set_text(std::string text) {
    // The same source returns early, which keeps the scroll position, selection and highlights.
    if (text == impl_->document->source())
        return;
    impl_->set_document(std::move(text));
    impl_->notify();
    update();
}

std::string_view MarkdownView::text() const {
    return impl_->document->source();
}

// Compares the new config with the old one before moving it in, to do as little as possible:
// sizes, padding and a changed registry shape need a relayout, while the same shape in a new
// registry just raises the epoch so elements refresh during the next paint.
void MarkdownView::configure(ViewConfig config) {
    Impl& d = *impl_;
    bool relayout = false;
    bool repaint = false;
    if (std::abs(config.text_size_rem - d.config.text_size_rem) > 1e-6f)
        relayout = true;
    if (!(config.padding_rem == d.config.padding_rem))
        relayout = true;
    if (config.registry != d.config.registry) {
        ++d.epoch;
        repaint = true;
        std::string shape = registry_shape(config.registry.get());
        if (shape != d.shape) {
            d.shape = std::move(shape);
            relayout = true;
        }
    }
    // std::function objects cannot be compared, so only gaining or losing the callback counts as a
    // change.
    if (bool(config.code_block_element) != bool(d.config.code_block_element))
        relayout = true;
    if (!config.selectable && d.selection_anchor) {
        d.selection_anchor.reset();
        repaint = true;
    }
    d.config = std::move(config);
    if (relayout)
        d.relayout_needed = true;
    if (relayout || repaint)
        update();
}

const ViewConfig& MarkdownView::config() const {
    return impl_->config;
}

void MarkdownView::request_relayout() {
    impl_->relayout_needed = true;
    update();
}

Snapshot MarkdownView::snapshot() const {
    return Snapshot(impl_->document, impl_->id);
}

std::optional<ShownRange> MarkdownView::map_source_range(std::uint64_t start,
                                                         std::uint64_t end) const {
    return impl_->document->map_source_to_shown(start, end);
}

// Takes window coordinates and gives nothing before the first paint or outside the widget. When
// the item under the point has no layout, the start of its block stands in for the exact offset.
std::optional<std::uint64_t> MarkdownView::source_offset_at(QPoint window_point) const {
    const Impl& d = *impl_;
    if (!d.has_laid_out || d.items.empty())
        return std::nullopt;
    const QPoint local = mapFrom(window(), window_point);
    if (!rect().contains(local))
        return std::nullopt;
    auto at = d.item_at_widget_y(local.y());
    if (!at)
        return std::nullopt;
    const LaidBlock* block = d.laid_if_present(at->first);
    const Block& model_block = d.document->blocks()[d.items[at->first].block];
    std::uint64_t shown = model_block.shown.start;
    if (block) {
        shown =
            shown_at(*block, QPointF(local.x() - d.pad_left(), at->second), d.scroll_x_of(*block));
    }
    return d.document->shown_to_source(shown);
}

QRect MarkdownView::bounds() const {
    return impl_->bounds;
}

// Checks all ranges before changing anything, so a failure leaves the previous highlights in
// place. An end equal to the text size is allowed.
Status MarkdownView::set_highlights(std::vector<Highlight> highlights) {
    Impl& d = *impl_;
    const std::uint64_t size = d.document->shown_text().size();
    for (const Highlight& h : highlights) {
        if (h.range.start > h.range.end || h.range.end > size) {
            return Status::failure("highlight range " + std::to_string(h.range.start) + ".." +
                                   std::to_string(h.range.end) +
                                   " lies outside the shown text of " + std::to_string(size) +
                                   " bytes");
        }
    }
    if (!std::is_sorted(
            highlights.begin(), highlights.end(),
            [](const Highlight& a, const Highlight& b) { return a.range.start < b.range.start; })) {
        // Stable, so highlights with the same start stay in the caller's order, which is also the
        // order they are passed to painting.
        std::stable_sort(
            highlights.begin(), highlights.end(),
            [](const Highlight& a, const Highlight& b) { return a.range.start < b.range.start; });
    }
    d.highlights = std::move(highlights);
    d.highlight_max_end.resize(d.highlights.size());
    std::uint64_t running = 0;
    for (std::size_t i = 0; i < d.highlights.size(); ++i) {
        // Ends of 50, 20 and 60 are stored as 50, 50 and 60.
        running = std::max(running, d.highlights[i].range.end);
        d.highlight_max_end[i] = running;
    }
    d.notify();
    update();
    return Status::success();
}

// Checks the range and stores the request; the view moves during the next ensure_layout, so
// scroll_position still gives the old place right after this returns.
Status MarkdownView::scroll_to(ShownRange range, ScrollAnchor anchor) {
    Impl& d = *impl_;
    const std::uint64_t size = d.document->shown_text().size();
    if (range.start > range.end || range.end > size) {
        return Status::failure("scroll range " + std::to_string(range.start) + ".." +
                               std::to_string(range.end) + " lies outside the shown text of " +
                               std::to_string(size) + " bytes");
    }
    d.pending_scroll = Impl::PendingScroll{range, anchor};
    // Wheel travel still under way would otherwise carry the view past the target.
    d.smooth.stop();
    d.smooth_remaining = 0;
    update();
    return Status::success();
}

std::optional<ShownRange> MarkdownView::selection() const {
    return impl_->selection();
}

std::string MarkdownView::selected_text() const {
    auto range = impl_->selection();
    if (!range)
        return {};
    return std::string(impl_->document->shown(*range));
}

void MarkdownView::select_all() {
    if (!impl_->config.selectable)
        return;
    // In an empty document both ends are 0, so selection() still reports none.
    impl_->selection_anchor = 0;
    impl_->selection_cursor = impl_->document->shown_text().size();
    update();
}

void MarkdownView::clear_selection() {
    impl_->selection_anchor.reset();
    update();
}

void MarkdownView::copy_selection() const {
    const std::string text = selected_text();
    // Copying without a selection leaves the clipboard as it was.
    if (text.empty())
        return;
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

double MarkdownView::scroll_position() const {
    return impl_->scroll_y();
}

// Despite taking a range, it gives the caret rectangle at the range's start, in widget
// coordinates. It lays nothing out, so an item outside the cache gives no result.
std::optional<QRectF> MarkdownView::range_rect(ShownRange range) const {
    const Impl& d = *impl_;
    if (d.items.empty() || range.start > d.document->shown_text().size())
        return std::nullopt;
    const std::size_t index = d.item_of_shown(range.start);
    const LaidBlock* block = d.laid_if_present(index);
    if (!block)
        return std::nullopt;
    auto caret = caret_rect(*block, range.start, d.scroll_x_of(*block));
    if (!caret)
        return std::nullopt;
    return caret->translated(d.pad_left(), d.item_widget_top(index));
}

void MarkdownView::paintEvent(QPaintEvent*) {
    Impl& d = *impl_;
    // Must come before any drawing: it settles the anchor, the visible range and the column width
    // used below.
    d.ensure_layout();
    QPainter painter(this);
    const ui::Theme& theme = ui::theme();
    painter.fillRect(rect(), theme.color(ui::ColorName::Background));
    if (!d.items.empty()) {
        const auto selection = d.selection();
        double top = -d.anchor_offset;
        for (std::size_t i = d.first_visible; i <= d.last_visible && i < d.items.size(); ++i) {
            LaidBlock& block = d.laid_item(i);
            PaintState state;
            state.metrics = &d.m();
            state.width = d.column_width;
            state.scroll_x = d.scroll_x_of(block);
            // The comparisons include the ends, so a selection that only touches the item is
            // passed on too.
            if (selection && selection->end >= block.shown.start &&
                selection->start <= block.shown.end) {
                state.selection = selection;
            }
            // Must outlive paint_block, because the state holds just a pointer to it.
            const auto visible = d.visible_highlights(block.shown);
            if (!visible.empty())
                state.highlights = &visible;
            if (d.hovered_item == i)
                state.hovered_link = d.hovered_link;
            if (d.focused_link && hasFocus() && d.focused_link->range.start <= block.shown.end &&
                d.focused_link->range.end >= block.shown.start) {
                state.focused_link = d.focused_link->link;
            }
            const QPointF origin(d.pad_left(), top);
            if (d.pointer)
                state.pointer = QPointF(*d.pointer) - origin;
            painter.save();
            painter.translate(origin);
            paint_block(painter, block, state);
            painter.restore();
            top += block.height;
        }
    }
    d.has_laid_out = true;
    // Records the place in window coordinates as of this paint; bounds() does not follow later
    // moves until the next one.
    d.bounds = QRect(mapTo(window(), QPoint(0, 0)), size());
    if (d.notify_after_paint) {
        d.notify_after_paint = false;
        d.notify();
    }
    emit painted();
}

// Only moves the bar. The new column width is noticed by ensure_layout during the repaint, so a
// change in height alone causes no relayout.
void MarkdownView::resizeEvent(QResizeEvent*) {
    Impl& d = *impl_;
    const int w = d.bar->sizeHint().width();
    d.bar->setGeometry(width() - w, 0, w, height());
    update();
}

void MarkdownView::wheelEvent(QWheelEvent* event) {
    Impl& d = *impl_;
    QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    // Shift turns an ordinary vertical wheel into sideways scrolling over wide code or tables.
    const bool horizontal_intent =
        std::abs(angle.x()) > std::abs(angle.y()) || (event->modifiers() & Qt::ShiftModifier);
    if (horizontal_intent) {
        if (auto h = d.hit(event->position())) {
            if (h->block->hscroll) {
                const auto& hs = *h->block->hscroll;
                const float max_x = std::max(0.0f, hs.content_width - float(hs.viewport.width()));
                if (max_x > 0) {
                    const int raw = pixels.isNull() ? (angle.x() ? angle.x() : angle.y())
                                                    : (pixels.x() ? pixels.x() : pixels.y());
                    // A wheel reports 120 units per notch, taken as three body lines: with 24 px
                    // lines one notch is 72 px. Devices that report pixels are followed exactly.
                    const float delta =
                        pixels.isNull() ? float(raw) / 120.0f * d.m().body_line() * 3 : float(raw);
                    float& x = d.hscroll[hs.key];
                    x = std::clamp(x - delta, 0.0f, max_x);
                    update();
                    event->accept();
                    return;
                }
            }
        }
        // A sideways gesture with nothing to scroll is left to the parent widget, while Shift with
        // a vertical wheel goes on to scroll the page.
        if (std::abs(angle.x()) > std::abs(angle.y())) {
            event->ignore();
            return;
        }
    }
    if (!pixels.isNull()) {
        // Pixel deltas already come in small steps, so they are applied directly and cancel any
        // smooth travel.
        d.smooth.stop();
        d.smooth_remaining = 0;
        d.scroll_by(-pixels.y());
    } else {
        // Adds to what is left, so quick notches build up into one longer movement.
        d.smooth_remaining += -double(angle.y()) / 120.0 * d.m().body_line() * 3;
        if (!d.smooth.isActive())
            d.smooth.start();
    }
    update();
    event->accept();
}

void MarkdownView::keyPressEvent(QKeyEvent* event) {
    Impl& d = *impl_;
    if (event->matches(QKeySequence::Copy)) {
        copy_selection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        select_all();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && d.focused_link) {
        d.activate_focused_link();
        return;
    }
    if (event->key() == Qt::Key_Escape && d.focused_link) {
        d.focused_link.reset();
        update();
        return;
    }
    const double line = d.m().body_line() * 2;
    // A page keeps two body lines in view as context: 600 px with 24 px lines moves 552. In a very
    // low window it still moves at least one line step.
    const double page = std::max(line, d.viewport_height() - d.m().body_line() * 2);
    switch (event->key()) {
    case Qt::Key_Down:
        d.scroll_by(line);
        break;
    case Qt::Key_Up:
        d.scroll_by(-line);
        break;
    case Qt::Key_PageDown:
        d.scroll_by(page);
        break;
    case Qt::Key_PageUp:
        d.scroll_by(-page);
        break;
    case Qt::Key_Space:
        d.scroll_by(event->modifiers() & Qt::ShiftModifier ? -page : page);
        break;
    case Qt::Key_Home:
        d.set_scroll_y(0);
        break;
    case Qt::Key_End:
        d.scroll_to_end();
        break;
    default:
        // Other keys go to the base class and return, so they do not stop a smooth scroll.
        QWidget::keyPressEvent(event);
        return;
    }
    d.smooth.stop();
    d.smooth_remaining = 0;
    update();
}

// Decides what the press may become, in order: a click on an element, a drag of the sideways bar,
// or a link press that may also start a selection. The first two return early so that no text is
// selected. Links are noted for any button, while selection needs the left one.
void MarkdownView::mousePressEvent(QMouseEvent* event) {
    Impl& d = *impl_;
    setFocus(Qt::MouseFocusReason);
    d.focused_link.reset();
    const QPointF pos = event->position();
    d.press_pos = pos.toPoint();
    d.press_button = event->button();
    d.press_link = kNone;
    d.press_element = nullptr;
    d.drag_moved = false;
    if (auto h = d.hit(pos)) {
        const float sx = d.scroll_x_of(*h->block);
        ElementAt element = element_at(*h->block, h->local, sx);
        if (element.element && element.element->on_click) {
            d.press_element = element.element;
            return;
        }
        if (element.root)
            return;
        if (const auto& hs = h->block->hscroll; hs && event->button() == Qt::LeftButton) {
            const QRectF& v = hs->viewport;
            const float overflow = hs->content_width - float(v.width());
            // Only the lowest 10 px of the viewport act as the bar, and only where the bar is
            // shown.
            if (overflow > 1 && hs->shows_bar && h->local.y() >= v.bottom() - 10 &&
                h->local.y() <= v.bottom()) {
                const float thumb =
                    std::max(24.0f, float(v.width() * v.width()) / hs->content_width);
                const float travel = std::max(1.0f, float(v.width()) - thumb);
                // The ratio turns pointer travel into content travel. A 300 px viewport on 900 px
                // of content has a 100 px thumb with 200 px to move and 600 px of overflow, so
                // each pointer px scrolls 3.
                d.sideways = Impl::SidewaysDrag{hs->key, pos.x(), sx, overflow / travel, overflow};
                return;
            }
        }
        d.press_link = link_at(*h->block, h->local, sx);
        d.press_link_item = h->item;
    }
    if (event->button() != Qt::LeftButton || !d.config.selectable)
        return;
    const auto shown = d.shown_at_point(pos);
    if (!shown)
        return;
    // Qt reports the second click as a double click, so a further press within the interval is the
    // third, and selects the whole item.
    const bool triple = d.last_double_click.isValid() &&
                        d.last_double_click.elapsed() < QApplication::doubleClickInterval();
    if (triple) {
        if (auto h = d.hit(pos)) {
            d.selection_anchor = h->block->shown.start;
            d.selection_cursor = h->block->shown.end;
        }
        d.last_double_click.invalidate();
        d.dragging = false;
        update();
        return;
    }
    // Shift keeps the old anchor and moves only the other end of the selection.
    if ((event->modifiers() & Qt::ShiftModifier) && d.selection_anchor) {
        d.selection_cursor = *shown;
    } else {
        d.selection_anchor = *shown;
        d.selection_cursor = *shown;
    }
    d.dragging = true;
    update();
}

void MarkdownView::mouseMoveEvent(QMouseEvent* event) {
    Impl& d = *impl_;
    const QPointF pos = event->position();
    d.pointer = pos.toPoint();
    if (d.sideways && (event->buttons() & Qt::LeftButton)) {
        const Impl::SidewaysDrag& drag = *d.sideways;
        // Computed from the values at the press, not step by step, so the thumb stays with the
        // pointer even after being clamped at an end.
        d.hscroll[drag.key] =
            std::clamp(drag.start_scroll + float(pos.x() - drag.start_x) * drag.px_per_px, 0.0f,
                       drag.max_scroll);
        update();
        return;
    }
    if (d.dragging && (event->buttons() & Qt::LeftButton)) {
        if ((pos.toPoint() - d.press_pos).manhattanLength() >= QApplication::startDragDistance()) {
            // Stays set until the next press, so returning to the starting point after a real drag
            // does not open the link there.
            d.drag_moved = true;
        }
        if (pos.y() < 0 || pos.y() > height()) {
            // Outside the widget the timer takes over; starting it only when idle keeps frequent
            // moves from restarting its interval.
            if (!d.autoscroll.isActive())
                d.autoscroll.start();
        } else {
            d.autoscroll.stop();
        }
        if (auto shown = d.shown_at_point(pos))
            d.selection_cursor = *shown;
        update();
        return;
    }
    d.update_hover(pos);
}

void MarkdownView::mouseReleaseEvent(QMouseEvent* event) {
    Impl& d = *impl_;
    const QPointF pos = event->position();
    d.dragging = false;
    d.autoscroll.stop();
    if (d.sideways) {
        // Letting go of the sideways bar ends here, so it cannot count as a click.
        d.sideways.reset();
        return;
    }
    if (auto h = d.hit(pos)) {
        const float sx = d.scroll_x_of(*h->block);
        if (d.press_element) {
            ElementAt element = element_at(*h->block, h->local, sx);
            // The click counts only if the release is on the same element as the press.
            if (element.element == d.press_element && element.element->on_click) {
                ui::ClickEvent click;
                click.position = h->local - element.root_origin;
                click.button = event->button();
                auto callback = element.element->on_click; // the element may be rebuilt by it
                callback(click);
            }
        } else if (d.press_link != kNone && !d.drag_moved && d.press_link_item == h->item &&
                   link_at(*h->block, h->local, sx) == d.press_link && d.config.on_link) {
            // Reached when press and release hit the same link in the same item without a drag
            // between them. Target and callback are copied, since the callback may replace the
            // document or the config.
            const std::string target = d.document->links()[d.press_link].target;
            LinkClick click{true, pointer_button(d.press_button), pointer_button(event->button())};
            auto on_link = d.config.on_link;
            on_link(target, click);
        }
    }
    d.press_element = nullptr;
    d.press_link = kNone;
    update();
}

void MarkdownView::mouseDoubleClickEvent(QMouseEvent* event) {
    Impl& d = *impl_;
    if (event->button() != Qt::LeftButton || !d.config.selectable)
        return;
    if (auto h = d.hit(event->position())) {
        const std::uint64_t shown = shown_at(*h->block, h->local, d.scroll_x_of(*h->block));
        const ShownRange word = word_at(*h->block, shown);
        d.selection_anchor = word.start;
        d.selection_cursor = word.end;
        // Starts the interval in which mousePressEvent takes the next press as a triple click.
        d.last_double_click.start();
        d.dragging = false;
        update();
    }
}

void MarkdownView::leaveEvent(QEvent*) {
    Impl& d = *impl_;
    // Without a pointer, painting no longer shows anything as hovered.
    d.pointer.reset();
    if (d.hovered_link != kNone) {
        d.hovered_link = kNone;
        d.hovered_item = SIZE_MAX;
    }
    update();
}

void MarkdownView::contextMenuEvent(QContextMenuEvent* event) {
    Impl& d = *impl_;
    // An explicit language setting wins; the system locale is asked only when the setting is
    // System.
    const bool chinese = d.config.language == ViewLanguage::System
                             ? QLocale().language() == QLocale::Chinese
                             : d.config.language == ViewLanguage::Chinese;
    QMenu menu(this);
    QAction* copy = menu.addAction(chinese ? QStringLiteral("复制") : QStringLiteral("Copy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(d.selection().has_value());
    connect(copy, &QAction::triggered, this, [this] { copy_selection(); });
    QAction* all = menu.addAction(chinese ? QStringLiteral("全选") : QStringLiteral("Select all"));
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(d.config.selectable);
    connect(all, &QAction::triggered, this, [this] { select_all(); });
    menu.exec(event->globalPos());
}

// Takes Tab before QWidget::event, which would use it to move focus between widgets and not pass
// it to keyPressEvent.
bool MarkdownView::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // Tab and Shift+Tab travel through the links; past the last one focus moves on.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        const bool backtab = key->key() == Qt::Key_Backtab ||
                             (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        // Combinations with Ctrl or Alt are left for shortcuts and other handlers.
        if ((tab || backtab) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // A key can arrive before the next paint, and focus_link needs a current visible
            // range.
            impl_->ensure_layout();
            if (impl_->focus_link(tab)) {
                event->accept();
                return true;
            }
        }
    }
    if (event->type() == QEvent::ToolTip) {
        Impl& d = *impl_;
        auto* help = static_cast<QHelpEvent*>(event);
        QString tip;
        if (auto h = d.hit(help->pos())) {
            const float sx = d.scroll_x_of(*h->block);
            ElementAt element = element_at(*h->block, h->local, sx);
            // An element's own tooltip comes first. A link's target is shown only where no element
            // tree covers the point, matching update_hover.
            if (element.element && !element.element->tooltip.empty()) {
                tip = QString::fromStdString(element.element->tooltip);
            } else if (!element.root) {
                const std::uint32_t link = link_at(*h->block, h->local, sx);
                if (link != kNone)
                    tip = QString::fromStdString(d.document->links()[link].target);
            }
        }
        if (tip.isEmpty()) {
            // Hides a tip left from an earlier place, because the pointer may have moved from a
            // link to plain text.
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace mdview
