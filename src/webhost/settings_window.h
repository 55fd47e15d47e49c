#pragma once
// The settings window: a second web-view window made when the user opens the settings and
// destroyed when it closes, one at a time. It carries the settings page, its bridge, its two
// native menus (developer menu, text-field menu) and their commands.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/popup_menu_port.h"
#include "platform/web_engine.h"
#include "platform/window_port.h"
#include "webhost/resource_server.h"
#include "webhost/settings_bridge.h"

namespace tovo::webhost {

/// The address the settings window loads.
inline constexpr const char* kSettingsPageUrl = "tova:set.html";
/// Size of the settings window at 96 DPI.
inline constexpr int kSettingsWidth = 640;
inline constexpr int kSettingsHeight = 470;

/// Commands of the settings window's menus besides the text-field ones.
enum SettingsCommand : int {
    kSettingsClose = 1004,
    kSettingsReload = 2001,
    kSettingsDevTools = 2002,
};

/// The window's place: 640 × 470 scaled by `dpi` / 96 (rounded), centred on `screen`, never
/// above or left of the screen's origin.
platform::WindowRect SettingsWindowRect(int dpi, const platform::WindowRect& screen);
/// The page zoom for `dpi`: round(dpi / 96 × 100) / 100; 1 when the engine already zooms pages
/// by `dpi` itself.
double SettingsZoom(int dpi, bool engineZoomsByDpi = false);

/// What the settings window is built from. Every reference must outlive the window.
struct SettingsWindowParts {
    SettingsWindowParts(shell::AppState& a, shell::ConfigStore& c, shell::LanguageStore& l,
                        platform::WebEngine& e)
        : app(a), config(c), language(l), engine(e) {}

    shell::AppState& app;
    shell::ConfigStore& config;
    shell::LanguageStore& language;
    platform::WebEngine& engine;
    /// Makes the native window (hidden, with the settings window's class and title); nothing
    /// when it cannot be made.
    std::function<std::unique_ptr<platform::HostWindow>()> makeWindow;
    /// Runs a task on the UI thread once the current event has been handled.
    std::function<void(std::function<void()>)> post;
    platform::PopupMenuPort* menus = nullptr;
    /// Services of the resource server; the settings fields are taken from the configuration at
    /// each request.
    ResourceContext resources;
    LaunchService* launch = nullptr;
    /// Schedules the configuration reload after a save.
    std::function<void()> scheduleReload;
    /// Key capture for the hotkey field on or off; may be empty.
    std::function<void(bool on)> keyCapture;
    /// Called when the window has been closed (after its view is gone); may be empty.
    std::function<void()> closed;
    /// The state of the panel hotkey, for the page's hotkey field; may be empty.
    std::function<std::string()> hotkeyState;
    /// Forgets what search has learned; may be empty.
    std::function<bool()> clearUsage;
};

class SettingsWindow final : public SettingsWindowService {
public:
    explicit SettingsWindow(SettingsWindowParts parts);
    ~SettingsWindow() override;

    /// Opens the window, or when it is open centres it again for the current DPI, sets its zoom
    /// and brings it to the front. Returns false when the window or its view cannot be made.
    bool Open();
    bool IsOpen() const { return window_ != nullptr && !closing_; }
    /// Keeps the window above a top-most panel (after each configuration reload).
    void Raise();
    /// Carries out a menu command (1004, 2001, 2002, 1101 to 1107); other numbers do nothing.
    void RunCommand(int command);
    /// Key capture: writes the captured hotkey text into the page's hotkey field.
    void ShowCapturedHotKey(std::string_view hotKey);
    /// What "cmd" "keyCapture" switches (on when the page's hotkey field has the focus, off when
    /// it loses it or the window closes); empty: the request does nothing.
    void SetKeyCaptureHandler(std::function<void(bool on)> handler);

    platform::HostWindow* window() const { return window_.get(); }
    platform::WebView* view() const { return view_.get(); }
    SettingsBridge& bridge() { return bridge_; }

    // SettingsWindowService
    bool StartMove() override;
    void Close() override;
    void ShowDebugMenu() override;
    void ShowTextMenu() override;

private:
    void ConfigureView();
    void Place();
    void Destroy();

    SettingsWindowParts p_;
    SettingsBridge bridge_;
    std::unique_ptr<platform::HostWindow> window_;
    std::unique_ptr<platform::WebView> view_;
    bool closing_ = false;
    unsigned generation_ = 0;  // tells a pending close of an earlier window from the current one
};

}  // namespace tovo::webhost
