// The outline and the scroll spy that follows the reading position.

#include "reader/reader.h"

#include "reader/reader_widgets.h"

#include <ui/scheduler.h>

#include <cstdio>

namespace orvane::reader {

namespace {

// Scrolls the view to a heading's source range; false when the view cannot do it yet.
bool scroll_view_to_heading(mdview::MarkdownView& view, const std::string& source,
                            std::uint64_t start, std::uint64_t end) {
    auto snapshot = view.snapshot();
    // Heading offsets belong to the Reader's source. While the view still holds another text they
    // would point to the wrong place, so the caller has to try again later.
    if (snapshot.source() != source)
        return false;
    auto shown = snapshot.map_source_range(start, end);
    // The right text is there but this range has no shown counterpart. Trying again would not
    // help, so the jump counts as done.
    if (!shown)
        return true;
    return view.scroll_to(*shown, mdview::ScrollAnchor::Top).ok();
}

// Scrolls a view that shows text to its top; false while it shows nothing yet.
bool scroll_view_to_top(mdview::MarkdownView& view) {
    if (view.snapshot().shown_text().empty())
        return false;
    // A failed scroll is logged but still reported as done, so it is not repeated on each view
    // change.
    if (auto status = view.scroll_to({0, 0}, mdview::ScrollAnchor::Top); !status)
        std::fprintf(stderr, "无法回到文档顶部：%s\n", status.error().c_str());
    return true;
}

} // namespace

// Collects positions in `headings`, not copies, leaving out levels deeper than 4. Levels 1, 5, 2
// give {0, 2}. The result is ascending, which render() needs for its binary search.
std::vector<std::uint64_t> outline_indices(const std::vector<document::Heading>& headings) {
    std::vector<std::uint64_t> indices;
    for (std::size_t i = 0; i < headings.size(); ++i)
        if (headings[i].level <= 4)
            indices.push_back(i);
    return indices;
}

void Reader::set_headings(std::vector<document::Heading> new_headings) {
    outline = outline_indices(new_headings);
    // render() compares this number with the one its list was built from and rebuilds the rows
    // when they differ.
    ++outline_version;
    headings = std::move(new_headings);
    active_heading = outline.empty() ? std::nullopt : std::optional<std::uint64_t>(outline.front());
}

// Turns a heading index into a list row and leaves it for the next render(). With the outline {0,
// 2, 3}, heading 2 is row 1. A heading outside the outline requests nothing.
void Reader::reveal_outline_entry(std::uint64_t heading_index) {
    for (std::size_t row = 0; row < outline.size(); ++row) {
        if (outline[row] == heading_index) {
            outline_scroll_request = row;
            return;
        }
    }
}

void Reader::jump_to_heading(std::uint64_t index) {
    if (index >= headings.size())
        return;
    const auto& heading = headings[index];
    bool done = view && scroll_view_to_heading(*view, *source, heading.start, heading.end);
    // on_view_changed() picks this up and tries the jump again once the view reports a change.
    if (!done)
        pending_jump = index;
    if (active_heading != index) {
        active_heading = index;
        reveal_outline_entry(index);
    }
    request_redraw();
}

// Search is refreshed first, so a waiting jump scrolls after it and decides the final position;
// the active heading is then read from where the view ended up.
void Reader::on_view_changed() {
    refresh_search();
    // The field is emptied before the jump, because jump_to_heading() may set it again when the
    // view is still not ready.
    if (auto jump = std::exchange(pending_jump, std::nullopt)) {
        jump_to_heading(*jump);
    } else if (scroll_to_top_pending && view) {
        if (scroll_view_to_top(*view))
            scroll_to_top_pending = false;
    }
    sync_active_heading();
}

std::optional<std::uint64_t> Reader::probe_offset() const {
    if (!view)
        return std::nullopt;
    QRect bounds = view->bounds();
    if (bounds.isEmpty())
        return std::nullopt;
    // The reading position is taken at half the width and a quarter of the height. A view of 800
    // by 600 at (0, 0) is probed at (400, 150).
    QPoint probe(bounds.left() + int(bounds.width() * 0.5),
                 bounds.top() + int(bounds.height() * 0.25));
    return view->source_offset_at(probe);
}

void Reader::probe_scroll_spy() {
    if (editing)
        return;
    auto offset = probe_offset();
    // render() calls this each frame. Stopping at an unchanged offset keeps an idle view from
    // scheduling new checks, and so new redraws, without end.
    if (!offset || last_probe == offset)
        return;
    last_probe = offset;
    // Two frames later the view has settled; the chain ends quietly if the Reader is gone.
    ui::scheduler().next_frame([weak = weak_from_this()] {
        ui::scheduler().next_frame([weak] {
            if (auto reader = weak.lock())
                reader->sync_active_heading();
        });
    });
}

// The active heading is the last one of level 4 or less that starts at or before the probe. With
// starts 0, 120 and 300 and a probe at 200, the backward scan stops at index 1. This relies on
// headings being in source order.
void Reader::sync_active_heading() {
    auto offset = probe_offset();
    if (!offset)
        return;
    std::optional<std::uint64_t> found;
    for (std::size_t i = headings.size(); i-- > 0;) {
        if (headings[i].level <= 4 && headings[i].start <= *offset) {
            found = i;
            break;
        }
    }
    if (found) {
        if (active_heading == found)
            return;
        active_heading = found;
        reveal_outline_entry(*found);
        request_redraw();
    } else if (active_heading) {
        // The probe lies before the first outline heading, so no row is marked.
        active_heading.reset();
        request_redraw();
    }
}

} // namespace orvane::reader
