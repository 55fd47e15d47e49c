#pragma once
// What the main bridge hands requests to. Each subsystem implements its interface; the bridge holds
// a pointer per service and answers "no value" for requests whose service is not present, exactly
// like an unknown request.
#include <optional>
#include <string>
#include <string_view>

namespace tovo::webhost {

/// Starting items and the shell operations on their targets. All texts are UTF-8; targets arrive
/// with their path variables already expanded.
class LaunchService {
public:
    virtual ~LaunchService() = default;
    /// "listIcon" "RUN": starts the target in the given run mode ("null", "admin", "mini", "free",
    /// optionally with "|noHide" and "|pc-" + priority code). Returns false when the start failed.
    virtual bool Run(std::string_view mode, std::string_view target, std::string_view parameters,
                     std::string_view directory) = 0;
    /// "cmd" "open": opens a file, folder, built-in target or web address with its default handler.
    virtual void Open(std::string_view target) = 0;
    /// "listIcon" "OPEN" "fileLocation": shows the target in its folder (on a worker thread).
    virtual void OpenFileLocation(std::string_view target) = 0;
    /// "listIcon" "COPY" "CompletePath": returns false when the clipboard could not be set.
    virtual bool CopyCompletePath(std::string_view target) = 0;
    /// "cmd" "copy": copies the text; reports a failure to the user itself.
    virtual void CopyText(std::string_view text) = 0;
    /// "listIcon" "CREATE" "desktopShortcuts": returns false when nothing was written.
    virtual bool CreateDesktopShortcut(std::string_view target, std::string_view name,
                                       std::string_view parameters) = 0;
};

/// Path variables ("%mp%", "%mr%", "%md%", environment variables).
class PathService {
public:
    virtual ~PathService() = default;
    /// The path with its variables expanded.
    virtual std::string Expand(std::string_view path) const = 0;
    /// The path in its portable form (variables put back).
    virtual std::string Encode(std::string_view path) const = 0;
    /// A path inside the data folder written relative to it, so that it still holds when the
    /// data folder is moved or synced to another machine; nothing for any other path.
    virtual std::optional<std::string> InDataFolder(std::string_view path) const = 0;
};

/// The panel window's own operations that pages can ask for.
class PanelService {
public:
    virtual ~PanelService() = default;
    /// Hides the panel ("button" "1002").
    virtual void Hide() = 0;
    /// Applies the hide-after-run rule for a run mode before an item starts.
    virtual void HideAfterRun(std::string_view mode) = 0;
    /// Starts a native drag of the panel and keeps it on screen afterwards; returns when the drag
    /// ends. Returns false when the panel may not move.
    virtual bool StartMove() = 0;
    /// Quits the program; with `ask` the user confirms first.
    virtual void Quit(bool ask) = 0;
    /// Opens the settings window.
    virtual void OpenSettings() = 0;
    /// Shows the native menu of text fields at the cursor.
    virtual void ShowTextMenu() = 0;
};

}  // namespace tovo::webhost
