#include "webhost/settings_json.h"

#include <iterator>

#include "platform/files.h"
#include "store/json_document.h"

namespace tovo::webhost {
namespace {

using shell::Config;

enum class Kind {
    Bool,     // JSON true/false from a switch
    IntText,  // a number sent as its decimal text
    Number,   // a JSON number
    Text,     // a text field
    MemoryCache,
};

struct Member {
    std::string_view name;
    Kind kind;
    int Config::*number = nullptr;
    std::string Config::*text = nullptr;
};

constexpr Member B(std::string_view name, int Config::*field) {
    return {name, Kind::Bool, field};
}
constexpr Member I(std::string_view name, int Config::*field) {
    return {name, Kind::IntText, field};
}
constexpr Member N(std::string_view name, int Config::*field) {
    return {name, Kind::Number, field};
}
constexpr Member T(std::string_view name, std::string Config::*field) {
    return {name, Kind::Text, nullptr, field};
}

// Every member after `version`, in document order.
constexpr Member kMembers[] = {
    I("language", &Config::language),
    B("autoStart", &Config::autoStart),
    B("hidePanelStart", &Config::hidePanelStart),
    B("winTop", &Config::winTop),
    I("NotifyIcon", &Config::NotifyIcon),
    B("hideNotifyIcon", &Config::hideNotifyIcon),
    B("newVersionCheck", &Config::newVersionCheck),
    B("enableActiveMemoryManagement", &Config::enableActiveMemoryManagement),
    B("fullScreenMode", &Config::fullScreenMode),
    B("autoBack", &Config::autoBack),
    B("priorityRelativePath", &Config::priorityRelativePath),
    {"MemoryCache", Kind::MemoryCache},
    B("ThreadRun", &Config::ThreadRun),
    B("HotKeyEnable", &Config::HotKeyEnable),
    T("HotKey", &Config::HotKey),
    B("mouseMiddleTogglePanel", &Config::mouseMiddleTogglePanel),
    B("notExitClose", &Config::notExitClose),
    B("hidePanelKillFocus", &Config::hidePanelKillFocus),
    B("hidePanelMouseOut", &Config::hidePanelMouseOut),
    B("rightDoublelclickHide", &Config::rightDoublelclickHide),
    B("hidePanelRun", &Config::hidePanelRun),
    B("edgeHide", &Config::edgeHide),
    I("edgeShowDelay", &Config::edgeShowDelay),
    B("winFollowMouse", &Config::winFollowMouse),
    B("disableDoubleClick", &Config::disableDoubleClick),
    B("mouseMiddleRunAll", &Config::mouseMiddleRunAll),
    B("mouseWheelTab", &Config::mouseWheelTab),
    B("disableTabHover", &Config::disableTabHover),
    I("tabHoverDelay", &Config::tabHoverDelay),
    B("dblclickNewCategory", &Config::dblclickNewCategory),
    B("dblclickReName", &Config::dblclickReName),
    B("dblclickShowTask", &Config::dblclickShowTask),
    B("mouseNotifyIconShow", &Config::mouseNotifyIconShow),
    I("mouseNotifyIconShowDelay", &Config::mouseNotifyIconShowDelay),
    B("mouseMiddleDesktopShow", &Config::mouseMiddleDesktopShow),
    B("deskCornerShow", &Config::deskCornerShow),
    B("mouseHotKeyEnable", &Config::mouseHotKeyEnable),
    N("mouseHotKey", &Config::mouseHotKey),
    T("theme", &Config::theme),
    I("zoomLevel", &Config::zoomLevel),
    I("layoutType", &Config::layoutType),
    I("listType", &Config::listType),
    I("listTypeIcon", &Config::listTypeIcon),
    I("layoutLeftWidth", &Config::layoutLeftWidth),
    I("winOpacity", &Config::winOpacity),
    T("winName", &Config::winName),
    B("tipTool", &Config::tipTool),
    B("tipToolName", &Config::tipToolName),
    B("tipToolPath", &Config::tipToolPath),
    B("tipToolParam", &Config::tipToolParam),
    B("tipToolKey", &Config::tipToolKey),
    B("tipToolPriority", &Config::tipToolPriority),
    B("tipToolRemark", &Config::tipToolRemark),
    B("lockPanelPosition", &Config::lockPanelPosition),
    B("lockPanelSize", &Config::lockPanelSize),
    B("topGroupTip", &Config::topGroupTip),
    B("topBtnSearch", &Config::topBtnSearch),
    B("topBtnMenu", &Config::topBtnMenu),
    B("topBtnMini", &Config::topBtnMini),
    B("topBtnClose", &Config::topBtnClose),
    N("layouNameLine", &Config::layouNameLine),
    T("soList", &Config::soList),
    B("searchPath", &Config::searchPath),
    B("searchRemark", &Config::searchRemark),
    B("searchCondFirstLetter", &Config::searchCondFirstLetter),
    B("searchCondPinyin", &Config::searchCondPinyin),
    B("learnSearch", &Config::learnSearch),
    // After the fixed order: the switch of the tab hover delay, beside the delay on the page.
    B("enableTabHoverDelay", &Config::enableTabHoverDelay),
};
static_assert(std::size(kMembers) == 68, "the settings document has 69 members with `version`");

}  // namespace

std::string BuildSettingsJson(const Config& config, std::string_view version,
                              bool memoryCacheStored) {
    store::JsonDocument doc;
    doc.SetText("version", version);
    for (const auto& m : kMembers) {
        switch (m.kind) {
            case Kind::Bool: doc.SetBool(m.name, config.*m.number != 0); break;
            case Kind::IntText: doc.SetText(m.name, std::to_string(config.*m.number)); break;
            case Kind::Number: doc.SetInt(m.name, config.*m.number); break;
            case Kind::Text: doc.SetText(m.name, config.*m.text); break;
            case Kind::MemoryCache: doc.SetBool(m.name, memoryCacheStored); break;
        }
    }
    return doc.Serialize();
}

bool IsThemeFileName(std::string_view name) {
    constexpr std::string_view kExtension = ".less";
    if (name.size() < kExtension.size()) return false;
    const std::string_view tail = name.substr(name.size() - kExtension.size());
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kExtension[i]) return false;
    }
    return true;
}

std::string BuildThemeList(const std::vector<std::string>& fileNames) {
    store::JsonDocument doc;
    doc.SetEmptyArray({});
    for (const auto& name : fileNames) {
        if (IsThemeFileName(name)) doc.SetText("[]", name);
    }
    return doc.Serialize();
}

std::string ListThemes(const std::string& skinDir) {
    return BuildThemeList(sys::ListFiles(skinDir));
}

}  // namespace tovo::webhost
