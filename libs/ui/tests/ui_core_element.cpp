/*
 * Checks the element tree without showing a window. Trees are measured at a given width, then
 * examined through their sizes and dump text, through pointer queries at chosen points, or by
 * painting into an image and reading pixels. Measuring comes before hit tests and painting,
 * because both depend on the resulting positions. The copy button case also uses the clipboard and
 * the event loop, since its feedback ends after a delay.
 */
#include <ui/element.h>
#include <ui/theme.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <string>

namespace {

// Explicit sizes keep the expected positions independent of fonts, so they can be worked out by
// hand.
ui::ElementPtr fixed_box(float w, float h) {
    ui::ElementPtr box = ui::make_box();
    box->width = w;
    box->height = h;
    return box;
}

std::string svg_of(int width, int height) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(width) +
           "' height='" + std::to_string(height) + "'><rect width='100%' height='100%'/></svg>";
}

// A figure with a hidden corner badge, as diagrams use it.
struct Figure {
    ui::ElementPtr root;
    ui::ElementPtr badge;
};

// The click handler keeps the raw pointer, so the counter has to outlive the figure. The root is
// measured at 300 while its content is only 200 wide, which leaves a strip on the right that
// belongs to the root alone.
Figure make_figure(int* clicks) {
    Figure f;
    f.root = ui::make_box();
    f.root->id = "figure";
    f.root->group = "figure";
    f.root->cursor = Qt::PointingHandCursor;
    f.root->on_click = [clicks](const ui::ClickEvent&) { ++*clicks; };
    f.root->children.push_back(fixed_box(200, 100));
    f.badge = ui::make_box();
    f.badge->padding = ui::Edges::all(4);
    f.badge->background = QColor(Qt::red);
    f.badge->shown_while_group = "figure";
    f.badge->children.push_back(ui::make_icon(ui::IconName::Maximize2, 14));
    // Two insets of 8 pin the badge to the top right corner: its left edge is 300 - 8 - 22 = 270
    // and its top is 8.
    f.root->overlays.push_back({ui::Inset{8.0f, 8.0f, {}, {}}, f.badge});
    f.root->measure(300);
    return f;
}

// The image starts white, so whatever the element leaves undrawn reads as white. At 320x120 it is
// larger than the 300x100 figure. The painter is ended before the pixel is read.
QColor pixel_after_paint(const ui::ElementPtr& element, const ui::PaintContext& context,
                         QPoint at) {
    QImage image(320, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    element->paint(painter, QPointF(0, 0), context);
    painter.end();
    return image.pixelColor(at);
}

} // namespace

class ElementTest : public QObject {
    Q_OBJECT
private slots:
    void column_places_children_with_padding_gap_and_margins() {
        ui::ElementPtr column = ui::make_box();
        column->padding = {1, 2, 3, 4};
        column->border_width = 1;
        column->gap = 5;
        column->children = {fixed_box(10, 10), fixed_box(20, 20)};
        column->children[1]->margin.top = 8;
        // The width takes all 100 offered. The height adds up border, top padding, first child,
        // gap, the second child's top margin, second child, bottom padding and border, which is
        // 49.
        QCOMPARE(column->measure(100), QSizeF(100, 1 + 1 + 10 + 5 + 8 + 20 + 3 + 1));
        // Children start at x = border 1 + left padding 4 = 5 and y = border 1 + top padding 1 =
        // 2. The second one follows at 2 + 10 + 5 + 8 = 25, so gap and margin add up instead of
        // collapsing.
        QCOMPARE(column->dump(), std::string("Box column at (0,0) size 100x49\n"
                                             "  Box column at (5,2) size 10x10\n"
                                             "  Box column at (5,25) size 20x20\n"));
    }

