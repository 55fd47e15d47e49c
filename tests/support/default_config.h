#pragma once
// The settings record as a first start loads it: every key at its documented default.
#include "shell/config.h"

namespace tovo::test {

inline shell::Config DefaultConfig() {
    shell::Config c;
    c.autoStart = 1;
    c.newVersionCheck = 1;
    c.winName = "Tovo";
    c.enableActiveMemoryManagement = 1;
    c.layoutType = 1;
    c.tipTool = c.tipToolName = c.tipToolPath = c.tipToolParam = 1;
    c.tipToolKey = c.tipToolPriority = c.tipToolRemark = 1;
    c.ThreadRun = 1;
    c.winTop = 1;
    c.edgeShowDelay = 100;
    c.tabHoverDelay = 50;
    c.zoomLevel = 100;
    c.layoutLeftWidth = 100;
    c.dblclickNewCategory = c.dblclickReName = 1;
    c.mouseNotifyIconShowDelay = 50;
    c.fullScreenMode = 1;
    c.searchCondFirstLetter = c.searchCondPinyin = 1;
    c.mouseHotKey = 519;
    c.topGroupTip = c.topBtnSearch = c.topBtnMenu = c.topBtnMini = c.topBtnClose = 1;
    c.winOpacity = 100;
    c.HotKey = "Alt+Space";
    c.HotKeyEnable = 1;
    return c;
}

}  // namespace tovo::test
