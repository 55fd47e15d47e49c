#include "webhost/main_bridge.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/local_time.h"
#include "shell/app_state.h"
#include "shell/config.h"
#include "shell/language.h"
#include "store/jdb_store.h"
#include "store/memory_cache.h"
#include "store/stored_text.h"
#include "store/usage_store.h"
#include "webhost/page_settings.h"
#include "webhost/item_id.h"
#include "webhost/page_fonts.h"

namespace tovo::webhost {
namespace {

// Largest "cache/MemoryCacheKey.json" read back (a key per item, a few dozen bytes each).
constexpr unsigned long long kMaxCacheKeyFileBytes = 16ull * 1048576ull;

bool IsAbsent(std::string_view arg) {
    return arg.empty() || arg == "null" || arg == "undefined";
}

std::string ArgumentText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "null";
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The call that tells the page how the making of an item's icon cache file ended; the id is a
// plain number (checked before), so it goes in as it is.
std::string IconCacheDoneScript(std::string_view id, bool written) {
    return "if(window.Fn&&Fn.o&&Fn.o.iconCacheDone)Fn.o.iconCacheDone(\"" + std::string(id) +
           "\"," + (written ? "true" : "false") + ");";
}

}  // namespace

std::string ToJson(const BridgeReply& reply) {
    switch (reply.kind) {
        case BridgeReply::Kind::Bool: return reply.boolean ? "true" : "false";
        case BridgeReply::Kind::Text:
            return nlohmann::json(reply.text)
                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        case BridgeReply::Kind::None: break;
    }
    return "null";
}

std::optional<BridgeRequest> BridgeRequestFromJson(std::string_view json) {
    nlohmann::json parsed = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
    BridgeRequest request;
    request.type = "undefined";
    request.action = "undefined";
    const size_t n = parsed.size();
    if (n > 0) request.type = ArgumentText(parsed[0]);
    if (n > 1) request.action = ArgumentText(parsed[1]);
    for (size_t i = 0; i < 4 && i + 2 < n; ++i) request.args[i] = ArgumentText(parsed[i + 2]);
    return request;
}

BridgeReply MainBridge::Handle(const BridgeRequest& r) {
    return Handle(r.type, r.action, r.args[0], r.args[1], r.args[2], r.args[3]);
}

BridgeReply MainBridge::Handle(std::string_view type, std::string_view action, std::string_view a,
                               std::string_view b, std::string_view c, std::string_view d) {
    if (type == "LANG") return Language(action);
    if (type == "JDB") return Database(action, a);
    if (type == "usage") return Usage(action, a);
    if (type == "search") {
        if (action != "answer" || !s_.searchAnswer) return BridgeReply::Nothing();
        s_.searchAnswer(a, b);
        return BridgeReply::Bool(true);
    }
    if (type == "loadCfg") return LoadCfg(action);
    if (type == "resize") return Resize(action);
    if (type == "button") return Button(action);
    if (type == "button-menu") return ButtonMenu(action);
    if (type == "menu") {
        if (action != "text" || s_.panel == nullptr) return BridgeReply::Nothing();
        s_.panel->ShowTextMenu();
        return BridgeReply::Bool(true);
    }
    if (type == "listIcon") return ListIcon(action, a, b, c, d);
    if (type == "cmd") return Command(action, a, b);
    return BridgeReply::Nothing();
}

BridgeReply MainBridge::Language(std::string_view action) {
    if (action != "get" || s_.language == nullptr) return BridgeReply::Nothing();
    return BridgeReply::Text(s_.language->SectionJson(shell::LanguageStore::Section::Main));
}

BridgeReply MainBridge::Database(std::string_view action, std::string_view a) {
    if (s_.jdb == nullptr) return BridgeReply::Nothing();
    if (action == "load") return BridgeReply::Text(s_.jdb->LoadForPage());
    if (action == "save") return BridgeReply::Bool(s_.jdb->Save(a));
    if (action == "backups") return BridgeReply::Text(store::BackupListJson(s_.jdb->Backups()));
    if (action == "restore")
        return BridgeReply::Bool(s_.jdb->Restore(a) == store::RestoreResult::Done);
    if (action == "mergeCopy") return BridgeReply::Bool(s_.jdb->MergeCopy(a));
    return BridgeReply::Bool(false);
}

BridgeReply MainBridge::Usage(std::string_view action, std::string_view a) {
    if (s_.usage == nullptr) return BridgeReply::Nothing();
    if (action == "load") return BridgeReply::Text(s_.usage->Load());
    if (action == "save") return BridgeReply::Bool(s_.usage->Save(a));
    return BridgeReply::Nothing();
}

std::string MainBridge::Today() const {
    if (s_.today) return s_.today();
    const sys::LocalTime t = sys::LocalNow();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year, t.month, t.day);
    return buf;
}

