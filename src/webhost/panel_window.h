#pragma once
// The launcher panel: its creation (geometry, settings, engine, bound functions, dialogs, page
// load, start visibility), keeping it on its monitor, the show request of a second start, and the
// panel operations the page asks for through the bridge.
#include <functional>
#include <memory>
#include <string>

#include "platform/popup_menu_port.h"
#include "platform/web_engine.h"
#include "platform/window_port.h"
#include "webhost/bridge_services.h"
#include "webhost/host_services.h"
#include "webhost/panel_geometry.h"
#include "webhost/resource_server.h"

namespace tovo::shell {
struct AppState;
class ConfigStore;
class LanguageStore;
}  // namespace tovo::shell

namespace tovo::webhost {

class MainBridge;

/// The address the panel loads.
inline constexpr const char* kPanelPageUrl = "file:///tova:Index.html";

/// The text of the box shown when the engine cannot start: names the missing component.
std::string EngineMissingText(const std::string& component);
/// Caption of that box.
inline constexpr const char* kEngineMissingCaption = "DLL ERROR";

/// What the panel is built from. Every reference must outlive the panel.
struct PanelParts {
    shell::AppState& app;
    shell::ConfigStore& config;
    shell::LanguageStore& language;
    platform::HostWindow& window;
    platform::WebEngine& engine;
    MainBridge& bridge;
    /// Services of the resource server (exeDir, paths, icons, memory cache); the settings fields
    /// (debug, theme, memoryCache) are taken from the configuration at each request.
    ResourceContext resources;
    /// Ends the program's loop (a quit without asking, or an accepted quit).
    std::function<void()> quit;
};

class PanelWindow final : public PanelService, public DeveloperService {
public:
    enum class CreateResult {
        Ok,
        EngineMissing,  ///< the engine could not start: "DLL ERROR" was shown; end the process
        ViewFailed,     ///< no view: `tips.creatWinFail` was shown; end the process with code 0
    };

    explicit PanelWindow(PanelParts parts);
    ~PanelWindow() override;

    /// Runs the creation handler. The window is hidden when it is called.
    CreateResult Create();

    /// The view, or null before a successful Create.
    platform::WebView* view() const { return view_.get(); }

    /// Moves the panel back onto its monitor (full monitor area); does nothing during an edge
    /// slide unless `force`.
    void KeepOnScreen(bool force);
    /// Handles a request text of a second start: "@Tova-IPC:WinShow" shows and activates the
    /// panel; anything else is ignored.
    void OnInstanceRequest(const std::string& text);
    /// Shows (and activates) or hides the panel, telling the page.
    void SetVisible(bool visible);
    /// True while the panel window is shown.
    bool IsVisible() const { return p_.window.IsVisible(); }
    /// The request of every trigger (hotkey, tray icon, command line, second start): shows a
    /// hidden panel; a visible one is hidden, unless `showOnly`, or brought to the front instead
    /// when it is not kept above other windows and another window covers it.
    void TogglePanel(bool showOnly);
    /// Answers whether another window covers the visible panel; none: never covered.
    void SetCoverTest(std::function<bool()> covered) { covered_ = std::move(covered); }
    /// Brings the shown panel above the other windows and gives it the focus; none: the window is
    /// shown again and passed through the top-most band.
    void SetRaiser(std::function<void()> raise) { raise_ = std::move(raise); }
    /// Called after every show (true) and hide (false) of the panel.
    void SetVisibilityListener(std::function<void(bool visible)> listener) {
        visibilityListener_ = std::move(listener);
    }
    /// Set while an edge slide moves the panel.
    void SetSliding(bool sliding) { sliding_ = sliding; }
    /// What opens (or raises) the settings window.
    void SetSettingsOpener(std::function<void()> open) { openSettings_ = std::move(open); }
    /// The native menus; without them the text-field menu does nothing.
    void SetMenus(platform::PopupMenuPort* menus) { menus_ = menus; }
    /// Told after the panel was shown (true) or hidden (false).
    void SetVisibilityObserver(std::function<void(bool visible)> observer) {
        visibilityObserver_ = std::move(observer);
    }

    // PanelService
    void Hide() override;
    void HideAfterRun(std::string_view mode) override;
    bool StartMove() override;
    void Quit(bool ask) override;
    void OpenSettings() override;
    void ShowTextMenu() override;

    // DeveloperService (the page function `Debug`)
    void ReloadPage() override;
    void ShowDeveloperTools() override;

private:
    void ConfigureView();

    PanelParts p_;
    std::unique_ptr<platform::WebView> view_;
    bool sliding_ = false;
    bool created_ = false;
    std::function<void()> openSettings_;
    platform::PopupMenuPort* menus_ = nullptr;
    std::function<void(bool)> visibilityObserver_;
    std::function<bool()> covered_;
    std::function<void()> raise_;
    std::function<void(bool)> visibilityListener_;
};

}  // namespace tovo::webhost
