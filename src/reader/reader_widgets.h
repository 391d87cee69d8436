#pragma once

// The long-lived widgets of the main window. The Reader makes them once; every frame render()
// brings them in line with its fields, deciding what is shown, with which texts, icons,
// tooltips, enabled states and colours.

#include <QWidget>

#include <cstdint>

class QLabel;
class QStackedLayout;

namespace ui {
class Button;
class ElidedLabel;
class LinkLabel;
class ListView;
class ResizableGroup;
class StatusBar;
} // namespace ui

namespace orvane::reader {

class DiagramViewerOverlay;

// A row with a 1 px rule in the theme's border colour along its bottom or top edge.
class RuledRow : public QWidget {
public:
    enum class Edge { Top, Bottom };
    explicit RuledRow(Edge edge, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Edge m_edge;
};

// Holds one child centred at most `max_width` px wide, the whole width when narrower.
class CentredColumn : public QWidget {
public:
    explicit CentredColumn(int max_width, QWidget* parent = nullptr);
    void set_child(QWidget* child);
    QWidget* child() const { return m_child; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place_child();
    int m_max_width;
    QWidget* m_child = nullptr;
};

struct ReaderWidgets {
    QWidget* root = nullptr;

    RuledRow* toolbar = nullptr;
    ui::Button* toggle_sidebar = nullptr;
    ui::Button* open_file = nullptr;
    ui::Button* toggle_edit = nullptr;
    ui::Button* save = nullptr;
    ui::ElidedLabel* title = nullptr;
    ui::Button* find = nullptr;
    ui::Button* zoom_out = nullptr;
    ui::ElidedLabel* zoom_percentage = nullptr;
    ui::Button* zoom_in = nullptr;
    ui::Button* theme = nullptr;
    ui::Button* language = nullptr;

    RuledRow* search_bar = nullptr;
    ui::ElidedLabel* match_label = nullptr;
    ui::Button* find_previous = nullptr;
    ui::Button* find_next = nullptr;
    ui::Button* find_close = nullptr;

    ui::ResizableGroup* main = nullptr;
    QWidget* sidebar = nullptr;
    ui::ElidedLabel* outline_header = nullptr;
    ui::ListView* outline_list = nullptr;
    QWidget* no_headings_box = nullptr;
    QLabel* no_headings = nullptr;
    QStackedLayout* document_pages = nullptr;
    QWidget* editor_page = nullptr;
    CentredColumn* document_column = nullptr;

    ui::StatusBar* status_bar = nullptr;
    ui::ElidedLabel* status_text = nullptr;
    ui::ElidedLabel* version = nullptr;
    ui::ElidedLabel* author_label = nullptr;
    ui::LinkLabel* author_link = nullptr;

    DiagramViewerOverlay* viewer_overlay = nullptr;

    // Which outline the list holds, so rows are rebuilt only when the outline changes.
    std::uint64_t outline_version = 0;
};

} // namespace orvane::reader
