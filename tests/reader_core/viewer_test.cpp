#include "reader/viewer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::reader {
namespace {

MermaidViewer viewer_of(float width, float height) {
    MermaidViewer viewer;
    viewer.size = {width, height};
    return viewer;
}

TEST(Viewer, FitCentresAboveTheBottomBand) {
    auto viewer = viewer_of(400, 300);
    viewer.fit_to_viewport(1200, 800);
    // Available 1152 x 656: the height limits, 656 / 300.
    EXPECT_FLOAT_EQ(viewer.zoom, 656.0f / 300.0f);
    EXPECT_FLOAT_EQ(viewer.offset.x, (1200 - viewer.zoom * 400) * 0.5f);
    EXPECT_FLOAT_EQ(viewer.offset.y, (800 - 96 - viewer.zoom * 300) * 0.5f);
    EXPECT_FLOAT_EQ(viewer.offset.y, 24.0f);
}

TEST(Viewer, FitClampsTheZoom) {
    struct Case {
        float diagram_width, diagram_height, viewport_width, viewport_height, zoom;
    };
    const Case cases[] = {
        {400, 300, 48, 800, 0.1f},    // the available width counts as 1
        {400, 300, 30, 30, 0.1f},     // both sides below the margins
        {10, 10, 1200, 800, 8.0f},    // a tiny diagram stops at 8x
        {1000, 10, 1048, 2000, 1.0f}, // the width limits
    };
    for (const auto& c : cases) {
        auto viewer = viewer_of(c.diagram_width, c.diagram_height);
        viewer.fit_to_viewport(c.viewport_width, c.viewport_height);
        EXPECT_FLOAT_EQ(viewer.zoom, c.zoom) << c.viewport_width << "x" << c.viewport_height;
    }
}

TEST(Viewer, ZoomAboutKeepsTheAnchoredPoint) {
    auto viewer = viewer_of(400, 300);
    viewer.zoom = 1.0f;
    viewer.offset = {100, 50};
    ViewerPoint anchor{300, 200};
    // The diagram point under the anchor, in diagram units.
    float u = (anchor.x - viewer.offset.x) / viewer.zoom,
          v = (anchor.y - viewer.offset.y) / viewer.zoom;
    viewer.zoom_about(anchor, 2.0f);
    EXPECT_FLOAT_EQ(viewer.offset.x + u * viewer.zoom, anchor.x);
    EXPECT_FLOAT_EQ(viewer.offset.y + v * viewer.zoom, anchor.y);

    // At a limit the zoom and the offset stay.
    viewer.zoom = 8.0f;
    ViewerPoint before = viewer.offset;
    viewer.zoom_about(anchor, 8.0f * 1.25f);
    EXPECT_EQ(viewer.zoom, 8.0f);
    EXPECT_EQ(viewer.offset, before);
}

TEST(Viewer, WheelRule) {
    EXPECT_FLOAT_EQ(viewer_wheel_steps(100, true), 1.0f);
    EXPECT_FLOAT_EQ(viewer_wheel_steps(3, false), 1.0f);
    EXPECT_FLOAT_EQ(viewer_wheel_steps(-300, true), -3.0f);
    EXPECT_EQ(viewer_wheel_steps(0, true), 0.0f);
    EXPECT_FLOAT_EQ(viewer_wheel_zoom(1.0f, 1.0f), 1.1f);
    EXPECT_FLOAT_EQ(viewer_wheel_zoom(2.0f, -1.0f), 2.0f / 1.1f);
}

TEST(Viewer, DragPansByThePointersMovement) {
    auto viewer = viewer_of(400, 300);
    viewer.offset = {10, 20};
    EXPECT_FALSE(viewer.move({5, 5})); // no drag yet
    EXPECT_TRUE(viewer.press({100, 100}, 1, 1200, 800));
    EXPECT_TRUE(viewer.move({130, 90}));
    EXPECT_EQ(viewer.offset, (ViewerPoint{40, 10}));
    EXPECT_TRUE(viewer.release());
    EXPECT_FALSE(viewer.release());
    // A double click fits and ends any drag.
    viewer.press({0, 0}, 1, 1200, 800);
    viewer.press({0, 0}, 2, 1200, 800);
    EXPECT_FALSE(viewer.drag);
    EXPECT_FLOAT_EQ(viewer.zoom, 656.0f / 300.0f);
}

TEST(Viewer, RasterChoiceAndItsFirstInFirstOutCache) {
    auto viewer = viewer_of(400, 300);
    viewer.base_raster = std::make_shared<ui::Raster>(ui::fresh_image_identity(),
                                                      QImage(800, 600, QImage::Format_ARGB32));
    std::vector<std::uint32_t> made;
    RasterAtWidth make = [&](std::uint32_t width) {
        made.push_back(width);
        return std::make_shared<ui::Raster>(ui::fresh_image_identity(),
                                            QImage(int(width), 1, QImage::Format_ARGB32));
    };

    // Widths up to the base raster's own are drawn from it.
    viewer.zoom = 2.0f;
    EXPECT_EQ(viewer.raster_for_frame(1.0f, make), viewer.base_raster);
    EXPECT_TRUE(made.empty());

    // Seven wider widths: the seventh drops the first made.
    for (int step = 1; step <= 7; ++step) {
        viewer.zoom = 2.0f + float(step);
        viewer.raster_for_frame(1.0f, make);
    }
    ASSERT_EQ(viewer.raster_cache.size(), kViewerMaxExtraRasters);
    EXPECT_EQ(viewer.raster_cache.front().first, 1600u);
    EXPECT_EQ(viewer.raster_cache.back().first, 3600u);

    // A width in the cache is a hit; one above 6000 px uses the 6000 px raster.
    std::size_t before = made.size();
    viewer.zoom = 4.0f;
    viewer.raster_for_frame(1.0f, make);
    EXPECT_EQ(made.size(), before);
    viewer.zoom = 8.0f;
    viewer.raster_for_frame(2.0f, make);
    EXPECT_EQ(made.back(), kViewerMaxRasterWidth);

    // A failed raster falls back to the base one and is asked for again next time.
    viewer.zoom = 5.5f;
    EXPECT_EQ(viewer.raster_for_frame(1.0f, [](std::uint32_t) { return ui::RasterPtr(); }),
              viewer.base_raster);
}

TEST(Viewer, ZoomLabel) {
    EXPECT_EQ(viewer_zoom_text(1.25f), "125%");
    EXPECT_EQ(viewer_zoom_text(0.1f), "10%");
    EXPECT_EQ(viewer_zoom_text(8.0f), "800%");
}

} // namespace
} // namespace orvane::reader
