#pragma once
// The settings record and the configuration store: reading and writing single keys of cfg.ini,
// loading every key into `Config` and applying the settings that act natively, and scheduling
// the reload that follows a save from the settings page.
#include <string>
#include <string_view>

namespace tovo::shell {

/// One field per key of cfg.ini, named exactly after the key, in the file's documented order.
/// Switches and numbers are `int` (switches are 1 exactly when the stored text is "1"); texts are
/// UTF-8. A default-constructed record is all zero / empty, as before the first load; the
/// defaults of the keys are applied by `LoadConfig`.
struct Config {
    int debug = 0;
    int MemoryCache = 0;  // read once at start-up only, never by LoadConfig
    int language = 0;
    int autoStart = 0;
    int newVersionCheck = 0;
    std::string winName;
    std::string theme;
    int hidePanelStart = 0;
    int hidePanelRun = 0;
    int hidePanelKillFocus = 0;
    int notExitClose = 0;
    int lockPanelPosition = 0;
    int lockPanelSize = 0;
    int enableActiveMemoryManagement = 0;
    int autoBack = 0;
    int NotifyIcon = 0;
    int layoutType = 0;
    int listType = 0;
    int listTypeIcon = 0;
    int tipTool = 0;
    int tipToolName = 0;
    int tipToolPath = 0;
    int tipToolParam = 0;
    int tipToolKey = 0;
    int tipToolPriority = 0;
    int tipToolRemark = 0;
    int ThreadRun = 0;
    int disableDoubleClick = 0;
    int mouseMiddleRunAll = 0;
    int disableTabHover = 0;
    int mouseWheelTab = 0;
    int winTop = 0;
    int mouseMiddleTogglePanel = 0;
    int hideNotifyIcon = 0;
    int edgeHide = 0;
    int edgeShowDelay = 0;  // clamped to 0..500 on load
    int winFollowMouse = 0;
    int enableTabHoverDelay = 0;
    int tabHoverDelay = 0;
    int zoomLevel = 0;  // stored as is; the view is zoomed to 70..600 %
    int rightDoublelclickHide = 0;
    int layoutLeftWidth = 0;
    int dblclickNewCategory = 0;
    int dblclickReName = 0;
    int hidePanelMouseOut = 0;
    int dblclickShowTask = 0;
    int mouseMiddleDesktopShow = 0;
    int mouseNotifyIconShow = 0;
    int mouseNotifyIconShowDelay = 0;  // clamped to 0..255 on load
    int fullScreenMode = 0;
    int deskCornerShow = 0;
    int layouNameLine = 0;
    std::string soList;
    int searchPath = 0;
    int searchRemark = 0;
    int searchCondFirstLetter = 0;
    int searchCondPinyin = 0;
    int mouseHotKeyEnable = 0;
    int mouseHotKey = 0;
    int priorityRelativePath = 0;
    int topGroupTip = 0;
    int topBtnSearch = 0;
    int topBtnMenu = 0;
    int topBtnMini = 0;
    int topBtnClose = 0;
    int winOpacity = 0;
    std::string HotKey;
    int HotKeyEnable = 0;
};

}  // namespace tovo::shell