    void row_gives_free_width_to_growing_children_and_centres() {
        // Toolbar shape: button, title that takes the rest, button.
        ui::ElementPtr row = ui::make_box(ui::Direction::Row);
        row->padding = ui::Edges::symmetric(0, 8);
        row->gap = 4;
        row->height = 44;
        row->align = ui::Align::Center;
        ui::ElementPtr title = ui::make_text("A title much too long to fit into the row", 14);
        // Without wrapping the title has to be cut to the space left over, and must not push the
        // second button out of the row.
        title->wrap = ui::Wrap::No;
        title->grow = 1;
        row->children = {fixed_box(24, 24), title, fixed_box(24, 24)};
        QCOMPARE(row->measure(200), QSizeF(200, 44));
        const std::string dump = row->dump();
        // Centred in the fixed height: (44 - 24) / 2 = 10.
        QVERIFY2(dump.find("  Box column at (8,10) size 24x24\n") != std::string::npos,
                 dump.c_str());
        // The last button ends at the right padding: 200 - 8 - 24 = 168.
        QVERIFY2(dump.find("  Box column at (168,10) size 24x24\n") != std::string::npos,
                 dump.c_str());
        // What remains after the padding on both sides, two buttons and two gaps is 128.
        QCOMPARE(title->size().width(), 200.0 - 16 - 48 - 8);
    }

    void fit_box_shrinks_to_content() {
        ui::ElementPtr box = ui::make_box(ui::Direction::Row);
        box->width_mode = ui::WidthMode::Fit;
        box->padding = ui::Edges::all(4);
        box->gap = 2;
        box->children = {fixed_box(10, 6), fixed_box(10, 8)};
        // Only the content counts, not the 500 offered: the widths add up to 30 and the taller
        // child sets the height of 16.
        QCOMPARE(box->measure(500), QSizeF(4 + 10 + 2 + 10 + 4, 4 + 8 + 4));
    }

    void text_wraps_or_is_cut() {
        ui::ElementPtr wrapped = ui::make_text("word word word word word word word word", 16);
        // A width that cannot force a wrap gives the height of one line, the yardstick for the
        // other checks whatever font is installed.
        const QSizeF one_line = wrapped->measure(10000);
        const QSizeF narrow = wrapped->measure(80);
        QVERIFY(narrow.width() <= 80);
        QVERIFY(narrow.height() >= 3 * one_line.height());

        // Line ends of any style break lines (error boxes show multi-line sources).
        for (const char* source : {"a\nb\nc", "a\r\nb\r\nc", "a\rb\rc"}) {
            // A carriage return followed by a line feed has to count as one break; counted as two,
            // the second source would come out taller than three lines.
            ui::ElementPtr lines = ui::make_text(source, 16);
            QCOMPARE(lines->measure(10000).height(), 3 * one_line.height());
        }

        ui::ElementPtr cut = ui::make_text("word word word word word word word word", 16);
        cut->wrap = ui::Wrap::No;
        const QSizeF cut_size = cut->measure(80);
        QVERIFY(cut_size.width() <= 80);
        QCOMPARE(cut_size.height(), one_line.height());
        // An explicit width wins over the 1000 offered.
        cut->width = 60;
        QCOMPARE(cut->measure(1000).width(), 60.0);
    }

    void images_keep_aspect_within_the_width() {
        ui::ElementPtr svg = ui::make_svg(ui::SvgImage::from_bytes(svg_of(400, 300)));
        // A wider space does not enlarge the picture beyond its own size; a narrower one scales
        // both sides, so 200 of 400 halves the height to 150.
        QCOMPARE(svg->measure(1000), QSizeF(400, 300));
        QCOMPARE(svg->measure(200), QSizeF(200, 150));
        // The cap applies although 1000 is offered: 100 / 400 of the height 300 is 75.
        svg->max_width = 100;
        QCOMPARE(svg->measure(1000), QSizeF(100, 75));
        // A picture that fails to parse takes no room.
        QCOMPARE(ui::make_svg(ui::SvgImage::from_bytes("junk"))->measure(100), QSizeF(0, 0));
    }

