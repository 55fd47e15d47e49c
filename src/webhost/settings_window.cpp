#include "webhost/settings_window.h"

#include <algorithm>
#include <cmath>

#include "shell/app_state.h"
#include "shell/config.h"
#include "shell/language.h"
#include "webhost/page_scripts.h"
#include "webhost/panel_geometry.h"
#include "webhost/text_menu.h"

namespace tovo::webhost {

namespace {

int Scale(int value, int dpi) {
    // MulDiv: rounded to the nearest integer.
    return static_cast<int>((static_cast<long long>(value) * dpi + 48) / 96);
}

platform::ScriptResult ToScript(const BridgeReply& reply) {
    switch (reply.kind) {
        case BridgeReply::Kind::Bool: return platform::ScriptResult::Bool(reply.boolean);
        case BridgeReply::Kind::Text: return platform::ScriptResult::Text(reply.text);
        case BridgeReply::Kind::None: break;
    }
    return platform::ScriptResult::Undefined();
}

}  // namespace

platform::WindowRect SettingsWindowRect(int dpi, const platform::WindowRect& screen) {
    if (dpi <= 0) dpi = 96;
    platform::WindowRect r;
    r.width = Scale(kSettingsWidth, dpi);
    r.height = Scale(kSettingsHeight, dpi);
    r.left = std::max(0, screen.left + screen.width / 2 - r.width / 2);
    r.top = std::max(0, screen.top + screen.height / 2 - r.height / 2);
    return r;
}

double SettingsZoom(int dpi, bool engineZoomsByDpi) {
    if (dpi <= 0 || engineZoomsByDpi) dpi = 96;
    return std::round(dpi / 96.0 * 100.0) / 100.0;
}

SettingsWindow::SettingsWindow(SettingsWindowParts parts)
    : p_(std::move(parts)), bridge_(SettingsBridgeServices{}) {
    SettingsBridgeServices& s = bridge_.services();
    s.app = &p_.app;
    s.config = &p_.config;
    s.language = &p_.language;
    s.launch = p_.launch;
    s.window = this;
    s.scheduleReload = p_.scheduleReload;
    s.keyCapture = p_.keyCapture;
    s.hotkeyState = p_.hotkeyState;
    s.clearUsage = p_.clearUsage;
}

SettingsWindow::~SettingsWindow() {
    Destroy();
}

bool SettingsWindow::Open() {
    if (closing_) Destroy();  // a close is pending: finish it and open anew
    if (window_) {
        Place();
        window_->Show(true);
        if (view_) view_->SetFocus(true);
        return true;
    }
    if (!p_.makeWindow) return false;
    window_ = p_.makeWindow();
    if (!window_) return false;
    view_ = p_.engine.CreateView(*window_);
    if (!view_) {
        window_.reset();
        return false;
    }
    ++generation_;
    view_->SetTransparent(false);
    view_->SetNavigationToNewWindowEnabled(false);
    view_->SetMemoryCacheEnabled(true);
    view_->SetCspCheckEnabled(false);
    view_->SetDeviceParameter("navigator.platform", "Linux");
    window_->SetTopmost(true);
    ConfigureView();
    Place();
    p_.app.settingsWindow = window_->NativeId();
    view_->LoadUrl(kSettingsPageUrl);
    window_->Show(true);
    view_->SetFocus(true);
    return true;
}

void SettingsWindow::Place() {
    const int dpi = p_.app.dpi > 0 ? p_.app.dpi : 96;
    window_->SetFrame(SettingsWindowRect(dpi, window_->PrimaryScreen()));
    if (view_) view_->SetZoomFactor(SettingsZoom(dpi, p_.app.engineZoomsByDpi));
}

void SettingsWindow::ConfigureView() {
    view_->BindFunction("sendMessage_set", 6, [this](const std::vector<std::string>& a) {
        BridgeRequest r;
        r.type = a[0];
        r.action = a[1];
        for (size_t i = 0; i < 4; ++i) r.args[i] = a[i + 2];
        return ToScript(bridge_.Handle(r));
    });
    // Only a sign of debug mode for the page.
    if (p_.config.config().debug == 1) {
        view_->BindFunction("Debug_set", 5, [](const std::vector<std::string>&) {
            return platform::ScriptResult::Undefined();
        });
    }

    platform::HostWindow* window = window_.get();
    platform::PageDialogHandlers dialogs;
    dialogs.alert = [window](const std::string& text) {
        window->ShowNotice(text, "", platform::NoticeIcon::None);
    };
    dialogs.confirm = [window](const std::string& text) { return window->AskYesNo(text, ""); };
    const shell::LanguageStore& language = p_.language;
    dialogs.prompt = [window, &language](const std::string& text, const std::string& def) {
        return window->AskText(text, language.Caption("tips.pleaseEnter"), def);
    };
    view_->SetDialogHandlers(std::move(dialogs));

    view_->SetUrlBeginHandler(
        [this](const std::string& url) -> std::optional<platform::WebResource> {
            ResourceContext ctx = p_.resources;
            const shell::Config& cfg = p_.config.config();
            ctx.debug = cfg.debug == 1;
            ctx.theme = cfg.theme;
            ctx.memoryCache = cfg.MemoryCache == 1;
            std::optional<ResourceAnswer> answer = ServeResource(url, ctx);
            if (!answer) return std::nullopt;
            return platform::WebResource{std::move(answer->bytes), std::move(answer->mimeType)};
        });
}

void SettingsWindow::Raise() {
    if (!IsOpen()) return;
    window_->SetTopmost(true);
}

bool SettingsWindow::StartMove() {
    if (!IsOpen()) return false;
    platform::HostWindow* window = window_.get();
    const unsigned generation = generation_;
    return window->BeginMoveDrag([this, generation] {
        if (generation != generation_ || !IsOpen()) return;
        // Back onto the monitor nearest to it (the full monitor area), as the panel is.
        const platform::WindowRect f = window_->Frame();
        const ScreenRect frame{f.left, f.top, f.width, f.height};
        std::vector<ScreenRect> monitors;
        for (const platform::WindowRect& m : window_->Monitors())
            monitors.push_back({m.left, m.top, m.width, m.height});
        std::optional<ScreenRect> monitor = NearestMonitor(frame, monitors);
        if (!monitor) return;
        if (std::optional<ScreenRect> moved = KeepOnScreen(frame, *monitor))
            window_->Move(moved->left, moved->top);
    });
}

void SettingsWindow::Close() {
    if (!IsOpen()) return;
    window_->Hide();
    if (p_.keyCapture) p_.keyCapture(false);
    closing_ = true;
    // The request that asked for it is still running inside the view: destroy afterwards.
    const unsigned generation = generation_;
    if (!p_.post) {
        Destroy();
        return;
    }
    p_.post([this, generation] {
        if (closing_ && generation == generation_) Destroy();
    });
}

void SettingsWindow::Destroy() {
    const bool had = window_ != nullptr;
    view_.reset();
    window_.reset();
    closing_ = false;
    p_.app.settingsWindow = 0;
    if (had && p_.closed) p_.closed();
}

void SettingsWindow::ShowDebugMenu() {
    if (!IsOpen() || p_.menus == nullptr) return;
    const shell::LanguageStore& l = p_.language;
    std::vector<platform::MenuEntry> entries = {
        {kSettingsReload, l.Caption("menu.refresh")},
        {kSettingsDevTools, l.Caption("menu.openDebug")},
        {0, {}},
        {kSettingsClose, l.Caption("menu.exit")},
    };
    const unsigned generation = generation_;
    p_.menus->ShowAtPointer(*window_, entries, [this, generation](int command) {
        if (generation == generation_) RunCommand(command);
    });
}

void SettingsWindow::ShowTextMenu() {
    if (!IsOpen() || p_.menus == nullptr) return;
    const unsigned generation = generation_;
    p_.menus->ShowAtPointer(*window_, TextMenuEntries(p_.language),
                            [this, generation](int command) {
                                if (generation == generation_) RunCommand(command);
                            });
}

void SettingsWindow::RunCommand(int command) {
    if (!IsOpen()) return;
    switch (command) {
        case kSettingsReload: view_->Reload(); return;
        case kSettingsDevTools: view_->ShowDevTools(); return;
        case kSettingsClose: Close(); return;
        default: RunTextMenuCommand(*view_, command); return;
    }
}

void SettingsWindow::SetKeyCaptureHandler(std::function<void(bool on)> handler) {
    p_.keyCapture = handler;
    bridge_.services().keyCapture = std::move(handler);
}

void SettingsWindow::ShowCapturedHotKey(std::string_view hotKey) {
    if (!IsOpen()) return;
    view_->RunScript(SettingsKeyCaptureScript(hotKey));
}

}  // namespace tovo::webhost
