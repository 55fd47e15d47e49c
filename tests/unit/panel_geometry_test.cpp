#include "webhost/panel_geometry.h"

#include <gtest/gtest.h>

namespace tovo::webhost {
namespace {

using Opt = std::optional<std::string>;

struct GeometryCase {
    const char* name;
    Opt top, left, height, width;
    int dpi;
    ScreenRect expected;
    std::optional<int> zoom;
    bool engineZoomsByDpi = false;
};

TEST(PanelGeometry, CreationRectangle) {
    const GeometryCase cases[] = {
        {"defaults centred", {}, {}, {}, {}, 96, {665, 270, 590, 540}, {}},
        {"saved values used as saved", "-20", "3000", "600", "700", 96, {3000, -20, 700, 600}, {}},
        {"first start at 144 dpi scales and centres",
         {},
         {},
         {},
         {},
         144,
         {517, 135, 885, 810},
         150},
        {"saved height at 144 dpi: no scaling, no zoom",
         "10",
         "20",
         "540",
         "590",
         144,
         {20, 10, 590, 540},
         {}},
        {"width saved but height missing still scales",
         {},
         {},
         {},
         "1000",
         120,
         {335, 202, 1250, 675},
         125},
        {"first start at 168 dpi when the engine zooms by it: the window grows, no zoom stored",
         {},
         {},
         {},
         {},
         168,
         {443, 67, 1033, 945},
         {},
         true},
        {"huge dpi floors the centred position at 0", {}, {}, {}, {}, 480, {0, 0, 2950, 2700}, 500},
        {"damaged size texts fall back to defaults",
         " 7x",
         "abc",
         "0",
         "-5",
         96,
         {0, 7, 590, 540},
         {}},
        {"integer prefix of a text", "12px", "+8", " 400", "300abc", 96, {8, 12, 300, 400}, {}},
    };
    for (const auto& c : cases) {
        PanelGeometryInput in{c.top, c.left, c.height, c.width,
                              c.dpi, 1920,   1080,     c.engineZoomsByDpi};
        PanelGeometry g = ComputePanelGeometry(in);
        EXPECT_EQ(g.rect, c.expected) << c.name << ": got " << g.rect.left << "," << g.rect.top
                                      << " " << g.rect.width << "x" << g.rect.height;
        EXPECT_EQ(g.zoomLevelToStore, c.zoom) << c.name;
    }
}

TEST(PanelGeometry, MulDivRoundsHalfAwayFromZero) {
    EXPECT_EQ(MulDivRound(590, 144, 96), 885);
    EXPECT_EQ(MulDivRound(5, 1, 2), 3);
    EXPECT_EQ(MulDivRound(-5, 1, 2), -3);
    EXPECT_EQ(MulDivRound(7, 1, 0), -1);
    EXPECT_EQ(MulDivRound(2000000000, 4, 2), -1);  // does not fit
}

TEST(PanelGeometry, KeepOnScreen) {
    const ScreenRect monitor{0, 0, 1920, 1080};
    struct Case {
        const char* name;
        ScreenRect panel;
        std::optional<ScreenRect> expected;
    } cases[] = {
        {"inside stays", {100, 100, 590, 540}, {}},
        {"beyond the right edge touches it",
         {1800, 100, 590, 540},
         ScreenRect{1330, 100, 590, 540}},
        {"above and left pulled in", {-50, -10, 590, 540}, ScreenRect{0, 0, 590, 540}},
        {"below the bottom", {10, 900, 590, 540}, ScreenRect{10, 540, 590, 540}},
        {"exactly filling", {0, 0, 1920, 1080}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(KeepOnScreen(c.panel, monitor), c.expected) << c.name;

    // Second monitor to the right, offset vertically.
    const ScreenRect right{1920, 200, 1280, 1024};
    EXPECT_EQ(KeepOnScreen({3000, 100, 590, 540}, right), (ScreenRect{2610, 200, 590, 540}));
}

TEST(PanelGeometry, NearestMonitor) {
    const std::vector<ScreenRect> monitors{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(NearestMonitor({1800, 100, 590, 540}, monitors), monitors[1]);  // overlaps most
    EXPECT_EQ(NearestMonitor({100, 100, 590, 540}, monitors), monitors[0]);
    EXPECT_EQ(NearestMonitor({-900, 100, 590, 540}, monitors), monitors[0]);  // off to the left
    EXPECT_EQ(NearestMonitor({5000, 2000, 10, 10}, monitors), monitors[1]);  // far off bottom-right
    EXPECT_EQ(NearestMonitor({0, 0, 1, 1}, {}), std::nullopt);
}

TEST(PanelGeometry, LayoutKeysAndValues) {
    const std::vector<ScreenRect> one{{0, 0, 1920, 1080}};
    const std::vector<ScreenRect> two{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(LayoutGeometryKey(one), LayoutGeometryKey(one));
    EXPECT_NE(LayoutGeometryKey(one), LayoutGeometryKey(two));
    EXPECT_EQ(LayoutGeometryKey(one).size(), 14u);
    EXPECT_EQ(ParseLayoutGeometry(FormatLayoutGeometry({-20, 5, 590, 540})),
              (ScreenRect{-20, 5, 590, 540}));
    for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "a,2,3,4", "1,2,0,4", "1,2,3,-4", "1,,3,4",
                            "1,2,3,99999999999", "-,2,3,4", "1 ,2,3,4"})
        EXPECT_EQ(ParseLayoutGeometry(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace tovo::webhost
