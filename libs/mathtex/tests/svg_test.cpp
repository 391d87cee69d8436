// The SVG output: what Qt SVG needs to draw it, in the caller's colour, the same every time.
#include "test_font.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A failed render is recorded against the calling test, which then goes on with an empty Svg. The
// error is read only when the check fails, since the streamed message is not evaluated otherwise.
mathtex::Svg svg_of(std::string_view tex, mathtex::Style style = mathtex::Style::Display) {
    auto svg = mathtex::render(tex, style, test_font());
    EXPECT_TRUE(svg.ok()) << svg.error().message;
    return svg ? *svg : mathtex::Svg{};
}

// The two types use the word height differently: for the box it is the part above the baseline,
// for the Svg the full extent including the depth.
TEST(MathSvg, MetricsMatchTheBoxAndTheViewBox) {
    const auto box = typeset("\\frac{a}{b} + x_i");
    const auto svg = svg_of("\\frac{a}{b} + x_i");
    EXPECT_FLOAT_EQ(svg.width, box.width());
    EXPECT_FLOAT_EQ(svg.height, box.height() + box.depth());
    EXPECT_FLOAT_EQ(svg.depth, box.depth());
    std::smatch match;
    // The pattern takes plain decimals only, so a size written with a minus sign or an exponent
    // fails to match. The tolerance further down allows for rounding in the written numbers.
    ASSERT_TRUE(
        std::regex_search(svg.svg, match, std::regex("viewBox=\"0 0 ([0-9.]+) ([0-9.]+)\"")));
    EXPECT_NEAR(std::stof(match[1]), svg.width, 0.001f);
    EXPECT_NEAR(std::stof(match[2]), svg.height, 0.001f);
}

// Compares two separate renders with the same shared font, so what the first one leaves in the
// font must not alter the second.
TEST(MathSvg, SameInputGivesSameBytes) {
    const char* tex = "\\sum_{i=1}^{n} \\sqrt{x_i} \\begin{pmatrix} a & b \\end{pmatrix}";
    EXPECT_EQ(svg_of(tex).svg, svg_of(tex).svg);
}

TEST(MathSvg, OnlyExplicitColoursAreWrittenOut) {
    const auto plain = svg_of("a + \\frac{b}{c}");
    EXPECT_NE(plain.svg.find("fill=\"currentColor\""), std::string::npos);
    // No '#' anywhere means that no hex colour was written for a formula that sets none.
    EXPECT_EQ(plain.svg.find("#"), std::string::npos);
    EXPECT_EQ(plain.svg.find("style="), std::string::npos); // Qt SVG wants attributes, not CSS
    const auto coloured = svg_of("a + \\textcolor{red}{b} + {\\color{#0000ff} c}");
    EXPECT_NE(coloured.svg.find("fill=\"#ff0000\""), std::string::npos);
    EXPECT_NE(coloured.svg.find("fill=\"#0000ff\""), std::string::npos);
}

// Draws the SVG the way the formula element does: currentColor becomes the text colour.
QImage draw(const mathtex::Svg& svg, QColor colour, float scale) {
    // The replacement works on a copy of the text, so the same Svg can be drawn again in another
    // colour.
    QByteArray bytes = QByteArray::fromStdString(svg.svg);
    bytes.replace("currentColor", colour.name().toLatin1());
    QSvgRenderer renderer(bytes);
    EXPECT_TRUE(renderer.isValid());
    // The cast cuts off the fraction, so one pixel is added to keep the last partial row and
    // column: 50.7 becomes 51.
    QImage image(static_cast<int>(svg.width * scale) + 1, static_cast<int>(svg.height * scale) + 1,
                 QImage::Format_ARGB32);
    // A new QImage has undefined pixels, which would be counted as ink if they were not filled
    // first.
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, svg.width * scale, svg.height * scale));
    painter.end();
    return image;
}

TEST(MathSvg, QtSvgDrawsInkInsideTheBox) {
    const auto svg = svg_of("x = \\frac{-b \\pm \\sqrt{b^2-4ac}}{2a}");
    const QImage image = draw(svg, QColor(0, 0, 0), 4);
    // The starting values are the worst possible ones, with top at the image height and bottom at
    // 0, so a blank image fails the edge checks too.
    int dark = 0, top = image.height(), bottom = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ++dark;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(dark, image.width() * image.height() / 30);
    // Ink reaches close to both edges: the box is neither much too tall nor cut off.
    EXPECT_LT(top, image.height() / 8);
    EXPECT_GT(bottom, image.height() * 7 / 8);
}

