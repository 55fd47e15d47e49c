// The panel's visibility rules as tables: toggle decisions, the run rule, slides at each edge,
// the edge strip, corners, the pointer leaving, following the mouse and the cursor's monitor.
#include "webhost/panel_visibility.h"

#include <gtest/gtest.h>

namespace tovo::webhost {
namespace {

TEST(PanelVisibility, ToggleDecisions) {
    using A = ToggleAction;
    struct Case {
        const char* name;
        ToggleFacts f;
        A expected;
    } cases[] = {
        {"hidden shows", {.visible = false}, A::Show},
        {"hidden, show only, shows", {.visible = false, .showOnly = true}, A::Show},
        {"visible hides", {.visible = true}, A::Hide},
        {"visible, show only, stays", {.visible = true, .showOnly = true}, A::Raise},
        {"covered, not on top: to the front",
         {.visible = true, .keepOnTop = false, .covered = true},
         A::BringToFront},
        {"covered but kept on top: hides",
         {.visible = true, .keepOnTop = true, .covered = true},
         A::Hide},
        {"edge docking, hidden: slides in", {.visible = false, .edgeHide = true}, A::SlideIn},
        {"edge docking, visible: slides out", {.visible = true, .edgeHide = true}, A::SlideOut},
        {"edge docking, visible, show only: stays",
         {.visible = true, .showOnly = true, .edgeHide = true},
         A::Raise},
        {"edge docking with follow mouse: plain show",
         {.visible = false, .edgeHide = true, .followMouse = true},
         A::Show},
        {"edge docking with follow mouse: plain hide",
         {.visible = true, .edgeHide = true, .followMouse = true},
         A::Hide},
        {"during a slide: dropped",
         {.visible = true, .edgeHide = true, .sliding = true},
         A::Nothing},
        {"hidden, full screen in front: nothing", {.visible = false, .quiet = true}, A::Nothing},
        {"visible, full screen: nothing", {.visible = true, .quiet = true}, A::Nothing},
        {"docked, full screen: nothing",
         {.visible = false, .edgeHide = true, .quiet = true},
         A::Nothing},
    };
    for (const auto& c : cases) EXPECT_EQ(DecideToggle(c.f), c.expected) << c.name;

    // Do not disturb counts as full screen; callers test it only with fullScreenMode on.
    EXPECT_TRUE(IsFullScreenActive(true, false));
    EXPECT_TRUE(IsFullScreenActive(false, true));
    EXPECT_FALSE(IsFullScreenActive(false, false));
}

TEST(PanelVisibility, HideAfterRunOverModeWords) {
    using A = AfterRunAction;
    struct Case {
        std::string_view mode;
        bool visible, edgeHide, hidePanelRun;
        A expected;
    } cases[] = {
        {"null", true, false, true, A::Hide},
        {"admin", true, true, true, A::Toggle},
        {"mini|pc-3", true, false, true, A::Hide},
        {"null|noHide", true, false, true, A::Nothing},
        {"admin|NOHIDE|pc-2", true, true, true, A::Nothing},
        {"free|nohide", true, false, true, A::Nothing},
        {"NoHiDe", true, false, true, A::Nothing},
        {"null", false, false, true, A::Nothing},  // already hidden
        {"null", true, true, false, A::Nothing},   // hiding after a run is off
        {"", true, false, true, A::Hide},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecideHideAfterRun(c.mode, c.visible, c.edgeHide, c.hidePanelRun), c.expected)
            << c.mode << " visible=" << c.visible << " edge=" << c.edgeHide;
    }
}

TEST(PanelVisibility, SlidesAtEachEdgeLeaveAStripAndComeBack) {
    const ScreenRect screen{0, 0, 1280, 800};
    struct Case {
        ScreenEdge edge;
        ScreenRect docked;
        ScreenPoint hiddenAt;
        size_t outSteps, inSteps;
    } cases[] = {
        {ScreenEdge::Top, {100, 0, 590, 540}, {100, -536}, 12, 11},
        {ScreenEdge::Bottom, {100, 260, 590, 540}, {100, 796}, 12, 11},
        {ScreenEdge::Left, {0, 100, 590, 540}, {-586, 100}, 13, 12},
        {ScreenEdge::Right, {690, 100, 590, 540}, {1276, 100}, 13, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.edge));
        ASSERT_EQ(DockedEdge(c.docked, screen), c.edge);
        auto out = SlideOutPath(c.docked, screen, c.edge);
        ASSERT_EQ(out.size(), c.outSteps);
        EXPECT_EQ(out.back(), c.hiddenAt);
        for (size_t i = 0; i + 2 < out.size(); ++i) {
            EXPECT_EQ(std::abs(out[i + 1].x - out[i].x) + std::abs(out[i + 1].y - out[i].y),
                      kSlideStep);
        }
        // 4 pixels of the hidden panel stay on screen, and that strip is found again.
        ScreenRect hidden{c.hiddenAt.x, c.hiddenAt.y, 590, 540};
        const int visibleW = std::min(hidden.right(), screen.right()) - std::max(hidden.left, 0);
        const int visibleH = std::min(hidden.bottom(), screen.bottom()) - std::max(hidden.top, 0);
        EXPECT_EQ(std::min(visibleW, visibleH), kEdgeStrip);
        ASSERT_EQ(HiddenEdge(hidden, screen), c.edge);
        auto in = SlideInPath(hidden, screen, c.edge);
        ASSERT_EQ(in.size(), c.inSteps);
        EXPECT_EQ(in.back(), (ScreenPoint{c.docked.left, c.docked.top}));
    }
    // Top-left corner counts as the top edge; a panel inside the screen is not docked.
    EXPECT_EQ(DockedEdge({0, 0, 590, 540}, screen), ScreenEdge::Top);
    EXPECT_EQ(DockedEdge({100, 100, 590, 540}, screen), ScreenEdge::None);
    EXPECT_EQ(HiddenEdge({100, 100, 590, 540}, screen), ScreenEdge::None);
    EXPECT_TRUE(SlideOutPath({100, 100, 590, 540}, screen, ScreenEdge::None).empty());
    // A primary screen that does not start at 0, 0.
    const ScreenRect shifted{1280, 0, 1920, 1080};
    auto out = SlideOutPath({1280, 300, 590, 540}, shifted, ScreenEdge::Left);
    EXPECT_EQ(out.back(), (ScreenPoint{1280 + 4 - 590, 300}));
}

