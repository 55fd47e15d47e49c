#pragma once
// The launcher panel: its creation (geometry, settings, engine, bound functions, dialogs, page
// load, start visibility), keeping it on its monitor, the show request of a second start, the
// panel operations the page asks for through the bridge, and its visibility behaviour: toggles,
// slides at a screen edge, the edge and corner polls, hiding on focus loss and mouse-out, and the
// saved geometry (the decisions themselves are in webhost/panel_visibility.h).
#include <functional>
#include <memory>
#include <string>

#include "platform/popup_menu_port.h"
#include "platform/screen_port.h"
#include "platform/timer_port.h"
#include "platform/web_engine.h"
#include "platform/window_port.h"
#include "webhost/bridge_services.h"
#include "webhost/host_services.h"
#include "webhost/panel_geometry.h"
#include "webhost/panel_visibility.h"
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

/// What the panel asks of the desktop around it. Each may be empty.
struct PanelHandlers {
    /// Ends the program's loop (a quit without asking, or an accepted quit).
    std::function<void()> quit;
    /// Opens (or raises) the settings window.
    std::function<void()> openSettings;
    /// The do-not-disturb flag (the tray menu flips it); off when empty.
    std::function<bool()> doNotDisturb;
    /// Answers whether another window covers the visible panel; empty: never covered.
    std::function<bool()> covered;
    /// Brings the shown panel above the other windows and gives it the focus, answering false
    /// when the system offers nothing better; then (or when empty) the window is shown again and
    /// passed through the top-most band.
    std::function<bool()> raise;
    /// Told after every show (true) and hide (false) of the panel.
    std::function<void(bool visible)> visibilityChanged;
    /// Told what the edge and corner polls made of the pointer ("edge 300,1 rest", "corner 0,0
    /// miss"), each time that changes; for tracing.
    std::function<void(const std::string&)> pollTrace;
};

/// What the panel is built from. Every reference must outlive the panel.
struct PanelParts {
    shell::AppState& app;
    shell::ConfigStore& config;
    shell::LanguageStore& language;
    platform::HostWindow& window;
    platform::WebEngine& engine;
    MainBridge& bridge;
    /// Pace the slides, run the edge and corner polls and delay the saving of the geometry.
    platform::TimerPort& timers;
    /// The desktop facts: the pointer, the window in front.
    platform::ScreenPort& screen;
    /// The native menus (the text-field menu).
    platform::PopupMenuPort& menus;
    /// Services of the resource server (exeDir, paths, icons, memory cache); the settings fields
    /// (debug, theme, memoryCache) are taken from the configuration at each request.
    ResourceContext resources;
    PanelHandlers handlers;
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
    /// True while a slide runs (requests are then dropped).
    bool sliding() const { return sliding_; }

    /// Do not disturb is on, or the window in front fills its monitor.
    bool IsFullScreenActive() const;
    /// The triggers keep quiet: `fullScreenMode` is on and IsFullScreenActive.
    bool TriggersQuiet() const;
    /// The request of a mouse trigger or a screen corner: TogglePanel, unless the triggers keep
    /// quiet.
    void TriggerToggle(bool showOnly);

    /// Slides a panel that touches a screen edge out to it, leaving a 4-pixel strip, and hides it.
    /// Returns false, doing nothing, when a slide runs, the view is not there yet, or the panel is
    /// not at an edge.
    bool SlideOutToEdge();
    /// Shows a panel hidden at an edge and slides it in. Returns false when a slide runs, the view
    /// is not there yet, or the panel is visible.
    bool SlideInFromEdge();
    /// Arms (first run at once) or disarms the edge poll; arming slides the panel out. Returns
    /// false when the poll cannot be armed.
    bool SetEdgeDocking(bool docked);
    /// Arms (first run at once) or disarms the screen-corner poll. Returns false when the poll
    /// cannot be armed.
    bool SetCornerPoll(bool armed);
    /// One run of each poll.
    void PollEdge();
    void PollCorner();

    /// The pointer left the panel (not into one of the program's own menus).
    void OnPointerLeft();
    /// The panel lost the focus to a window that is not the program's own.
    void OnFocusLost();
    /// The window was moved or resized: saves the geometry shortly after, when settled and not
    /// locked.
    void OnFrameChanged();
    /// Stores the panel's position and size as the saved geometry and in cfg.ini.
    void SavePanelGeometry();
    /// The geometry the panel opens at.
    const ScreenRect& savedGeometry() const { return saved_; }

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

    /// Timer ids of the panel's behaviour.
    enum TimerId : unsigned {
        kSlideTimer = 61301,
        kEdgePollTimer = 61302,
        kEdgeDelayTimer = 61303,
        kCornerPollTimer = 61304,
        kSaveTimer = 61305,
        kSettleTimer = 61306,
    };
    /// How long the geometry must stay put before it is written, and how long after a slide
    /// moves are still the slide's own.
    static constexpr unsigned kSaveDelayMs = 250;
    static constexpr unsigned kSettleDelayMs = 250;

private:
    void ConfigureView();
    void PlaceOnShow();
    void RunSlide(std::vector<ScreenPoint> path, std::function<void()> done);
    void SlideStep();
    void EndSlide();
    ScreenRect PrimaryRect() const;
    bool ArmPoll(unsigned timerId, bool armed);
    /// The panel's rectangle; a panel hidden at an edge is where its slide left it.
    ScreenRect PanelRect() const;
    std::optional<ScreenPoint> Cursor() const;
    void TracePoll(const char* poll, ScreenPoint at, const char* verdict);

    PanelParts p_;
    std::unique_ptr<platform::WebView> view_;
    bool sliding_ = false;
    bool settled_ = false;
    bool created_ = false;
    bool showFromRequest_ = false;
    bool savePending_ = false;
    ScreenRect saved_;
    std::vector<ScreenPoint> slidePath_;
    size_t slideIndex_ = 0;
    std::function<void()> slideDone_;
    std::optional<ScreenPoint> edgeRest_;
    std::optional<ScreenRect> dockedStrip_;
    bool edgePoll_ = false;
    bool cornerPoll_ = false;
    bool watching_ = false;
    std::string lastPollTrace_;
};

}  // namespace tovo::webhost
