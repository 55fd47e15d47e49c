#pragma once
// The command dispatcher behind the tray menu and the page's menu buttons, the tray menu itself,
// and the tray icon's state.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tray_port.h"
#include "platform/web_engine.h"

namespace tovo::shell {
class LanguageStore;
}

namespace tovo::webhost {
class PanelWindow;
}

namespace tovo::desktop {

/// Command ids; the same ids come from the menus and from the page's buttons.
enum PanelCommand : int {
    kCmdShowHide = 1001,     ///< window-level show/hide
    kCmdSettings = 1002,     ///< open the settings window
    kCmdAbout = 1003,        ///< open the settings window
    kCmdQuit = 1004,         ///< quit without asking
    kCmdRun = 1005,          ///< show the panel and open its Run dialog
    kCmdToggle = 1006,       ///< toggle the panel
    kCmdUndisturbed = 1007,  ///< flip the do-not-disturb mode
    kCmdRestore = 1008,      ///< show the panel and open its list of backups to restore
    kCmdUndo = 1101,
    kCmdCut = 1102,
    kCmdCopy = 1103,
    kCmdPaste = 1104,
    kCmdDelete = 1105,
    kCmdSelectAll = 1106,
    kCmdDeleteAll = 1107,
    kCmdReload = 2001,    ///< reload the launcher page
    kCmdDevTools = 2002,  ///< the engine's developer tools
};

/// The tray menu: with `debug` the reload and developer-tools entries and two separators first,
/// then run, do-not-disturb (checked while on), restore a backup, settings, quit; labels from the
/// language pack.
std::vector<platform::MenuEntry> TrayMenu(const shell::LanguageStore& language, bool debug,
                                          bool undisturbed);

/// The bundled tray image of the `NotifyIcon` setting: 1 white, 2 black, anything else colour.
std::string_view TrayIconImage(int variant);

/// What the commands act on. Every member may be empty; its commands then do nothing.
struct CommandTargets {
    std::function<bool()> panelVisible;
    std::function<void(bool visible)> setPanelVisible;
    std::function<void(bool showOnly)> togglePanel;
    std::function<void()> openSettings;
    std::function<void()> quit;
    std::function<void(const std::string& script)> runPageScript;
    std::function<void(platform::EditorCommand command)> editor;
    std::function<void()> reloadPage;
    std::function<void()> developerTools;
};

/// The targets on the launcher panel itself, the same on every platform; page scripts go
/// through `runPageScript`.
CommandTargets PanelTargets(webhost::PanelWindow& panel,
                            std::function<void(const std::string& script)> runPageScript);

class PanelCommands {
public:
    explicit PanelCommands(CommandTargets targets) : t_(std::move(targets)) {}

    /// Carries out command `id`. For kCmdShowHide, `explicitValue` shows (`value` true) or hides
    /// the panel, otherwise its visibility flips. Unknown ids do nothing. Returns false for them.
    bool Run(int id, bool value = false, bool explicitValue = false);

    /// The do-not-disturb mode: while on (and the user asked for quiet in full screen), no
    /// trigger acts.
    bool undisturbed() const { return undisturbed_; }

private:
    CommandTargets t_;
    bool undisturbed_ = false;
};

}  // namespace tovo::desktop
