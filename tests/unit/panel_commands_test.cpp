// The tray menu and the text-field menu as the language pack labels them, the tray images, and
// what each command of the dispatcher reaches.
#include "desktop/panel_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/language.h"
#include "webhost/text_menu.h"

namespace tovo::desktop {
namespace {

std::string Labels(const std::vector<platform::MenuEntry>& entries) {
    std::string out;
    for (const auto& e : entries)
        out += (e.command == 0 ? std::string("-")
                               : std::to_string(e.command) + e.caption + (e.checked ? "*" : "")) +
               ";";
    return out;
}

TEST(PanelCommands, MenusInTheirOrder) {
    shell::LanguageStore zh;
    zh.Select(1, "zh-CN");
    EXPECT_EQ(Labels(TrayMenu(zh, false, false)),
              "1005运行;1007免打扰模式;1008恢复备份…;1002设置;1004退出;");
    EXPECT_EQ(
        Labels(TrayMenu(zh, true, true)),
        "2001刷新;2002打开调试;-;-;1005运行;1007免打扰模式*;1008恢复备份…;1002设置;1004退出;");
    EXPECT_EQ(Labels(webhost::TextMenuEntries(zh)),
              "1101撤销(&U);-;1102剪切(&T);1103复制(&C);1104粘贴(&P);1105删除(&D);-;"
              "1106全选(&A);1107删除所有内容(&X);");
}

TEST(PanelCommands, TrayImagesAreBundledPngs) {
    for (int variant : {0, 1, 2, 7, -1}) {
        std::string_view png = TrayIconImage(variant);
        ASSERT_GT(png.size(), 8u) << variant;
        EXPECT_EQ(png.substr(1, 3), "PNG") << variant;
    }
    EXPECT_NE(TrayIconImage(1), TrayIconImage(2));
    EXPECT_EQ(TrayIconImage(0), TrayIconImage(7));
}

TEST(PanelCommands, EachCommandReachesItsTarget) {
    std::vector<std::string> log;
    bool visible = false;
    CommandTargets t;
    t.panelVisible = [&] { return visible; };
    t.setPanelVisible = [&](bool v) { log.push_back(v ? "show" : "hide"); };
    t.togglePanel = [&](bool showOnly) { log.push_back(showOnly ? "showOnly" : "toggle"); };
    t.openSettings = [&] { log.push_back("settings"); };
    t.quit = [&] { log.push_back("quit"); };
    t.runPageScript = [&](const std::string& s) { log.push_back(s); };
    t.editor = [&](platform::EditorCommand c) { log.push_back("edit" + std::to_string(int(c))); };
    t.reloadPage = [&] { log.push_back("reload"); };
    t.developerTools = [&] { log.push_back("devtools"); };
    PanelCommands commands(t);

    struct Case {
        int id;
        std::vector<std::string> log;
    } cases[] = {
        {kCmdShowHide, {"show"}},
        {kCmdSettings, {"settings"}},
        {kCmdAbout, {"settings"}},
        {kCmdQuit, {"quit"}},
        {kCmdRun, {"showOnly", "javascript:modalExecute();"}},
        {kCmdRestore, {"showOnly", "javascript:Fn.menu.top.restoreView();"}},
        {kCmdToggle, {"toggle"}},
        {kCmdUndo, {"edit0"}},
        {kCmdPaste, {"edit3"}},
        {kCmdDeleteAll, {"edit5", "edit4"}},
        {kCmdReload, {"reload"}},
        {kCmdDevTools, {"devtools"}},
        {999, {}},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(commands.Run(c.id), c.id != 999) << c.id;
        EXPECT_EQ(log, c.log) << c.id;
    }
    // 1001 flips the visibility unless a value is given.
    visible = true;
    log.clear();
    commands.Run(kCmdShowHide);
    commands.Run(kCmdShowHide, true, true);
    EXPECT_EQ(log, (std::vector<std::string>{"hide", "show"}));

    EXPECT_FALSE(commands.undisturbed());
    commands.Run(kCmdUndisturbed);
    EXPECT_TRUE(commands.undisturbed());
    commands.Run(kCmdUndisturbed);
    EXPECT_FALSE(commands.undisturbed());
}

}  // namespace
}  // namespace tovo::desktop
