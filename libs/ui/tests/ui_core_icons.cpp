/*
 * Walks through every icon by its index to check that it has a name, embedded SVG data and visible
 * output in the requested colour. A second case checks that a QIcon renders at the device pixel
 * ratio it is asked for.
 */
#include <ui/icons.h>

#include <QPainter>
#include <QTest>

class IconsTest : public QObject {
    Q_OBJECT
private slots:
    void every_icon_is_embedded_and_draws_in_its_colour() {
        for (int i = 0; i < ui::kIconCount; ++i) {
            const auto name = static_cast<ui::IconName>(i);
            // The round trip fails if two icons share a name.
            QCOMPARE(ui::icon_from_name(ui::icon_name_text(name)), name);
            QVERIFY2(ui::icon_svg(name).contains("currentColor"), ui::icon_name_text(name).data());
            const QImage image =
                ui::icon_pixmap(name, QColor(200, 0, 0), QSizeF(24, 24), 2).toImage();
            // 24 logical px at ratio 2.
            QCOMPARE(image.size(), QSize(48, 48));
            bool inked = false;
            for (int y = 0; y < image.height() && !inked; ++y) {
                for (int x = 0; x < image.width() && !inked; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Only a fully opaque pixel shows the exact colour; soft edges are partly
                    // transparent.
                    inked = c.alpha() == 255 && c.red() == 200 && c.green() == 0;
                }
            }
            QVERIFY2(inked, ui::icon_name_text(name).data());
        }
        QVERIFY(!ui::icon_from_name("no-such-icon"));
    }

    void qicon_renders_at_the_requested_ratio() {
        const QIcon icon = ui::icon(ui::IconName::Search, Qt::black);
        const QPixmap pixmap = icon.pixmap(QSize(16, 16), 3.0);
        QCOMPARE(pixmap.devicePixelRatio(), 3.0);
        // Size in device pixels: 16 * 3.
        QCOMPARE(pixmap.size(), QSize(48, 48));
    }
};

QTEST_MAIN(IconsTest)
#include "ui_core_icons.moc"
