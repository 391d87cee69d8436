#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mermaid::testing {

inline std::filesystem::path data_dir() {
    return MERMAID_TEST_DATA;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The corpus of diagrams under tests/data, in name order.
inline std::vector<std::filesystem::path> corpus(const std::string& prefix) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir()))
        if (entry.path().extension() == ".mmd" &&
            entry.path().filename().string().starts_with(prefix))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Compares a layout dump with the checked-in .layout file next to `source`, or rewrites that
// file when MERMAID_REBASELINE=1 (see ./rebaseline). Returns the difference as a message, or
// nothing when they match or the file was rewritten.
inline std::string compare_layout_dump(const std::filesystem::path& source,
                                       const std::string& actual) {
    std::filesystem::path expected_path = source;
    expected_path.replace_extension(".layout");
    if (const char* rebaseline = std::getenv("MERMAID_REBASELINE");
        rebaseline && *rebaseline == '1') {
        std::ofstream(expected_path, std::ios::binary) << actual;
        return {};
    }
    if (!std::filesystem::exists(expected_path))
        return expected_path.string() + " is missing; run libs/mermaid/tests/rebaseline";
    std::string expected = read_file(expected_path);
    if (expected == actual)
        return {};
    return "layout of " + source.string() + " changed:\n--- expected\n" + expected +
           "--- actual\n" + actual;
}

// Compares a layout dump with the checked-in NAME.layout next to `source`, or rewrites that
// file when MERMAID_REBASELINE=1 (see ./rebaseline).
inline ::testing::AssertionResult matches_layout_file(const std::filesystem::path& source,
                                                      const std::string& actual) {
    std::filesystem::path expected = source;
    expected.replace_extension(".layout");
    if (const char* rebaseline = std::getenv("MERMAID_REBASELINE");
        rebaseline && *rebaseline == '1') {
        std::ofstream(expected, std::ios::binary) << actual;
        return ::testing::AssertionSuccess();
    }
    if (!std::filesystem::exists(expected))
        return ::testing::AssertionFailure()
               << expected << " is missing; run libs/mermaid/tests/rebaseline";
    std::string checked_in = read_file(expected);
    if (checked_in == actual)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "layout of " << source << " changed:\n"
                                         << actual << "\nchecked in:\n"
                                         << checked_in;
}

// The .mmd files of a subfolder of the data whose names start with `prefix`, in name order.
inline std::vector<std::filesystem::path> corpus_in(const std::string& folder,
                                                    const std::string& prefix) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir() / folder))
        if (entry.path().extension() == ".mmd" &&
            entry.path().filename().string().starts_with(prefix))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A file's stem as a test name.
inline std::string test_name(const std::filesystem::path& path) {
    std::string name = path.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Share of pixels that differ from the background once Qt SVG has drawn the document; -1 when
// Qt SVG cannot read it.
inline double drawn_share(const std::string& svg, QColor background = Qt::white) {
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    if (!renderer.isValid() || renderer.defaultSize().isEmpty())
        return -1;
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    std::size_t inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixel(x, y) != background.rgba();
    return double(inked) / (double(image.width()) * image.height());
}

} // namespace mermaid::testing