    void overlay_sits_against_the_corner() {
        int clicks = 0;
        const Figure f = make_figure(&clicks);
        QCOMPARE(f.root->size(), QSizeF(300, 100));
        // The icon's 14 plus padding of 4 on each side.
        QCOMPARE(f.badge->size(), QSizeF(22, 22));
        const ui::Element::Found found = f.root->find("figure");
        QCOMPARE(found.element, f.root.get());
        QVERIFY(f.root->dump().find("  Box column at (270,8) size 22x22\n") != std::string::npos);
    }

    void hit_finds_the_deepest_interactive_element() {
        int clicks = 0;
        Figure f = make_figure(&clicks);
        // The badge has nothing interactive: the figure answers, also over the badge.
        QCOMPARE(f.root->hit(QPointF(280, 15)), f.root.get());
        QCOMPARE(f.root->hit(QPointF(10, 10)), f.root.get());
        // The root is 300 wide, so x = 310 misses it, as does a negative coordinate.
        QCOMPARE(f.root->hit(QPointF(310, 10)), nullptr);
        QCOMPARE(f.root->hit(QPointF(-1, 10)), nullptr);
        // A tooltip alone is enough to make the badge interactive, so the same point now resolves
        // to the badge and no longer to the figure.
        f.badge->tooltip = "Open";
        QCOMPARE(f.root->hit(QPointF(280, 15)), f.badge.get());
        f.root->hit(QPointF(10, 10))->on_click(ui::ClickEvent{});
        QCOMPARE(clicks, 1);

        // Resolved along the path: the badge's tooltip, the figure's click and cursor.
        const ui::Element::PointerTarget target = f.root->pointer_target(QPointF(280, 15));
        // The badge has no click handler or cursor of its own, so both come from the figure above
        // it, while the tooltip comes from the badge.
        QCOMPARE(target.clickable, f.root.get());
        QCOMPARE(target.cursor, std::optional(Qt::PointingHandCursor));
        QCOMPARE(target.tooltip, std::string("Open"));
        QCOMPARE(f.root->pointer_target(QPointF(10, 10)).tooltip, std::string());
        QCOMPARE(f.root->pointer_target(QPointF(400, 10)).clickable, nullptr);

        ui::ElementPtr plain = ui::make_box();
        plain->children.push_back(fixed_box(10, 10));
        plain->measure(50);
        // Neither box has a handler, cursor or tooltip, so a point inside them still finds
        // nothing.
        QCOMPARE(plain->hit(QPointF(5, 5)), nullptr);
    }

    void group_hover_shows_the_badge() {
        int clicks = 0;
        const Figure f = make_figure(&clicks);
        // Two pixels into the badge lies within its padding of 4, so the pixel shows the
        // background and not the icon.
        const QPoint inside_badge(272, 10);
        ui::PaintContext away;
        // Inside the image but outside the 300x100 figure, so the group is not hovered.
        away.pointer = QPointF(310, 110);
        QCOMPARE(pixel_after_paint(f.root, away, inside_badge), QColor(Qt::white));

        ui::PaintContext over = away;
        // Over the figure but far from the badge: hovering the group is what reveals it, not
        // hovering the badge itself.
        over.pointer = QPointF(20, 50);
        QCOMPARE(pixel_after_paint(f.root, over, inside_badge), QColor(Qt::red));

        ui::PaintContext by_name;
        // The pointer stays unset here, so the name alone has to count as hovered.
        by_name.hovered_groups = {"figure"};
        QCOMPARE(pixel_after_paint(f.root, by_name, inside_badge), QColor(Qt::red));

        const std::vector<std::string> groups = f.root->groups_at(QPointF(20, 50));
        QCOMPARE(groups, std::vector<std::string>{"figure"});
        QVERIFY(f.root->groups_at(QPointF(400, 50)).empty());
    }

