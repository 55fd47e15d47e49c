#pragma once
// Requests of the command line that reach the running copy over the instance channel
// ("@Tova-IPC:" + command), and the answers sent back.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovo::platform {
class InstanceChannel;
}
namespace tovo::shell {
struct AppState;
struct CommandLine;
}  // namespace tovo::shell

namespace tovo::desktop {

/// Where an item sits in the item database: its group id and its own id.
struct ItemRef {
    std::string cid;
    std::string id;
    bool operator==(const ItemRef&) const = default;
};

/// The item of the database text `jdbJson` whose id is `idOrName`, else the first one (groups by
/// "order", items by "o") whose name is exactly `idOrName`. Nothing when there is none or the
/// text is not an item database.
std::optional<ItemRef> FindItem(std::string_view jdbJson, std::string_view idOrName);

/// The script that opens the launcher page's search box with `text` typed into it.
std::string SearchScript(std::string_view text);

/// A question of "tovo --query TEXT": the text, and whether each result also tells how it scored.
struct SearchQuestion {
    std::string text;
    bool explain = false;
};

/// Longest search text a question may carry.
inline constexpr std::size_t kMaxQuestionBytes = 64 * 1024;
/// Longest answer to a question: what both systems' instance channels carry back (1 MiB with its
/// terminating zero).
inline constexpr std::size_t kMaxQuestionAnswerBytes = (std::size_t{1} << 20) - 1;

/// The question of a request text ("@Tova-IPC:" + "Query:" or "Explain:" + text); nothing for
/// any other request.
std::optional<SearchQuestion> ParseSearchQuestion(std::string_view text);

/// The script that asks the launcher page for its result list of the question. The page answers
/// through "search" "answer" `token` and the list as JSON; a page not ready yet answers "".
std::string SearchQuestionScript(std::string_view token, const SearchQuestion& question);

/// What the requests act on. Every member may be empty; its request then fails.
struct PanelRequestHandlers {
    std::function<void(bool showOnly)> toggle;
    std::function<void()> hide;
    std::function<void()> openSettings;
    std::function<void()> quit;
    /// The item database text.
    std::function<std::string()> itemDatabase;
    /// Runs a script in the launcher page.
    std::function<void(const std::string& script)> runPageScript;
    /// The hotkey report.
    std::function<std::string()> hotkeyReport;
    /// Adds the applications of the desktop's menu to the item database.
    std::function<void()> importApps;
};

/// Carries out one request text and returns the answer for the requesting process: empty or a
/// report when it was done, "error: " + a one-line reason when not (unknown command, no such
/// item, not a request). "WinShow" and "Show" show the panel, "Toggle" toggles it, "Hide",
/// "Settings", "Quit", "Run:" + id or name, "Search:" + text, "HotKeys", "ImportApps". A search
/// question is
/// answered by the page (DesktopApp::AnswerRequestLater); here it is an error.
std::string AnswerPanelRequest(std::string_view text, const PanelRequestHandlers& handlers);

/// True when an answer reports a failure.
bool IsErrorAnswer(std::string_view answer);

/// Where a start's messages go: standard output, or standard error when `error`.
using PrintLine = std::function<void(const std::string& text, bool error)>;

/// A start settles with the running copy of its data folder: a command for the running copy
/// (--hide, --settings, --run ...) is handed over and its answer printed; --show and --toggle and a
/// plain start claim the data folder, and a second start asks the first to show its panel (or
/// hands it the request). Returns the exit code when this start ends here; nothing when it is the
/// first copy and goes on to run the desktop (also when the channel fails, after a message). The
/// data folder is made on the way; a folder that cannot be made ends the start with 1.
std::optional<int> SettleWithRunningCopy(platform::InstanceChannel& channel,
                                         const shell::AppState& app, const shell::CommandLine& cl,
                                         const PrintLine& print);

}  // namespace tovo::desktop
