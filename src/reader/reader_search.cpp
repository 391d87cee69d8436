// Search: exact, case-sensitive, non-overlapping occurrences in the text the view shows.

#include "reader/reader.h"

#include "reader/find_matches.h"

#include <ui/search_input.h>

#include <cstdio>

namespace orvane::reader {

namespace {

// Highlights the matches in the view when it still shows the searched document, and scrolls
// to the current one when asked.
mdview::Status highlight_in_view(mdview::MarkdownView& view, const mdview::Snapshot& searched,
                                 const std::vector<ByteRange>& matches, std::uint64_t current,
                                 QColor current_color, QColor other_color, bool scroll) {
    // The ranges were found in the searched snapshot's text and mean nothing in another one.
    // Skipping counts as success, because refresh_search() searches again when the view reports
    // its change.
    if (!(view.snapshot().id() == searched.id()))
        return mdview::Status::success();
    std::vector<mdview::Highlight> highlights;
    highlights.reserve(matches.size());
    for (std::size_t i = 0; i < matches.size(); ++i)
        highlights.push_back(
            {{matches[i].first, matches[i].second}, i == current ? current_color : other_color});
    // Also called with an empty list, so that highlights from an earlier query are replaced when
    // nothing matches.
    if (auto status = view.set_highlights(std::move(highlights)); !status)
        return status;
    if (scroll && current < matches.size())
        return view.scroll_to({matches[current].first, matches[current].second},
                              mdview::ScrollAnchor::Third);
    return mdview::Status::success();
}

} // namespace

void Reader::show_search() {
    search_open = true;
    if (search_input)
        search_input->focus();
    request_redraw();
}

void Reader::close_search() {
    search_open = false;
    request_redraw();
}

void Reader::clear_search_results() {
    matches.clear();
    current_match = 0;
    search_snapshot.reset();
    // Together with the reset snapshot, this makes the next refresh_search() treat text still in
    // the input as a new query, starting again at the first match.
    query.clear();
}

// Brings the results in line with both the typed text and the text on display. It is called when
// either may have changed and returns early if neither did.
void Reader::refresh_search() {
    if (!view || !search_input)
        return;
    std::string typed = search_input->text().toStdString();
    mdview::Snapshot snapshot = view->snapshot();
    if (search_snapshot && search_snapshot->id() == snapshot.id() && query == typed)
        return;
    // Has to be worked out before `typed` is moved into query.
    bool changed = typed != query;
    query = std::move(typed);
    search_snapshot = snapshot;
    matches = query.empty() ? std::vector<ByteRange>() : find_matches(snapshot.shown_text(), query);
    if (changed)
        current_match = 0;
    // When only the document changed, the position is kept but held within the new list: index 5
    // with 3 matches left becomes 2. A new query starts at 0.
    current_match =
        matches.empty() ? 0 : std::min<std::uint64_t>(current_match, matches.size() - 1);
    // Scrolls only for a new query; a refreshed document alone should not move the reader's
    // position.
    apply_search(changed);
}

void Reader::apply_search(bool scroll) {
    if (!search_snapshot || !view)
        return;
    QColor current_color = ui::theme().color(ui::ColorName::WarningBackground);
    QColor other_color = ui::with_opacity(current_color, 0.3f);
    auto status = highlight_in_view(*view, *search_snapshot, matches, current_match, current_color,
                                    other_color, scroll);
    if (!status)
        std::fprintf(stderr, "无法高亮搜索结果：%s\n", status.error().c_str());
    request_redraw();
}

void Reader::find_next() {
    if (matches.empty())
        return;
    // Wraps from the last match to the first: with 7 matches, 6 becomes 0.
    current_match = (current_match + 1) % matches.size();
    apply_search(true);
}

void Reader::find_previous() {
    if (matches.empty())
        return;
    // Adds size - 1 instead of subtracting 1, which would underflow at index 0 since the values
    // are unsigned. With 7 matches, 0 becomes (0 + 6) % 7 = 6.
    current_match = (current_match + matches.size() - 1) % matches.size();
    apply_search(true);
}

void Reader::on_search_text_changed() {
    refresh_search();
}

void Reader::on_search_enter(bool shift) {
    if (matches.empty())
        return;
    // Same stepping as find_next() and, with Shift, find_previous(), including the wrap at both
    // ends.
    current_match = (current_match + (shift ? matches.size() - 1 : 1)) % matches.size();
    apply_search(true);
}

} // namespace orvane::reader
