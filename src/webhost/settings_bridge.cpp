#include "webhost/settings_bridge.h"

#include "shell/app_state.h"
#include "shell/config.h"
#include "shell/language.h"
#include "webhost/settings_json.h"

namespace tovo::webhost {

namespace {

// A theme is a file name in the skin folder: no separator, drive or stream colon, control
// character, and not made of dots and blanks only. Empty selects the built-in look.
bool IsSafeThemeName(std::string_view name) {
    if (name.empty()) return true;
    if (name.find_first_not_of(". ") == std::string_view::npos) return false;
    if (name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

const shell::ConfigKey* FindSettingKey(std::string_view key) {
    for (const shell::ConfigKey& k : shell::ConfigKeys()) {
        if (k.name == key) return &k;
    }
    return nullptr;
}

// What a switch or a number may hold: "0" or "1"; an optional sign and decimal digits. Anything
// else would read back as 0 and silently change the setting.
bool FitsType(const shell::ConfigKey& key, std::string_view value) {
    switch (key.type) {
        case shell::ConfigKeyType::Bool: return value == "0" || value == "1";
        case shell::ConfigKeyType::Int: {
            size_t i = (!value.empty() && (value[0] == '-' || value[0] == '+')) ? 1 : 0;
            if (i == value.size() || value.size() - i > 9) return false;
            for (; i < value.size(); ++i) {
                if (value[i] < '0' || value[i] > '9') return false;
            }
            return true;
        }
        case shell::ConfigKeyType::Text: return true;
    }
    return false;
}

size_t CodePoints(std::string_view text) {
    size_t n = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

}  // namespace

SettingsSaveResult SaveSetting(const shell::ConfigStore& config, std::string_view key,
                               std::string_view value) {
    if (key.empty() || key == "null" || key == "undefined") return SettingsSaveResult::NoKey;
    const shell::ConfigKey* setting = FindSettingKey(key);
    if (setting == nullptr) return SettingsSaveResult::UnknownKey;
    if (!FitsType(*setting, value)) return SettingsSaveResult::NotANumber;
    // Line feeds are stored as four characters each.
    size_t stored = CodePoints(value);
    for (char c : value) {
        if (c == '\n') stored += 3;
    }
    if (stored > shell::kMaxValueChars) return SettingsSaveResult::TooLong;
    if (key == "theme" && !IsSafeThemeName(value)) return SettingsSaveResult::BadThemeName;
    return config.file().Write(key, value) ? SettingsSaveResult::Saved
                                           : SettingsSaveResult::WriteFailed;
}

BridgeReply SettingsBridge::Handle(const BridgeRequest& r) {
    const std::string_view type = r.type, action = r.action;
    if (type == "cfg") return Cfg(r);
    if (type == "LANG") {
        if (action != "get" || s_.language == nullptr) return BridgeReply::Nothing();
        return BridgeReply::Text(s_.language->SectionJson(shell::LanguageStore::Section::Set));
    }
    if (type == "resize") {
        if (action != "move") return BridgeReply::Bool(false);
        if (s_.window == nullptr) return BridgeReply::Nothing();
        s_.window->StartMove();
        return BridgeReply::Bool(true);
    }
    if (type == "button") {
        if (s_.window == nullptr) return BridgeReply::Nothing();
        if (action == "1001") {
            s_.window->Close();
            return BridgeReply::Bool(true);
        }
        if (action == "1002") {
            s_.window->ShowDebugMenu();
            return BridgeReply::Bool(true);
        }
        return BridgeReply::Nothing();
    }
    if (type == "menu") {
        if (action != "text" || s_.window == nullptr) return BridgeReply::Nothing();
        s_.window->ShowTextMenu();
        return BridgeReply::Bool(true);
    }
    if (type == "cmd") return Command(r);
    if (type == "usage") {
        if (action != "clear" || !s_.clearUsage) return BridgeReply::Nothing();
        return BridgeReply::Bool(s_.clearUsage());
    }
    return BridgeReply::Nothing();
}

BridgeReply SettingsBridge::Cfg(const BridgeRequest& r) {
    if (s_.config == nullptr) return BridgeReply::Nothing();
    if (r.action == "loadJson") {
        const bool memoryCache = shell::ConfigBool(s_.config->file().Read("MemoryCache", "0")) == 1;
        return BridgeReply::Text(BuildSettingsJson(
            s_.config->config(), s_.app != nullptr ? s_.app->version : std::string(), memoryCache));
    }
    if (r.action == "load") {
        if (r.args[0] != "themeList" || s_.app == nullptr) return BridgeReply::Nothing();
        return BridgeReply::Text(ListThemes(s_.app->dataDir + "skin"));
    }
    if (r.action == "save") {
        const SettingsSaveResult result = SaveSetting(*s_.config, r.args[0], r.args[1]);
        // A save with no key still applies the configuration, as any save does.
        if ((result == SettingsSaveResult::Saved || result == SettingsSaveResult::NoKey) &&
            s_.scheduleReload)
            s_.scheduleReload();
        return BridgeReply::Bool(result == SettingsSaveResult::Saved);
    }
    return BridgeReply::Nothing();
}

BridgeReply SettingsBridge::Command(const BridgeRequest& r) {
    if (r.action == "open") {
        if (s_.launch == nullptr) return BridgeReply::Nothing();
        const std::string& target = r.args[0];
        if (target.empty() || target == "null" || target == "undefined")
            return BridgeReply::Nothing();
        s_.launch->Open(target);
        return BridgeReply::Nothing();
    }
    if (r.action == "keyCapture") {
        if (s_.keyCapture) s_.keyCapture(r.args[0] == "1");
        return BridgeReply::Nothing();
    }
    if (r.action == "hotKeyState") {
        if (!s_.hotkeyState) return BridgeReply::Nothing();
        return BridgeReply::Text(s_.hotkeyState());
    }
    return BridgeReply::Nothing();
}

}  // namespace tovo::webhost
