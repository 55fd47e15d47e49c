#include "webhost/page_settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "support/default_config.h"

namespace tovo::webhost {
namespace {

using shell::Config;
using Json = nlohmann::ordered_json;

TEST(PageSettings, DefaultsGiveTheDocumentInItsFixedOrder) {
    EXPECT_EQ(
        BuildPageSettingsJson(test::DefaultConfig(), false),
        R"({"isAdmin":false,"getTitle":"Tovo","listType":0,"layoutType":1,"listTypeIcon":0,)"
        R"("tipTool":true,"tipToolName":true,"tipToolPath":true,"tipToolParam":true,)"
        R"("tipToolKey":true,"tipToolPriority":true,"tipToolRemark":true,)"
        R"("disableDoubleClickRun":false,"mouseMiddleRunAll":false,"disableTabHover":true,)"
        R"("mouseWheelTab":false,"winOpacity":100,"enableTabHoverDelay":false,"tabHoverDelay":50,)"
        R"("rightDoublelclickHide":false,"layoutLeftWidth":100,"dblclickNewCategory":true,)"
        R"("dblclickReName":true,"topGroupTip":true,"topBtnSearch":true,"topBtnMenu":true,)"
        R"("topBtnMini":true,"topBtnClose":true,"fullScreenMode":true,"layouNameLine":0,)"
        R"("searchPath":false,"searchRemark":false,"searchCondFirstLetter":true,)"
        R"("searchCondPinyin":true,"learnSearch":false,"theme":"","panelHotKey":"Alt+Space","notifyIcon":true,)"
        R"("soList":[]})");
}

TEST(PageSettings, HowThePanelIsCalledUp) {
    Config config = test::DefaultConfig();
    config.HotKey = "Ctrl+Shift+K";
    config.hideNotifyIcon = 1;
    Json doc = Json::parse(BuildPageSettingsJson(config, false));
    EXPECT_EQ(doc["panelHotKey"], "Ctrl+Shift+K");
    EXPECT_EQ(doc["notifyIcon"], false);
    config.HotKeyEnable = 0;  // a hotkey that is off is no way to call the panel
    doc = Json::parse(BuildPageSettingsJson(config, false));
    EXPECT_EQ(doc["panelHotKey"], "");
}

TEST(PageSettings, EachSwitchDrivesItsOwnMember) {
    struct Case {
        const char* member;
        int Config::*field;
        bool inverted;
    } cases[] = {
        {"tipTool", &Config::tipTool, false},
        {"tipToolName", &Config::tipToolName, false},
        {"tipToolPath", &Config::tipToolPath, false},
        {"tipToolParam", &Config::tipToolParam, false},
        {"tipToolKey", &Config::tipToolKey, false},
        {"tipToolPriority", &Config::tipToolPriority, false},
        {"tipToolRemark", &Config::tipToolRemark, false},
        {"disableDoubleClickRun", &Config::disableDoubleClick, false},
        {"mouseMiddleRunAll", &Config::mouseMiddleRunAll, false},
        {"disableTabHover", &Config::disableTabHover, true},
        {"mouseWheelTab", &Config::mouseWheelTab, false},
        {"enableTabHoverDelay", &Config::enableTabHoverDelay, false},
        {"rightDoublelclickHide", &Config::rightDoublelclickHide, false},
        {"dblclickNewCategory", &Config::dblclickNewCategory, false},
        {"dblclickReName", &Config::dblclickReName, false},
        {"topGroupTip", &Config::topGroupTip, false},
        {"topBtnSearch", &Config::topBtnSearch, false},
        {"topBtnMenu", &Config::topBtnMenu, false},
        {"topBtnMini", &Config::topBtnMini, false},
        {"topBtnClose", &Config::topBtnClose, false},
        {"fullScreenMode", &Config::fullScreenMode, false},
        {"searchPath", &Config::searchPath, false},
        {"searchRemark", &Config::searchRemark, false},
        {"searchCondFirstLetter", &Config::searchCondFirstLetter, false},
        {"searchCondPinyin", &Config::searchCondPinyin, false},
        {"learnSearch", &Config::learnSearch, false},
    };
    const Json base = Json::parse(BuildPageSettingsJson(Config{}, false));
    for (const auto& c : cases) {
        Config config;
        config.*c.field = 1;
        const Json doc = Json::parse(BuildPageSettingsJson(config, false));
        for (const auto& [name, value] : doc.items()) {
            if (name == c.member) {
                EXPECT_EQ(value, !c.inverted) << name;
            } else {
                EXPECT_EQ(value, base[name]) << c.member << " also changed " << name;
            }
        }
    }
    EXPECT_EQ(Json::parse(BuildPageSettingsJson(Config{}, true))["isAdmin"], true);
}

TEST(PageSettings, NumbersAndTitle) {
    Config config;
    config.listType = 2;
    config.layoutType = 4;
    config.listTypeIcon = 1;
    config.winOpacity = 55;
    config.layoutLeftWidth = 180;
    config.layouNameLine = -1;
    config.winName = "My \"panel\" \xE4\xB8\xAD";
    config.tabHoverDelay = -20;
    const Json doc = Json::parse(BuildPageSettingsJson(config, false));
    EXPECT_EQ(doc["listType"], 2);
    EXPECT_EQ(doc["layoutType"], 4);
    EXPECT_EQ(doc["listTypeIcon"], 1);
    EXPECT_EQ(doc["winOpacity"], 55);
    EXPECT_EQ(doc["layoutLeftWidth"], 180);
    EXPECT_EQ(doc["layouNameLine"], -1);
    EXPECT_EQ(doc["getTitle"], config.winName);
    EXPECT_EQ(doc["tabHoverDelay"], 0);  // negative delays reach the page as 0
    config.tabHoverDelay = 300;
    EXPECT_EQ(Json::parse(BuildPageSettingsJson(config, false))["tabHoverDelay"], 300);
}

TEST(PageSettings, SearchEngineLines) {
    struct Case {
        std::string soList;
        std::vector<SearchEngine> engines;
    } cases[] = {
        {"", {}},
        {"g|Google|true|g.png|https://g.example/?q=%s",
         {{"g", "Google", true, "g.png", "https://g.example/?q=%s"}}},
        // Windows line ends, "TRUE" in any case, anything else is false.
        {"a|A|TRUE|a.png|http://a/%s\r\nb|B|false|b.png|http://b/%s\r\nc|C|yes|c.png|http://c\r\n",
         {{"a", "A", true, "a.png", "http://a/%s"},
          {"b", "B", false, "b.png", "http://b/%s"},
          {"c", "C", false, "c.png", "http://c"}}},
        // Four and six fields, and blank lines, are skipped; empty fields still count.
        {"x|X|true|x.png\n\ny|Y|true|y.png|http://y|extra\n||||\nz|Z|True|z.png|http://z",
         {{"", "", false, "", ""}, {"z", "Z", true, "z.png", "http://z"}}},
        {"\xE7\x99\xBE|\xE7\x99\xBE\xE5\xBA\xA6|true||https://b/?wd=%s",
         {{"\xE7\x99\xBE", "\xE7\x99\xBE\xE5\xBA\xA6", true, "", "https://b/?wd=%s"}}},
    };
    for (const auto& c : cases) {
        const auto engines = ParseSearchEngines(c.soList);
        ASSERT_EQ(engines.size(), c.engines.size()) << c.soList;
        for (size_t i = 0; i < engines.size(); ++i) {
            EXPECT_EQ(engines[i].key, c.engines[i].key) << c.soList;
            EXPECT_EQ(engines[i].name, c.engines[i].name) << c.soList;
            EXPECT_EQ(engines[i].encode, c.engines[i].encode) << c.soList;
            EXPECT_EQ(engines[i].ico, c.engines[i].ico) << c.soList;
            EXPECT_EQ(engines[i].url, c.engines[i].url) << c.soList;
        }
    }
}

TEST(PageSettings, SearchEnginesBecomeTheSoListArray) {
    Config config = test::DefaultConfig();
    config.soList =
        "g|Go\"og\\le|TRUE|g.png|https://g/?q=%s\r\nbad|line\r\nb|B|false|b.png|http://b";
    const Json doc = Json::parse(BuildPageSettingsJson(config, false));
    EXPECT_EQ(doc.back(), doc["soList"]);  // still the last member
    EXPECT_EQ(doc["soList"], Json::parse(R"([
        {"key":"g","name":"Go\"og\\le","encode":true,"ico":"g.png","url":"https://g/?q=%s"},
        {"key":"b","name":"B","encode":false,"ico":"b.png","url":"http://b"}])"));
}

TEST(PageSettings, UpdateGate) {
    struct Case {
        std::string today;
        std::string last;
        bool due;
    } cases[] = {
        {"20261213", "20261213", false},  // first call ever: the stored value defaults to today
        {"20261213", "20261211", false},
        {"20261213", "20261210", true},
        {"20261213", "20250101", true},
        {"20270101", "20261231", true},  // a year change counts as many days
        {"20261201", "20261130", true},  // so does a month change
        {"20261213", " 20261210\r", true},
        {"20261213", "20261220", false},  // a date in the future is not due
        // A stored value that is not a number counts as no earlier check.
        {"20261213", "", false},
        {"20261213", "abc", false},
        {"20261213", "2026121x", false},
        {"20261213", "99999999999999999999999", false},
        {"20261213", "9223372036854775807", false},
        {"", "20261210", false},
    };
    for (const auto& c : cases) {
        const UpdateGate gate = CheckUpdateGate(c.today, c.last);
        EXPECT_EQ(gate.due, c.due) << c.today << " / " << c.last;
        EXPECT_EQ(gate.record, c.today) << "today is recorded on every call";
    }
}

}  // namespace
}  // namespace tovo::webhost
