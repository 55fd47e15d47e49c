#pragma once
// Wiring of the icon service into the Linux program: the extraction processes, the icon cache,
// the memory cache with its files, trimming while the panel is hidden, the custom icon dialogs
// and the quit sequence (page, tray, window close, SIGTERM, SIGHUP and SIGINT all end through it).
#include <functional>
#include <memory>
#include <string>

namespace tovo::shell {
struct AppState;
class ConfigStore;
class LanguageStore;
}  // namespace tovo::shell
namespace tovo::webhost {
class PanelWindow;
class MainBridge;
struct ResourceContext;
}  // namespace tovo::webhost
namespace tovo::platform {
class TimerPort;
class WebEngine;
}  // namespace tovo::platform
namespace tovo::platform::gtk {
class GtkHostWindow;
}
namespace tovo::launch {
class PathVariables;
}

namespace tovo::app {

/// The "createCacheIcon" mode: writes the icon image of `source` to `output` (exit code 0 when
/// written, 1 otherwise), or with "-" for both serves extraction jobs on standard input and
/// output. Needs no display.
int RunCreateCacheIcon(const std::string& source, const std::string& output);

class LinuxIcons {
public:
    /// Start-up step: the memory cache is loaded here when `MemoryCache` is on.
    LinuxIcons(shell::AppState& app, shell::ConfigStore& config, shell::LanguageStore& language,
               const launch::PathVariables& paths);
    ~LinuxIcons();

    /// Hands the services to the bridge and the resource server (before the panel is made).
    void Connect(webhost::MainBridge& bridge, webhost::ResourceContext& resources);
    /// After the panel exists: the quit sequence, trimming, the window's close request and the
    /// termination signals. `endLoop` ends the main loop.
    void Attach(webhost::PanelWindow& panel, platform::gtk::GtkHostWindow& window,
                platform::WebEngine& engine, platform::TimerPort& timers,
                std::function<void()> endLoop);
    /// Runs the quit sequence (writes the cache files, then ends the loop).
    void Quit();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovo::app
