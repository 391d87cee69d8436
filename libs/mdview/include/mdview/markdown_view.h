#pragma once

// MarkdownView: the widget that shows one Markdown document.
//
// The view parses its text once into a block model (mdview/model.h) and lays the blocks out
// lazily: only blocks near the viewport are measured, at the current width and text size;
// the rest carry estimated heights that are corrected as they come into view, with the scroll
// position anchored to a block so that what is under the pointer does not jump. It scrolls
// its own content (scroll bar, wheel and touchpad, keyboard when focused), selects and copies
// the shown text, draws highlight rectangles, carries out scroll requests at its next layout
// and hosts plugin elements (diagrams, formulas) and the program's code-block element.
//
// Offsets are byte offsets: into the Markdown source ("source") or into the plain text that
// the view shows ("shown"). Everything runs on the UI thread.

#include "mdview/model.h"
#include "mdview/view_config.h"

#include <QColor>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mdview {

// Identifies the shown document: it changes exactly when the view shows another document
// (another view, or a text that differs from the one held).
struct SnapshotId {
    std::uint32_t view = 0;       // the view's serial number in this process
    std::uint32_t generation = 0; // counts the texts this view has held
    std::uint64_t content = 0;    // a hash of the shown text
    friend constexpr bool operator==(const SnapshotId&, const SnapshotId&) = default;
};

// An immutable picture of what the view shows; cheap to copy (it shares the document).
class Snapshot {
public:
    Snapshot() = default;
    Snapshot(std::shared_ptr<const Document> document, SnapshotId id)
        : document_(std::move(document))
        , id_(id) {}

    SnapshotId id() const { return id_; }
    // The Markdown text the view holds.
    std::string_view source() const;
    // The plain text the view shows.
    std::string_view shown_text() const;
    // See Document::map_source_to_shown.
    std::optional<ShownRange> map_source_range(std::uint64_t start, std::uint64_t end) const;
    const Document* document() const { return document_.get(); }

private:
    std::shared_ptr<const Document> document_;
    SnapshotId id_;
};

// The outcome of a request: success, or an error with a message for developers.
class Status {
public:
    static Status success() { return Status(); }
    static Status failure(std::string message) { return Status(std::move(message)); }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return message_; }

private:
    Status() = default;
    explicit Status(std::string message)
        : message_(std::move(message))
        , failed_(true) {}
    std::string message_;
    bool failed_ = false;
};

struct Highlight {
    ShownRange range;
    QColor color;
};

// Where a scroll request puts the start of its range.
enum class ScrollAnchor : std::uint8_t {
    Top,   // near the top of the viewport (headings)
    Third, // at about a third of the viewport's height (search matches)
};

class MarkdownView : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownView(std::string text = {}, QWidget* parent = nullptr);
    ~MarkdownView() override;

    // Replaces the text; a text equal to the one held changes nothing. A new text starts at
    // the top, without highlights or selection, and notifies.
    void set_text(std::string text);
    // The Markdown text held (the document's own copy).
    std::string_view text() const;

    // Applies the per-frame configuration. Cheap when nothing changed; a new text size or
    // padding lays the document out again, a new registry or builder refreshes the elements.
    void configure(ViewConfig config);
    const ViewConfig& config() const;

    // Drops every measured layout; the next frame measures again at the text size in force.
    void request_relayout();

    Snapshot snapshot() const;
    std::optional<ShownRange> map_source_range(std::uint64_t start, std::uint64_t end) const;

    // The source offset shown at a point in window coordinates (logical px): the exact offset
    // inside text, the start of a picture or formula. Nothing before the first layout or where
    // no content lies.
    std::optional<std::uint64_t> source_offset_at(QPoint window_point) const;

    // The rectangle at which the view was last painted, in window coordinates; empty before.
    QRect bounds() const;

    // Replaces the stored highlights (an empty list removes all). Ranges must lie within the
    // shown text with start <= end; otherwise nothing changes and an error is returned.
    // Notifies on success.
    Status set_highlights(std::vector<Highlight> highlights);

    // Brings a shown range into view at the next layout and notifies once done. An error for a
    // range outside the shown text.
    Status scroll_to(ShownRange range, ScrollAnchor anchor);

    // Selection of the shown text.
    std::optional<ShownRange> selection() const;
    std::string selected_text() const;
    void select_all();
    void clear_selection();
    // Puts the selected text on the clipboard (nothing without a selection).
    void copy_selection() const;

    // The vertical scroll position in logical px from the top of the content (estimated while
    // blocks above the viewport have not been measured).
    double scroll_position() const;
    // Where a shown range lies in widget coordinates, when its start has been laid out.
    std::optional<QRectF> range_rect(ShownRange range) const;

signals:
    // The document, its highlights or its scroll position changed at the program's request
    // (queued, coalesced: observers run on a later event-loop turn).
    void changed();
    // After every paint: the frame in which the view's bounds and hit test are current.
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace mdview
