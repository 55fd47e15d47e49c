#include "webhost/page_settings.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "store/json_document.h"

namespace tovo::webhost {
namespace {

using shell::Config;

// How one member of the page document is taken from the configuration.
enum class Kind { Bool, Number };

struct Member {
    std::string_view name;
    int Config::*field;
    Kind kind;
};

// Members between `getTitle` and `soList` that are a plain copy of a configuration value, in
// document order. The three with a changed name or value are written by hand at their place.
constexpr Member kLeadingMembers[] = {
    {"listType", &Config::listType, Kind::Number},
    {"layoutType", &Config::layoutType, Kind::Number},
    {"listTypeIcon", &Config::listTypeIcon, Kind::Number},
    {"tipTool", &Config::tipTool, Kind::Bool},
    {"tipToolName", &Config::tipToolName, Kind::Bool},
    {"tipToolPath", &Config::tipToolPath, Kind::Bool},
    {"tipToolParam", &Config::tipToolParam, Kind::Bool},
    {"tipToolKey", &Config::tipToolKey, Kind::Bool},
    {"tipToolPriority", &Config::tipToolPriority, Kind::Bool},
    {"tipToolRemark", &Config::tipToolRemark, Kind::Bool},
};

constexpr Member kMiddleMembers[] = {
    {"mouseWheelTab", &Config::mouseWheelTab, Kind::Bool},
    {"winOpacity", &Config::winOpacity, Kind::Number},
    {"enableTabHoverDelay", &Config::enableTabHoverDelay, Kind::Bool},
};

constexpr Member kTrailingMembers[] = {
    {"rightDoublelclickHide", &Config::rightDoublelclickHide, Kind::Bool},
    {"layoutLeftWidth", &Config::layoutLeftWidth, Kind::Number},
    {"dblclickNewCategory", &Config::dblclickNewCategory, Kind::Bool},
    {"dblclickReName", &Config::dblclickReName, Kind::Bool},
    {"topGroupTip", &Config::topGroupTip, Kind::Bool},
    {"topBtnSearch", &Config::topBtnSearch, Kind::Bool},
    {"topBtnMenu", &Config::topBtnMenu, Kind::Bool},
    {"topBtnMini", &Config::topBtnMini, Kind::Bool},
    {"topBtnClose", &Config::topBtnClose, Kind::Bool},
    {"fullScreenMode", &Config::fullScreenMode, Kind::Bool},
    {"layouNameLine", &Config::layouNameLine, Kind::Number},
    {"searchPath", &Config::searchPath, Kind::Bool},
    {"searchRemark", &Config::searchRemark, Kind::Bool},
    {"searchCondFirstLetter", &Config::searchCondFirstLetter, Kind::Bool},
    {"searchCondPinyin", &Config::searchCondPinyin, Kind::Bool},
    {"learnSearch", &Config::learnSearch, Kind::Bool},
};

template <size_t N>
void SetMembers(store::JsonDocument& doc, const Config& config, const Member (&members)[N]) {
    for (const auto& m : members) {
        const int value = config.*m.field;
        if (m.kind == Kind::Bool) {
            doc.SetBool(m.name, value != 0);
        } else {
            doc.SetInt(m.name, value);
        }
    }
}

bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// The whole text, blanks around it aside, as a decimal integer (one leading sign allowed), or
// nothing.
std::optional<std::int64_t> WholeInteger(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Splits a line at the vertical bars into exactly five fields; false for any other count.
bool SplitFiveFields(std::string_view line, std::string_view (&fields)[5]) {
    for (size_t i = 0; i < 5; ++i) {
        const size_t bar = line.find('|');
        const bool last = i == 4;
        if ((bar == std::string_view::npos) != last) return false;  // too few, or too many
        fields[i] = line.substr(0, bar);
        if (!last) line.remove_prefix(bar + 1);
    }
    return true;
}

}  // namespace

std::vector<SearchEngine> ParseSearchEngines(std::string_view soList) {
    std::vector<SearchEngine> engines;
    while (!soList.empty()) {
        const size_t eol = soList.find('\n');
        std::string_view line = soList.substr(0, eol);
        soList = eol == std::string_view::npos ? std::string_view() : soList.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        std::string_view fields[5];
        if (!SplitFiveFields(line, fields)) continue;
        engines.push_back({std::string(fields[0]), std::string(fields[1]),
                           EqualsIgnoringAsciiCase(fields[2], "true"), std::string(fields[3]),
                           std::string(fields[4])});
    }
    return engines;
}

std::string BuildPageSettingsJson(const Config& config, bool isAdmin) {
    store::JsonDocument doc;
    doc.SetBool("isAdmin", isAdmin);
    doc.SetText("getTitle", config.winName);
    SetMembers(doc, config, kLeadingMembers);
    doc.SetBool("disableDoubleClickRun", config.disableDoubleClick != 0);
    doc.SetBool("mouseMiddleRunAll", config.mouseMiddleRunAll != 0);
    // The stored switch means "select a tab on hover"; the page's flag of the same name means
    // the opposite.
    doc.SetBool("disableTabHover", config.disableTabHover == 0);
    SetMembers(doc, config, kMiddleMembers);
    doc.SetInt("tabHoverDelay", std::max(config.tabHoverDelay, 0));
    SetMembers(doc, config, kTrailingMembers);
    // The theme file, so that a theme that does not compile can be named; the search engines stay
    // the last member.
    doc.SetText("theme", config.theme);
    // How the panel is called up, for the empty panel's hint: the hotkey when it is on, and
    // whether the tray icon is shown.
    doc.SetText("panelHotKey", config.HotKeyEnable == 1 ? config.HotKey : std::string());
    doc.SetBool("notifyIcon", config.hideNotifyIcon == 0);

    doc.SetEmptyArray("soList");
    for (const auto& engine : ParseSearchEngines(config.soList)) {
        auto item = doc.AppendObject("soList");
        if (!item) break;
        item->SetText("key", engine.key);
        item->SetText("name", engine.name);
        item->SetBool("encode", engine.encode);
        item->SetText("ico", engine.ico);
        item->SetText("url", engine.url);
    }
    return doc.Serialize();
}

UpdateGate CheckUpdateGate(std::string_view today, std::string_view last) {
    UpdateGate gate;
    gate.record = std::string(today);
    const auto now = WholeInteger(today);
    const auto before = WholeInteger(last);
    // A stored value so large that adding 3 would overflow can never be reached by today.
    gate.due = now && before && *before <= std::numeric_limits<std::int64_t>::max() - 3 &&
               *now >= *before + 3;
    return gate;
}

}  // namespace tovo::webhost
