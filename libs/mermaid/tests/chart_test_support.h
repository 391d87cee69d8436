#pragma once

// Shared checks of the chart diagram tests (pie, Gantt, mind map, user journey, timeline).
#include "test_support.h"

#include <mermaid/mermaid.h>

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace mermaid::testing {

inline std::filesystem::path chart_dir() {
    return data_dir() / "charts";
}

// The chart corpus files of one type, e.g. "gantt-".
inline std::vector<std::filesystem::path> chart_corpus(const std::string& prefix) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(chart_dir()))
        if (entry.path().extension() == ".mmd" &&
            entry.path().filename().string().starts_with(prefix))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Compares a layout dump with the checked-in NAME.layout; MERMAID_REBASELINE=1 rewrites it.
inline void expect_layout_dump(const std::filesystem::path& source, const std::string& actual) {
    std::filesystem::path expected = source;
    expected.replace_extension(".layout");
    if (const char* rebaseline = std::getenv("MERMAID_REBASELINE");
        rebaseline && *rebaseline == '1') {
        std::ofstream(expected, std::ios::binary) << actual;
        GTEST_SKIP() << "rewrote " << expected;
    }
    ASSERT_TRUE(std::filesystem::exists(expected))
        << expected << " is missing; run libs/mermaid/tests/rebaseline";
    EXPECT_EQ(actual, read_file(expected)) << "for " << source;
}

// Qt SVG must read the document, and drawing it must leave ink on the page.
inline void expect_drawable(const std::string& svg) {
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    ASSERT_TRUE(renderer.isValid());
    QSize size = renderer.defaultSize();
    ASSERT_GT(size.width(), 0);
    ASSERT_GT(size.height(), 0);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    int inked = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            inked += image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(inked, 50);
    // Nothing Qt SVG cannot draw.
    for (const char* banned : {"<style", "class=", "foreignObject", "marker", " style="})
        EXPECT_EQ(svg.find(banned), std::string::npos) << banned;
}

struct ErrorCase {
    const char* name;
    const char* text;
    const char* message; // a part of the message
    int line;
    int column;
};

inline void expect_error(const ErrorCase& c) {
    Result result = render(c.text);
    ASSERT_FALSE(result.ok()) << c.text;
    EXPECT_NE(result.error().message.find(c.message), std::string::npos) << result.error().message;
    EXPECT_EQ(result.error().line, c.line) << result.error().message;
    EXPECT_EQ(result.error().column, c.column) << result.error().message;
}

inline std::string case_name(const std::filesystem::path& path) {
    std::string name = path.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

} // namespace mermaid::testing
