#include "launch/launch_rules.h"

namespace tovo::launch {
namespace {

char Fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool ContainsNoCase(std::string_view text, std::string_view word) {
    if (word.empty()) return true;
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < word.size() && Fold(text[i + k]) == Fold(word[k])) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

RunVerb VerbOfMode(std::string_view mode) {
    if (ContainsNoCase(mode, "null")) return RunVerb::Open;
    if (ContainsNoCase(mode, "admin")) return RunVerb::Elevated;
    if (ContainsNoCase(mode, "mini")) return RunVerb::Minimized;
    if (ContainsNoCase(mode, "free")) return RunVerb::ChooseApplication;
    return RunVerb::NoRun;
}

std::optional<platform::PriorityLevel> PriorityOfMode(std::string_view mode) {
    std::optional<platform::PriorityLevel> level;
    for (int n = 1; n <= 5; ++n) {
        const char word[] = {'|', 'p', 'c', '-', static_cast<char>('0' + n), '\0'};
        if (ContainsNoCase(mode, word)) level = static_cast<platform::PriorityLevel>(n);
    }
    return level;
}

platform::ShellFolder ShellFolderOfToken(std::string_view token) {
    using platform::ShellFolder;
    struct Row {
        std::string_view token;
        ShellFolder folder;
    };
    static constexpr Row kRows[] = {
        {"$computer", ShellFolder::Computer},     {"$recycle", ShellFolder::RecycleBin},
        {"$controls", ShellFolder::ControlPanel}, {"$connections", ShellFolder::NetworkConnections},
        {"$network", ShellFolder::Network},       {"$printers", ShellFolder::Printers},
        {"$startup", ShellFolder::Startup},       {"$altstartup", ShellFolder::CommonStartup},
    };
    for (const auto& row : kRows) {
        if (row.token == token) return row.folder;
    }
    return ShellFolder::Desktop;
}

std::optional<platform::SystemAction> SystemActionOfToken(std::string_view token) {
    using platform::SystemAction;
    struct Row {
        std::string_view token;
        SystemAction action;
    };
    static constexpr Row kRows[] = {
        {"$$shutdown", SystemAction::PowerOff},
        {"$$reboot", SystemAction::Reboot},
        {"$$dormancy", SystemAction::Hibernate},
        {"$$sleep", SystemAction::Suspend},
        {"$$cancellation", SystemAction::LogOut},
        {"$$lockscreen", SystemAction::LockScreen},
        {"$$closescreen", SystemAction::ScreenOff},
        {"$$disableCloseScreen", SystemAction::KeepAwake},
        {"$$enableCloseScreen", SystemAction::EndKeepAwake},
        {"$$volumeUp", SystemAction::VolumeUp},
        {"$$volumeDown", SystemAction::VolumeDown},
        {"$$volumeMute", SystemAction::VolumeMute},
        {"$$mediaLast", SystemAction::MediaPrevious},
        {"$$mediaPlay", SystemAction::MediaPlayPause},
        {"$$mediaNext", SystemAction::MediaNext},
    };
    for (const auto& row : kRows) {
        if (row.token == token) return row.action;
    }
    return std::nullopt;
}

bool IsWebAddress(std::string_view text) {
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.empty() || !alpha(text[0])) return false;
    std::size_t i = 1;
    while (i < text.size() && (alpha(text[i]) || digit(text[i]) || text[i] == '+' ||
                               text[i] == '-' || text[i] == '.')) {
        ++i;
    }
    return i >= 2 && i < text.size() && text[i] == ':';
}

std::string AddressScheme(std::string_view text) {
    if (!IsWebAddress(text)) return {};
    std::string scheme(text.substr(0, text.find(':')));
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return scheme;
}

bool IsOpenableAddress(std::string_view address) {
    const std::string scheme = AddressScheme(address);
    return !scheme.empty() && scheme != "file" && scheme != "javascript" && scheme != "vbscript" &&
           scheme != "data";
}

std::string_view CaptionKeyOfCode(int code) {
    switch (code) {
        case 2: return "tips.errFNF";
        case 3: return "tips.errPNF";
        case 5: return "tips.errACCESSDENIED";
        case 8: return "tips.errOOM";
        case 26: return "tips.errSHARE";
        case 27: return "tips.errASSOCINCOMPLETE";
        case 28: return "tips.errDDETIMEOUT";
        case 29: return "tips.errDDEFAIL";
        case 30: return "tips.errDDEBUSY";
        case 31: return "tips.errNOASSOC";
        case 32: return "tips.errDLLNOTFOUND";
        default: return {};
    }
}

std::string LaunchErrorText(int code, std::string_view caption, std::string_view file,
                            const LaunchErrorLabels& labels) {
    std::string text = labels.code + std::to_string(code) + "\r\n" + labels.info;
    text += caption;
    text += "\r\n" + labels.path;
    for (char c : file) {
        if (c == '\0') {
            text += "\\0";
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace tovo::launch
