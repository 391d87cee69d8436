/*
 * Checks SVG rasterizing, the identity of images and the cache of rendered pixmaps. Small SVG
 * texts are built in memory, and results are compared by size, by pixel or by the cache's hit and
 * miss counters. The cache is shared by all cases, so those that count entries clear it first and
 * compare counters as differences.
 */
#include <ui/svg_image.h>

#include <QPainter>
#include <QTest>

#include <string>

namespace {

// The view box matches the size, so coordinates in the body are the picture's own units.
std::string svg_of(int width, int height, const char* body = "") {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(width) +
           "' height='" + std::to_string(height) + "' viewBox='0 0 " + std::to_string(width) + " " +
           std::to_string(height) + "'>" + body + "</svg>";
}

} // namespace

class SvgImageTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs raster_sizes() once for each row below.
    void raster_sizes_data() {
        QTest::addColumn<int>("svg_width");
        QTest::addColumn<int>("svg_height");
        QTest::addColumn<float>("scale");  // used when width_px < 0
        QTest::addColumn<int>("width_px"); // -1: rasterize at scale
        QTest::addColumn<QSize>("expected");
        // Scale 1 stands for two pixels per unit: 400 * 1 * 2 = 800.
        QTest::newRow("scale 1 doubles") << 400 << 300 << 1.0f << -1 << QSize(800, 600);
        // 3 * 0.3 * 2 = 1.8, cut down to 1 and not rounded up to 2.
        QTest::newRow("scale truncates") << 3 << 3 << 0.3f << -1 << QSize(1, 1);
        // 101 * 1.5 = 151.5 and 51 * 1.5 = 76.5 both lose their fraction.
        QTest::newRow("fractional scale") << 101 << 51 << 0.75f << -1 << QSize(151, 76);
        // 1200 is used as it stands, without doubling; the height follows as 300 * 3.
        QTest::newRow("at width") << 400 << 300 << 0.0f << 1200 << QSize(1200, 900);
        // Neither side may drop below one pixel.
        QTest::newRow("width 0 is 1") << 400 << 300 << 0.0f << 0 << QSize(1, 1);
        // Width 1000 would need a height of 100000. The longer side is held at 8192, and the width
        // shrinks with it: 81.92 becomes 81.
        QTest::newRow("tall capped") << 100 << 10000 << 0.0f << 1000 << QSize(81, 8192);
        // Doubling gives 10000 x 2000; capped at 8192, the height is 1638.4, cut to 1638.
        QTest::newRow("wide capped") << 5000 << 1000 << 1.0f << -1 << QSize(8192, 1638);
    }
    void raster_sizes() {
        QFETCH(int, svg_width);
        QFETCH(int, svg_height);
        QFETCH(float, scale);
        QFETCH(int, width_px);
        QFETCH(QSize, expected);
        const std::string svg = svg_of(svg_width, svg_height);
        const ui::RasterPtr raster = width_px < 0
                                         ? ui::rasterize_svg(svg, scale)
                                         : ui::rasterize_svg_at_width(svg, std::uint32_t(width_px));
        QVERIFY(raster);
        QCOMPARE(QSize(raster->width(), raster->height()), expected);
    }

    void bad_input_gives_nothing() {
        QVERIFY(!ui::rasterize_svg("not an svg", 1));
        QVERIFY(!ui::rasterize_svg("", 1));
        // A scale of zero or less is refused, whereas a width of 0 is raised to 1.
        QVERIFY(!ui::rasterize_svg(svg_of(10, 10), 0));
        QVERIFY(!ui::rasterize_svg(svg_of(10, 10), -2));
        QVERIFY(!ui::rasterize_svg_at_width("<svg", 100));
        QVERIFY(ui::svg_intrinsic_size("junk").isEmpty());
        QVERIFY(ui::SvgImage::from_bytes("junk").logical_size().isEmpty());
    }

    void pixels_are_straight_alpha_bgra_with_fresh_identity() {
        const std::string svg =
            svg_of(2, 2, "<rect width='2' height='2' fill='#ff8000' fill-opacity='0.5'/>");
        const ui::RasterPtr a = ui::rasterize_svg(svg, 1);
        const ui::RasterPtr b = ui::rasterize_svg(svg, 1);
        QVERIFY(a && b);
        // The identity belongs to each rasterization and not to the content, so equal input still
        // gives two different ones.
        QVERIFY(a->identity() != b->identity());
        QCOMPARE(a->pixels().format(), QImage::Format_ARGB32);
        // The 2x2 picture becomes 4x4 pixels; one line down and four bytes along is an inner
        // pixel, clear of the edges.
        const std::uint8_t* p = a->bgra() + a->bytes_per_line() + 4; // pixel (1,1)
        // Straight alpha keeps the full colour channels: premultiplied would halve them.
        QVERIFY(std::abs(p[0] - 0x00) <= 2);
        // In blue, green, red, alpha order the fill #ff8000 at half opacity reads 00, 80, ff, 80;
        // the tolerances allow for rounding.
        QVERIFY(std::abs(p[1] - 0x80) <= 3);
        QVERIFY(std::abs(p[2] - 0xff) <= 2);
        QVERIFY(std::abs(p[3] - 0x80) <= 2);

        // Painting converts once per raster, however often it is drawn.
        const QPixmap first = ui::raster_pixmap(*a);
        QCOMPARE(first.size(), QSize(4, 4));
        // Equal cache keys mean that both calls returned the same pixmap data.
        QCOMPARE(ui::raster_pixmap(*a).cacheKey(), first.cacheKey());
        QVERIFY(ui::raster_pixmap(*b).cacheKey() != first.cacheKey());
    }

    void current_color_is_painted_in_the_given_colour() {
        const ui::SvgImage image = ui::SvgImage::from_bytes(
            svg_of(4, 4, "<rect width='4' height='4' fill='currentColor'/>"), 42);
        // An identity passed by the caller is kept as given.
        QCOMPARE(image.identity(), std::uint64_t(42));
        QCOMPARE(image.logical_size(), QSizeF(4, 4));
        QVERIFY(image.uses_current_color());
        const QPixmap red = ui::svg_pixmap(image, QSize(8, 8), 2, Qt::red);
        // Same image, size and ratio as above, so the colour has to be part of what tells the two
        // renderings apart.
        const QPixmap blue = ui::svg_pixmap(image, QSize(8, 8), 2, Qt::blue);
        QCOMPARE(red.devicePixelRatio(), 2.0);
        QCOMPARE(red.toImage().pixelColor(4, 4), QColor(Qt::red));
        QCOMPARE(blue.toImage().pixelColor(4, 4), QColor(Qt::blue));
    }

    void identity_zero_means_content_identity() {
        const std::string svg = svg_of(3, 4);
        const ui::SvgImage a = ui::SvgImage::from_bytes(svg);
        // Built from separate storage with identity 0, it still has to match the first image,
        // because the bytes are equal.
        const ui::SvgImage b(std::make_shared<const std::string>(svg), 0, QSizeF(3, 4));
        QCOMPARE(a.identity(), b.identity());
        QVERIFY(a.identity() != ui::SvgImage::from_bytes(svg_of(4, 3)).identity());
        QVERIFY(ui::fresh_image_identity() != ui::fresh_image_identity());
    }

    void renderings_are_cached_by_identity_size_and_ratio() {
        ui::clear_svg_cache();
        const ui::SvgImage image = ui::SvgImage::from_bytes(svg_of(10, 10));
        const ui::SvgCacheStats start = ui::svg_cache_stats();
        ui::svg_pixmap(image, QSize(10, 10), 1, Qt::black);
        ui::svg_pixmap(image, QSize(10, 10), 1, Qt::white); // no currentColor: same entry
        // Another size and ratio, so this needs a rendering of its own. Together with the first
        // call that makes two misses, and the second call is the hit.
        ui::svg_pixmap(image, QSize(20, 20), 2, Qt::black);
        const ui::SvgCacheStats after = ui::svg_cache_stats();
        QCOMPARE(after.misses - start.misses, std::uint64_t(2));
        QCOMPARE(after.hits - start.hits, std::uint64_t(1));
        QCOMPARE(after.entries, std::size_t(2));

        // A budget smaller than one entry keeps nothing.
        ui::set_svg_cache_budget(100);
        // Lowering the budget evicts at once, without waiting for the next rendering: even the
        // 10x10 entry needs 400 bytes at four bytes per pixel.
        QCOMPARE(ui::svg_cache_stats().entries, std::size_t(0));
        // Back to 128 MiB, because the budget is shared and a later case expects its entry to be
        // kept.
        ui::set_svg_cache_budget(std::size_t(128) << 20);
    }

    void paints_at_device_pixels() {
        const ui::SvgImage image = ui::SvgImage::from_bytes(
            svg_of(10, 10, "<rect x='5' width='5' height='10' fill='#000'/>"));
        QImage target(40, 40, QImage::Format_ARGB32_Premultiplied);
        // 40 device pixels make 20 logical ones, so the 10 unit picture is drawn at four device
        // pixels per unit and its edge at unit 5 falls on pixel 20.
        target.setDevicePixelRatio(2);
        target.fill(Qt::white);
        QPainter painter(&target);
        ui::paint_svg(painter, image, QRectF(0, 0, 20, 20), Qt::black);
        painter.end();
        // A sharp edge at device pixel 20: no blurred column from an upscaled 1x rendering.
        QCOMPARE(target.pixelColor(19, 10), QColor(Qt::white));
        QCOMPARE(target.pixelColor(20, 10), QColor(Qt::black));
    }

    void huge_pictures_are_rendered_once_within_the_budget() {
        ui::clear_svg_cache();
        const ui::SvgImage image = ui::SvgImage::from_bytes(svg_of(6000, 6000));
        QImage target(10, 10, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&target);
        painter.setWorldTransform(QTransform::fromScale(2, 2)); // 12000 px a side on screen
        const ui::SvgCacheStats before = ui::svg_cache_stats();
        ui::paint_svg(painter, image, QRectF(0, 0, 6000, 6000), Qt::black);
        // The second paint has to be a hit, which shows that the large rendering was small enough
        // to be kept.
        ui::paint_svg(painter, image, QRectF(0, 0, 6000, 6000), Qt::black);
        painter.end();
        const ui::SvgCacheStats after = ui::svg_cache_stats();
        QCOMPARE(after.misses - before.misses, std::uint64_t(1));
        QCOMPARE(after.hits - before.hits, std::uint64_t(1));
        QCOMPARE(after.entries, std::size_t(1));
        // 12000 x 12000 pixels at four bytes each would take 576 million bytes, so staying within
        // 64 MiB means rendering at a reduced size. The extra 4096 bytes are slack.
        QVERIFY(after.bytes <= (std::size_t(64) << 20) + 4096);
    }
};

QTEST_MAIN(SvgImageTest)
#include "ui_core_svg_image.moc"