TEST(PanelVisibility, EdgeStripAndCorners) {
    const ScreenRect screen{0, 0, 1280, 800};
    const ScreenRect hiddenTop{100, -536, 590, 540};  // bottom at 4
    EXPECT_TRUE(EdgeStripHit({300, 0}, hiddenTop, screen));
    EXPECT_TRUE(EdgeStripHit({100, 4}, hiddenTop, screen));
    EXPECT_FALSE(EdgeStripHit({300, 5}, hiddenTop, screen));               // below the strip
    EXPECT_FALSE(EdgeStripHit({50, 0}, hiddenTop, screen));                // beside the panel
    EXPECT_FALSE(EdgeStripHit({300, 300}, {100, 100, 590, 540}, screen));  // strictly inside

    // Corners of a second monitor right of the first; right and bottom are exclusive.
    const ScreenRect m{1280, 0, 1920, 1080};
    struct Case {
        const char* name;
        ScreenPoint cursor;
        ScreenRect panel;
        bool hit;
    } cases[] = {
        {"top-left", {1280, 0}, {1280, 0, 590, 540}, true},
        {"top-right", {3199, 0}, {2610, 0, 590, 540}, true},
        {"bottom-left", {1280, 1079}, {1280, 540, 590, 540}, true},
        {"bottom-right", {3199, 1079}, {2610, 540, 590, 540}, true},
        {"cursor in another corner", {1280, 0}, {2610, 540, 590, 540}, false},
        {"panel one pixel off", {3199, 1079}, {2609, 540, 590, 540}, false},
        {"cursor near but not in", {3190, 1079}, {2610, 540, 590, 540}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(CornerHit(c.cursor, c.panel, m), c.hit) << c.name;
}

TEST(PanelVisibility, PointerLeaving) {
    const ScreenRect screen{0, 0, 1280, 800};
    using A = LeaveAction;
    struct Case {
        const char* name;
        ScreenRect panel;
        bool edge, corner, mouseOut, sliding;
        A expected;
    } cases[] = {
        {"docked at the top slides out",
         {100, 0, 590, 540},
         true,
         false,
         false,
         false,
         A::SlideOut},
        {"edge docking, mid-screen: nothing",
         {100, 100, 590, 540},
         true,
         false,
         true,
         false,
         A::Nothing},
        {"corner docking, in a corner: hides",
         {690, 260, 590, 540},
         false,
         true,
         false,
         false,
         A::Hide},
        {"corner docking, on an edge only: nothing",
         {100, 0, 590, 540},
         false,
         true,
         false,
         false,
         A::Nothing},
        {"mouse-out hides", {100, 100, 590, 540}, false, false, true, false, A::Hide},
        {"nothing asked", {100, 100, 590, 540}, false, false, false, false, A::Nothing},
        {"during a slide: nothing", {100, 0, 590, 540}, true, false, true, true, A::Nothing},
    };
    for (const auto& c : cases) {
        LeaveFacts f{c.panel, screen, screen, c.edge, c.corner, c.mouseOut, c.sliding};
        EXPECT_EQ(DecideMouseLeave(f), c.expected) << c.name;
    }
}

TEST(PanelVisibility, FollowMouseAndCursorMonitor) {
    const ScreenRect screen{0, 0, 1280, 800};
    const ScreenRect size{0, 0, 590, 540};
    EXPECT_EQ(FollowMousePlace({0, 0}, size, screen), (ScreenRect{0, 0, 590, 540}));
    EXPECT_EQ(FollowMousePlace({640, 400}, size, screen), (ScreenRect{345, 130, 590, 540}));
    EXPECT_EQ(FollowMousePlace({1279, 799}, size, screen), (ScreenRect{690, 260, 590, 540}));
    // Larger than the screen: the top-left corner stays on it.
    EXPECT_EQ(FollowMousePlace({640, 400}, {0, 0, 1400, 900}, screen),
              (ScreenRect{0, 0, 1400, 900}));

    const std::vector<ScreenRect> monitors{{0, 0, 1280, 800}, {1280, -200, 1920, 1080}};
    const ScreenRect saved{100, 50, 590, 540};
    EXPECT_EQ(PlaceOnCursorMonitor(saved, {2000, 300}, monitors),
              (ScreenRect{1380, -150, 590, 540}));
    EXPECT_EQ(PlaceOnCursorMonitor(saved, {500, 500}, monitors), std::nullopt);  // same monitor
    EXPECT_EQ(PlaceOnCursorMonitor(saved, {-50, 500}, monitors), std::nullopt);  // on none
    // Coming from the larger monitor, clamped inside the smaller one.
    EXPECT_EQ(PlaceOnCursorMonitor({2600, 500, 590, 540}, {10, 10}, monitors),
              (ScreenRect{690, 260, 590, 540}));
}

}  // namespace
}  // namespace tovo::webhost
