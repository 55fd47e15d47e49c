#pragma once
// "tovo --bridge ...": one launcher-page request answered without a window, with the real launch
// services behind it so scripts can start items, show files in their folders, copy and write
// desktop shortcuts.
#include <string>
#include <vector>

namespace tovo::shell {
struct AppState;
}
namespace tovo::launch {
class PathVariables;
}

namespace tovo::app {

/// Answers the request, prints the reply on stdout (usage on stderr) and every message a window
/// would have shown on stderr. Returns 0, 1 when such a message was shown, 2 for bad arguments.
int RunBridgeCommandLine(const std::vector<std::string>& args, const shell::AppState& app,
                         const launch::PathVariables& paths);

}  // namespace tovo::app