BridgeReply MainBridge::LoadCfg(std::string_view action) {
    if (action == "getVersion") {
        return BridgeReply::Text(s_.app != nullptr && !s_.app->version.empty()
                                     ? s_.app->version
                                     : std::string(TOVO_VERSION));
    }
    if (s_.config == nullptr) return BridgeReply::Nothing();
    const shell::Config& cfg = *s_.config;
    if (action == "newVersionCheck") return BridgeReply::Bool(cfg.newVersionCheck == 1);
    if (action == "getJson") {
        return BridgeReply::Text(
            BuildPageSettingsJson(cfg, s_.app != nullptr && s_.app->isAdmin != 0));
    }
    if (action == "isAllowUpdates") {
        if (s_.configFile == nullptr) return BridgeReply::Nothing();
        const std::string today = Today();
        UpdateGate gate = CheckUpdateGate(today, s_.configFile->Read("lastCheckUpdateTime", ""));
        s_.configFile->Write("lastCheckUpdateTime", gate.record);
        return BridgeReply::Bool(gate.due);
    }
    if (action == "fontFamily") {
        if (!s_.fontUsable) return BridgeReply::Nothing();
        return BridgeReply::Text(PageFontFamilyCss(s_.fontUsable));
    }
    if (action == "getMemoryCacheKey") {
        if (cfg.MemoryCache != 1) return BridgeReply::Text("{}");
        if (s_.app == nullptr) return BridgeReply::Nothing();
        std::string path = store::MemoryCacheKeyFile(s_.app->cacheDir);
        // A file this large was not written by us: it is not trusted.
        auto size = sys::FileSize(path);
        auto bytes = size && *size <= kMaxCacheKeyFileBytes ? sys::ReadFile(path) : std::nullopt;
        return BridgeReply::Text(bytes ? store::DecodeStoredText(*bytes) : std::string());
    }
    return BridgeReply::Nothing();
}

BridgeReply MainBridge::Resize(std::string_view action) {
    if (action != "move") return BridgeReply::Bool(false);
    if (s_.config != nullptr && s_.config->lockPanelPosition == 1) return BridgeReply::Bool(false);
    if (s_.panel == nullptr) return BridgeReply::Nothing();
    return BridgeReply::Bool(s_.panel->StartMove());
}

BridgeReply MainBridge::Button(std::string_view action) {
    if (s_.panel == nullptr) return BridgeReply::Nothing();
    if (action == "1002") {
        s_.panel->Hide();
        return BridgeReply::Bool(true);
    }
    if (action == "1003") {
        s_.panel->Quit(true);
        return BridgeReply::Bool(true);
    }
    return BridgeReply::Nothing();
}

BridgeReply MainBridge::ButtonMenu(std::string_view action) {
    if (s_.panel == nullptr) return BridgeReply::Nothing();
    if (action == "setting" || action == "about") {
        s_.panel->OpenSettings();
        return BridgeReply::Bool(true);
    }
    if (action == "exit") {
        s_.panel->Quit(false);
        return BridgeReply::Bool(true);
    }
    return BridgeReply::Nothing();
}