TEST(MathSvg, RulesAreDrawnToo) {
    // A fraction bar alone: a 1-high numerator and denominator of phantoms.
    const auto svg = svg_of("\\frac{\\phantom{x}}{\\phantom{x}}");
    // Phantoms draw nothing, so the rectangle in the text and the dark pixels below can come from
    // the bar alone.
    EXPECT_NE(svg.svg.find("<rect"), std::string::npos);
    const QImage image = draw(svg, QColor(0, 0, 0), 8);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 0);
}

} // namespace

namespace {

// Ink outside the picture's own rectangle would be cut off when the picture is drawn into an
// image of its size.
TEST(MathSvg, NoInkOutsideThePicture) {
    for (const char* tex : {"\\widehat{x}", "f", "j_k", "\\widetilde{W}", "\\int f", "\\vec{A}"}) {
        SCOPED_TRACE(tex);
        const auto svg = svg_of(tex);
        QByteArray bytes = QByteArray::fromStdString(svg.svg);
        bytes.replace("currentColor", "#000000");
        QSvgRenderer renderer(bytes);
        // The margin is in pixels, so at 8 pixels per unit it shows ink up to 5 units beyond the
        // picture on each side.
        const float scale = 8, margin = 40;
        QImage image(static_cast<int>(svg.width * scale + 2 * margin),
                     static_cast<int>(svg.height * scale + 2 * margin), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Draw without clipping so that overflow shows up in the margin.
        painter.translate(margin, margin);
        // Scaling comes after the translation, which keeps the margin at 40 pixels; in the
        // opposite order it would be multiplied to 320.
        painter.scale(scale, scale);
        // The view box and the target rectangle below are the same, so one SVG unit stays one
        // painter unit and the picture's corner lands on pixel (40, 40). Enlarging just one of
        // them would shrink or stretch the drawing and shift the edges tested below.
        renderer.setViewBox(QRectF(-margin / scale, -margin / scale, svg.width + 2 * margin / scale,
                                   svg.height + 2 * margin / scale));
        renderer.render(&painter,
                        QRectF(-margin / scale, -margin / scale, svg.width + 2 * margin / scale,
                               svg.height + 2 * margin / scale));
        painter.end();
        int outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // One pixel of slack on each side allows for antialiased edges.
                const bool inside = x >= margin - 1 && x <= margin + svg.width * scale + 1 &&
                                    y >= margin - 1 && y <= margin + svg.height * scale + 1;
                // The threshold is higher than the 128 used for counting ink above, so lighter
                // grey counts as overflow as well.
                if (!inside && qGray(image.pixel(x, y)) < 160)
                    ++outside;
            }
        EXPECT_EQ(outside, 0);
    }
}

} // namespace

namespace {

// One font context shared by threads that fill its outline cache at the same time.
TEST(MathSvg, SameBytesFromSeveralThreads) {
    const char* formulas[] = {"\\sum_{i=1}^n i^2", "\\int_0^1 f(x)\\,dx", "\\sqrt{\\frac{a}{b}}",
                              "\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}",
                              "\\mathbb{R} \\mathfrak{g} \\mathcal{L}"};
    // A newly loaded font is needed here, as the shared test font may already have its cache
    // filled by earlier tests, and the threads would then have nothing to compete for.
    auto fresh = mathtex::load_math_font();
    ASSERT_TRUE(fresh.ok());
    const mathtex::FontContext& font = **fresh;
    // The outer vector gets its full size before a thread starts and is not resized later. Each
    // thread appends to its own element, so the references stay valid and no lock is needed.
    std::vector<std::vector<std::string>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&font, &formulas, &result] {
            for (const char* tex : formulas) {
                auto svg = mathtex::render(tex, mathtex::Style::Display, font);
                // A failed render is stored as an empty string, which keeps index i matched to
                // formula i in every result.
                result.push_back(svg ? svg->svg : std::string());
            }
        });
    // Joining must come before the results are read, and before the font, the formulas and the
    // vectors go out of scope.
    for (auto& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < std::size(formulas); ++i) {
        // Checking the first thread for emptiness is enough: all the others must equal the same
        // reference text, which comes from the shared font and so also shows that both font
        // contexts give equal bytes.
        EXPECT_FALSE(results[0][i].empty());
        for (const auto& result : results)
            EXPECT_EQ(result[i], svg_of(formulas[i]).svg);
    }
}

} // namespace
