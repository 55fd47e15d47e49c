// The mouse triggers: the button each `mouseHotKey` value names and what every press and release
// of it does over the desktop, the task list, the program's own windows and other windows.
#include "desktop/mouse_triggers.h"

#include <gtest/gtest.h>

namespace tovo::desktop {
namespace {

TEST(MouseTriggers, ButtonsOfTheSettingValues) {
    EXPECT_EQ(TriggerButtonFor(514), (TriggerButton{1, true}));
    EXPECT_EQ(TriggerButtonFor(517), (TriggerButton{3, true}));
    EXPECT_EQ(TriggerButtonFor(519), (TriggerButton{2, false}));
    EXPECT_EQ(TriggerButtonFor(520), (TriggerButton{2, true}));
    EXPECT_EQ(TriggerButtonFor(523), (TriggerButton{9, true}));  // forward side button
    EXPECT_EQ(TriggerButtonFor(524), (TriggerButton{8, true}));  // back side button
    EXPECT_EQ(TriggerButtonFor(518), std::nullopt);
    EXPECT_EQ(TriggerButtonFor(0), std::nullopt);

    MouseTriggerSettings s;
    EXPECT_EQ(ArmedTriggerButton(s), std::nullopt);  // defaults: nothing grabbed
    s.hotKeyEnable = true;
    EXPECT_EQ(ArmedTriggerButton(s), std::nullopt);  // enabled but no trigger chosen
    s.toggleAnywhere = true;
    EXPECT_EQ(ArmedTriggerButton(s), (TriggerButton{2, false}));
    s.taskListDouble = true;  // the double click replaces the button triggers
    EXPECT_EQ(ArmedTriggerButton(s), std::nullopt);
    s = {};
    s.desktopShow = true;
    s.mouseHotKey = 520;
    EXPECT_EQ(ArmedTriggerButton(s), (TriggerButton{2, true}));
    s.mouseHotKey = 12345;
    EXPECT_EQ(ArmedTriggerButton(s), std::nullopt);
}

TEST(MouseTriggers, DecisionTable) {
    using O = PointerOver;
    MouseTriggerSettings anywhere{.hotKeyEnable = true, .toggleAnywhere = true};
    MouseTriggerSettings desktopOnly{.desktopShow = true};
    MouseTriggerSettings anywhereUnarmed{.hotKeyEnable = false, .toggleAnywhere = true};
    const MouseDecision none{}, take{false, true}, toggle{true, true};
    for (int hotKey : {514, 517, 519, 520, 523, 524}) {
        SCOPED_TRACE(hotKey);
        anywhere.mouseHotKey = desktopOnly.mouseHotKey = anywhereUnarmed.mouseHotKey = hotKey;
        const bool onRelease = TriggerButtonFor(hotKey)->onRelease;
        const MouseDecision claimedPress = onRelease ? take : toggle;
        const MouseDecision claimedRelease = onRelease ? toggle : take;
        struct Case {
            const char* name;
            const MouseTriggerSettings& s;
            O over;
            bool quiet;
            MouseDecision press;
        } cases[] = {
            {"anywhere: desktop", anywhere, O::Desktop, false, claimedPress},
            {"anywhere: task list", anywhere, O::TaskList, false, claimedPress},
            {"anywhere: other window", anywhere, O::Other, false, claimedPress},
            {"anywhere: own window passes", anywhere, O::OwnWindow, false, none},
            {"anywhere: full screen passes", anywhere, O::Other, true, none},
            {"desktop only: desktop", desktopOnly, O::Desktop, false, claimedPress},
            {"desktop only: other window passes", desktopOnly, O::Other, false, none},
            {"desktop only: task list passes", desktopOnly, O::TaskList, false, none},
            {"desktop only: own window passes", desktopOnly, O::OwnWindow, false, none},
            {"desktop only: full screen passes", desktopOnly, O::Desktop, true, none},
            {"trigger not enabled", anywhereUnarmed, O::Desktop, false, none},
        };
        for (const auto& c : cases) {
            MouseDecision press = DecideButtonPress(c.s, c.over, c.quiet);
            EXPECT_EQ(press, c.press) << c.name;
            EXPECT_EQ(DecideButtonRelease(c.s, press.consume),
                      press.consume ? claimedRelease : none)
                << c.name;
        }
    }
}

TEST(MouseTriggers, TaskListDoubleClick) {
    using O = PointerOver;
    TaskListDoubleClick d;
    EXPECT_FALSE(d.OnLeftRelease(1000, O::TaskList, false));
    EXPECT_TRUE(d.OnLeftRelease(1150, O::TaskList, false));
    EXPECT_TRUE(d.OnLeftRelease(1300, O::TaskList, false));   // three quick clicks: two toggles
    EXPECT_FALSE(d.OnLeftRelease(1501, O::TaskList, false));  // 201 ms apart
    EXPECT_FALSE(d.OnLeftRelease(1600, O::Other, false));     // second click elsewhere
    EXPECT_TRUE(d.OnLeftRelease(1700, O::TaskList, false));   // first may be anywhere
    EXPECT_FALSE(d.OnLeftRelease(1750, O::TaskList, true));   // full screen: quiet
    EXPECT_FALSE(d.OnLeftRelease(1800, O::OwnWindow, false));
}

}  // namespace
}  // namespace tovo::desktop