    void hover_style_replaces_the_background() {
        ui::ElementPtr box = fixed_box(20, 20);
        box->background = QColor(Qt::blue);
        box->hover = ui::HoverStyle{QColor(Qt::green), {}, {}, false};
        box->measure(100);
        ui::PaintContext context;
        // No pointer has been set in this context, so the plain background is drawn.
        QCOMPARE(pixel_after_paint(box, context, QPoint(10, 10)), QColor(Qt::blue));
        context.pointer = QPointF(5, 5);
        QCOMPARE(pixel_after_paint(box, context, QPoint(10, 10)), QColor(Qt::green));
    }

    void hovered_box_underlines_its_text() {
        // A link built as a box: its hover underline reaches the text inside.
        ui::ElementPtr link = ui::make_box();
        link->width_mode = ui::WidthMode::Fit;
        link->hover = ui::HoverStyle{{}, {}, {}, true};
        ui::ElementPtr label = ui::make_text("Link", 16);
        label->text_color = QColor(Qt::black);
        link->children.push_back(label);
        link->measure(300);
        // Counts the pixel rows that are dark across nearly the whole label. Separate letters
        // leave gaps in a row, so only an underline should qualify. The scan goes two rows past
        // the link's height, and two pixels of slack allow for soft line ends.
        auto ink_rows = [&](const ui::PaintContext& context) {
            QImage image(320, 120, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            link->paint(painter, QPointF(0, 0), context);
            painter.end();
            int rows = 0;
            for (int y = 0; y < int(link->size().height()) + 2; ++y) {
                int dark = 0;
                for (int x = 0; x < int(label->size().width()); ++x)
                    dark += qGray(image.pixel(x, y)) < 128;
                rows += dark >= int(label->size().width()) - 2; // a line across the whole text
            }
            return rows;
        };
        ui::PaintContext away;
        QCOMPARE(ink_rows(away), 0);
        ui::PaintContext over;
        over.pointer = QPointF(2, 2);
        QCOMPARE(ink_rows(over), 1);
    }

    void copy_button_copies_exactly_its_value() {
        // Tab, trailing spaces, non-ASCII text and a final newline would each reveal trimming or a
        // lossy conversion.
        const std::string value = "line one\n\tline two  \n中文 ✓\n";
        ui::ElementPtr button = ui::copy_button_element(value, "copy-code");
        button->measure(500);
        QCOMPARE(button->id, std::string("copy-code"));
        QCOMPARE(button->cursor, std::optional(Qt::PointingHandCursor));
        const ui::Element* target = button->hit(QPointF(4, 4));
        QVERIFY(target && target->on_click);
        // The spy has to be connected before the click, or the first repaint request would go
        // uncounted.
        QSignalSpy repaint(&ui::element_events(), &ui::ElementEvents::repaint_requested);
        target->on_click(ui::ClickEvent{});
        QCOMPARE(QGuiApplication::clipboard()->text().toStdString(), value);
        // The icon is swapped in the existing tree, which is why a repaint request is enough to
        // show it.
        QCOMPARE(button->children.at(0)->icon, ui::IconName::Check);
        QCOMPARE(repaint.count(), 1);
        // A tree rebuilt during the feedback shows it too; another value does not.
        QCOMPARE(ui::copy_button_element(value, "copy-code")->children.at(0)->icon,
                 ui::IconName::Check);
        QCOMPARE(ui::copy_button_element("other", "copy-code")->children.at(0)->icon,
                 ui::IconName::Copy);
        // The change back happens later, so this keeps the event loop running for up to three
        // seconds. It brings the second repaint request, and trees built afterwards start with the
        // copy icon again.
        QTRY_COMPARE_WITH_TIMEOUT(button->children.at(0)->icon, ui::IconName::Copy, 3000);
        QCOMPARE(repaint.count(), 2);
        QCOMPARE(ui::copy_button_element(value, "copy-code")->children.at(0)->icon,
                 ui::IconName::Copy);
    }
};

QTEST_MAIN(ElementTest)
#include "ui_core_element.moc"