BridgeReply MainBridge::ListIcon(std::string_view action, std::string_view a, std::string_view rawB,
                                 std::string_view c, std::string_view d) {
    // The target (b) is path-expanded before the action is looked at.
    const std::string b = s_.paths != nullptr ? s_.paths->Expand(rawB) : std::string(rawB);

    if (action == "RUN") {
        // Item execution applies the hide-after-run rule itself, before and after the start.
        if (s_.launch == nullptr) return BridgeReply::Nothing();
        return BridgeReply::Bool(s_.launch->Run(a, b, c, d));
    }
    if (action == "OPEN") {
        if (a == "fileLocation" && s_.launch != nullptr) s_.launch->OpenFileLocation(b);
        return BridgeReply::Nothing();
    }
    if (action == "COPY") {
        if (a != "CompletePath" || s_.launch == nullptr) return BridgeReply::Nothing();
        return BridgeReply::Bool(s_.launch->CopyCompletePath(b));
    }
    if (action == "CREATE") {
        if (a == "desktopShortcuts") {
            if (s_.launch == nullptr) return BridgeReply::Nothing();
            return BridgeReply::Bool(
                s_.launch->CreateDesktopShortcut(b, c, IsAbsent(d) ? std::string_view() : d));
        }
        if (a == "iconCache") {
            if (s_.icons == nullptr) return BridgeReply::Nothing();
            // The id names a file in the icon cache folder: only plain numbers are taken.
            if (!IsItemId(b)) return BridgeReply::Bool(false);
            const std::string spec = s_.paths != nullptr ? s_.paths->Expand(c) : std::string(c);
            // Made in the background; the tile's icon request waits for it, and the page hears
            // how it ended (a rebuild the user asked for reports a failure).
            const bool queued = s_.icons->QueueIconCache(b, spec);
            if (queued && s_.runPageScript && s_.icons->IsPending(b)) {
                s_.icons->WhenReady(b, [run = s_.runPageScript, id = b](bool written) {
                    run(IconCacheDoneScript(id, written));
                });
            }
            return BridgeReply::Bool(queued);
        }
        return BridgeReply::Nothing();
    }
    if (action == "DEL") {
        if (a == "iconCache" && s_.icons != nullptr && IsItemId(b)) s_.icons->DeleteIconCache(b);
        return BridgeReply::Nothing();
    }
    if (action == "editIcon") {
        if (s_.customIcons == nullptr) return BridgeReply::Nothing();
        return BridgeReply::Text(s_.customIcons->ChooseItemIcon(a, b));
    }
    if (action == "editIconView") {
        if (s_.customIcons == nullptr) return BridgeReply::Nothing();
        return BridgeReply::Text(s_.customIcons->PickIconFromSpec(a));
    }
    return BridgeReply::Nothing();
}

BridgeReply MainBridge::Command(std::string_view action, std::string_view a, std::string_view b) {
    if (action == "keyCapture") {
        if (s_.hotkeys != nullptr) s_.hotkeys->SetKeyCapture(a == "1", b);
        return BridgeReply::Nothing();
    }
    if (action == "RegHotKeyItem") {
        if (s_.hotkeys != nullptr) s_.hotkeys->RegisterItemHotkeys(a);
        return BridgeReply::Nothing();
    }
    if (action == "hotKeyState") {
        if (s_.hotkeys == nullptr) return BridgeReply::Nothing();
        return BridgeReply::Text(s_.hotkeys->PanelHotkeyState());
    }
    if (action == "installedApps") {
        if (!s_.installedApps) return BridgeReply::Nothing();
        return BridgeReply::Text(s_.installedApps());
    }
    if (action == "trayHost") {
        if (!s_.trayHost) return BridgeReply::Nothing();
        return BridgeReply::Bool(s_.trayHost());
    }
    if (action == "hotkeyDialog") {
        if (!s_.hotkeyDialog) return BridgeReply::Nothing();
        return BridgeReply::Text(s_.hotkeyDialog());
    }
    if (action == "setPanelHotKey") {
        if (!s_.setPanelHotKey || IsAbsent(a)) return BridgeReply::Nothing();
        return BridgeReply::Text(s_.setPanelHotKey(a));
    }
    if (action == "enEnvironmentPath") {
        if (s_.paths == nullptr) return BridgeReply::Nothing();
        return BridgeReply::Text(s_.paths->Encode(a));
    }
    if (action == "deEnvironmentPath") {
        if (s_.paths == nullptr) return BridgeReply::Nothing();
        return BridgeReply::Text(s_.paths->Expand(a));
    }
    if (action == "open") {
        if (s_.launch != nullptr) s_.launch->Open(a);
        return BridgeReply::Nothing();
    }
    if (action == "copy") {
        if (s_.launch != nullptr && !IsAbsent(a)) s_.launch->CopyText(a);
        return BridgeReply::Nothing();
    }
    return BridgeReply::Nothing();
}

BridgeReply MainBridge::HandleDebug(std::string_view first, std::string_view second) {
    if (s_.config == nullptr || s_.config->debug != 1) return BridgeReply::Nothing();
    if (first != "debug") return BridgeReply::Bool(false);
    if (s_.developer != nullptr) {
        if (second == "6001")
            s_.developer->ReloadPage();
        else if (second == "6002")
            s_.developer->ShowDeveloperTools();
    }
    return BridgeReply::Nothing();
}

}  // namespace tovo::webhost
