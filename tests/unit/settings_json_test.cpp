#include "webhost/settings_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/default_config.h"
#include "support/temp_dir.h"

namespace tovo::webhost {
namespace {

using shell::Config;
using Json = nlohmann::ordered_json;

TEST(SettingsJson, DefaultsGiveTheDocumentInItsFixedOrder) {
    EXPECT_EQ(BuildSettingsJson(test::DefaultConfig(), "1.2.2", false),
              R"({"version":"1.2.2","language":"0","autoStart":true,"hidePanelStart":false,)"
              R"("winTop":true,"NotifyIcon":"0","hideNotifyIcon":false,"newVersionCheck":true,)"
              R"("enableActiveMemoryManagement":true,"fullScreenMode":true,"autoBack":false,)"
              R"("priorityRelativePath":false,"MemoryCache":false,"ThreadRun":true,)"
              R"("HotKeyEnable":true,"HotKey":"Alt+Space","mouseMiddleTogglePanel":false,)"
              R"("notExitClose":false,"hidePanelKillFocus":false,"hidePanelMouseOut":false,)"
              R"("rightDoublelclickHide":false,"hidePanelRun":false,"edgeHide":false,)"
              R"("edgeShowDelay":"100","winFollowMouse":false,"disableDoubleClick":false,)"
              R"("mouseMiddleRunAll":false,"mouseWheelTab":false,"disableTabHover":false,)"
              R"("tabHoverDelay":"50","dblclickNewCategory":true,"dblclickReName":true,)"
              R"("dblclickShowTask":false,"mouseNotifyIconShow":false,)"
              R"("mouseNotifyIconShowDelay":"50","mouseMiddleDesktopShow":false,)"
              R"("deskCornerShow":false,"mouseHotKeyEnable":false,"mouseHotKey":519,"theme":"",)"
              R"("zoomLevel":"100","layoutType":"1","listType":"0","listTypeIcon":"0",)"
              R"("layoutLeftWidth":"100","winOpacity":"100","winName":"Tovo","tipTool":true,)"
              R"("tipToolName":true,"tipToolPath":true,"tipToolParam":true,"tipToolKey":true,)"
              R"("tipToolPriority":true,"tipToolRemark":true,"lockPanelPosition":false,)"
              R"("lockPanelSize":false,"topGroupTip":true,"topBtnSearch":true,"topBtnMenu":true,)"
              R"("topBtnMini":true,"topBtnClose":true,"layouNameLine":0,"soList":"",)"
              R"("searchPath":false,"searchRemark":false,"searchCondFirstLetter":true,)"
              R"("searchCondPinyin":true,"learnSearch":false,"enableTabHoverDelay":false})");
}

// Every member is named after the cfg.ini key (the record's field) whose value it carries.
#define FIELD(name) \
    { #name, &Config::name }

TEST(SettingsJson, EachSwitchDrivesTheMemberOfItsName) {
    struct Case {
        const char* member;
        int Config::*field;
    } cases[] = {
        FIELD(autoStart),
        FIELD(hidePanelStart),
        FIELD(winTop),
        FIELD(hideNotifyIcon),
        FIELD(newVersionCheck),
        FIELD(enableActiveMemoryManagement),
        FIELD(fullScreenMode),
        FIELD(autoBack),
        FIELD(priorityRelativePath),
        FIELD(ThreadRun),
        FIELD(HotKeyEnable),
        FIELD(mouseMiddleTogglePanel),
        FIELD(notExitClose),
        FIELD(hidePanelKillFocus),
        FIELD(hidePanelMouseOut),
        FIELD(rightDoublelclickHide),
        FIELD(hidePanelRun),
        FIELD(edgeHide),
        FIELD(winFollowMouse),
        FIELD(disableDoubleClick),
        FIELD(mouseMiddleRunAll),
        FIELD(mouseWheelTab),
        FIELD(disableTabHover),
        FIELD(dblclickNewCategory),
        FIELD(dblclickReName),
        FIELD(dblclickShowTask),
        FIELD(mouseNotifyIconShow),
        FIELD(mouseMiddleDesktopShow),
        FIELD(deskCornerShow),
        FIELD(mouseHotKeyEnable),
        FIELD(tipTool),
        FIELD(tipToolName),
        FIELD(tipToolPath),
        FIELD(tipToolParam),
        FIELD(tipToolKey),
        FIELD(tipToolPriority),
        FIELD(tipToolRemark),
        FIELD(lockPanelPosition),
        FIELD(lockPanelSize),
        FIELD(topGroupTip),
        FIELD(topBtnSearch),
        FIELD(topBtnMenu),
        FIELD(topBtnMini),
        FIELD(topBtnClose),
        FIELD(searchPath),
        FIELD(searchRemark),
        FIELD(searchCondFirstLetter),
        FIELD(searchCondPinyin),
        FIELD(learnSearch),
        FIELD(enableTabHoverDelay),
    };
    const Json base = Json::parse(BuildSettingsJson(Config{}, "1", false));
    for (const auto& c : cases) {
        Config config;
        config.*c.field = 1;
        const Json doc = Json::parse(BuildSettingsJson(config, "1", false));
        for (const auto& [name, value] : doc.items()) {
            if (name == c.member) {
                EXPECT_EQ(value, true) << name;  // stored as is: disableTabHover is not inverted
            } else {
                EXPECT_EQ(value, base[name]) << c.member << " also changed " << name;
            }
        }
    }
}

TEST(SettingsJson, NumbersAndTexts) {
    struct Case {
        const char* member;
        int Config::*field;
    } asText[] =
        {
            FIELD(language),
            FIELD(NotifyIcon),
            FIELD(edgeShowDelay),
            FIELD(tabHoverDelay),
            FIELD(mouseNotifyIconShowDelay),
            FIELD(zoomLevel),
            FIELD(layoutType),
            FIELD(listType),
            FIELD(listTypeIcon),
            FIELD(layoutLeftWidth),
            FIELD(winOpacity),
        },
      asNumber[] = {FIELD(mouseHotKey), FIELD(layouNameLine)};
    Config config;
    int value = -3;  // distinct values, negatives included, so a crossed field shows
    for (const auto& c : asText) config.*c.field = value++;
    for (const auto& c : asNumber) config.*c.field = value++;
    config.winName = "Win \"name\" \xE4\xB8\xAD";
    config.theme = "dark.less";
    config.HotKey = "Ctrl+\\";
    config.soList = "a|A|true|a.png|http://a\nb|B|false|b.png|http://b";
    config.MemoryCache = 0;

    const Json doc = Json::parse(BuildSettingsJson(config, "9.8.7", true));
    value = -3;
    for (const auto& c : asText) EXPECT_EQ(doc[c.member], std::to_string(value++)) << c.member;
    for (const auto& c : asNumber) EXPECT_EQ(doc[c.member], value++) << c.member;
    EXPECT_EQ(doc["version"], "9.8.7");
    EXPECT_EQ(doc["winName"], config.winName);
    EXPECT_EQ(doc["theme"], "dark.less");
    EXPECT_EQ(doc["HotKey"], "Ctrl+\\");
    EXPECT_EQ(doc["soList"], config.soList);  // the raw lines, line feed included
    EXPECT_EQ(doc["MemoryCache"], true);      // as cfg.ini holds it now, not the start-up value
    EXPECT_EQ(doc.size(), 69u);
}

#undef FIELD

TEST(SettingsJson, ThemeListKeepsLessFilesInListingOrder) {
    struct Case {
        std::vector<std::string> files;
        std::string list;
    } cases[] = {
        {{}, "[]"},
        {{"readme.txt", "c.less.bak"}, "[]"},
        {{"b.less", "a.LESS", "c.less.bak", "d.Less", "less", "x.css"},
         R"(["b.less","a.LESS","d.Less"])"},
        {{".less", "\xE6\x9A\x97.less"}, "[\".less\",\"\xE6\x9A\x97.less\"]"},
        {{"it's \"mine\".less"}, R"(["it's \"mine\".less"])"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildThemeList(c.files), c.list);
}

TEST(SettingsJson, ThemeListFromTheSkinFolder) {
    test::TempDir dir;
    EXPECT_EQ(ListThemes(dir.path() + "missing"), "[]");
    EXPECT_EQ(ListThemes(dir.path()), "[]");
    for (const char* name : {"a.LESS", "b.less", "c.less.bak"}) {
        ASSERT_TRUE(sys::WriteFileAtomic(dir.path() + name, "@bg: #000;"));
    }
    ASSERT_TRUE(sys::MakeDirectories(dir.path() + "folder.less"));
    std::vector<std::string> names = Json::parse(ListThemes(dir.path()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.LESS", "b.less"}));
}

}  // namespace
}  // namespace tovo::webhost
