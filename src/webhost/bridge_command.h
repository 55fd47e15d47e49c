#pragma once
// "tovo --bridge TYPE ACTION [A [B [C [D]]]]": answers one launcher-page bridge request against the
// data folder without opening a window, and prints the reply as JSON.
#include <string>
#include <vector>

#include "webhost/bridge_services.h"

namespace tovo::shell {
struct AppState;
}

namespace tovo::webhost {

/// Services the command line can use besides those it builds itself (settings, language, item
/// database): both may be null.
struct BridgeCommandServices {
    const PathService* paths = nullptr;
    LaunchService* launch = nullptr;
};

/// Answers the request `args` (TYPE, ACTION and up to four arguments; absent ones are
/// "undefined") against the files of `app.dataDir`, and sets `out` to the reply as JSON ("true",
/// "false", a string, or "null" for no value, such as every request that needs a window) plus a
/// line feed. Returns 0; with fewer than two or more than six arguments, sets `out` to a usage
/// text and returns 2.
int RunBridgeCommand(const std::vector<std::string>& args, const shell::AppState& app,
                     const BridgeCommandServices& services, std::string& out);

}  // namespace tovo::webhost
