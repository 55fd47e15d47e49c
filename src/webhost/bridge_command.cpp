#include "webhost/bridge_command.h"

#include "shell/app_state.h"
#include "shell/config.h"
#include "shell/language.h"
#include "store/jdb_store.h"
#include "webhost/main_bridge.h"

namespace tovo::webhost {
namespace {

// Every key of cfg.ini into the record, as the program's start-up and load would, without
// applying anything (no window, shortcut, hotkey or timer is touched).
shell::Config ReadConfig(const shell::ConfigFile& file, const shell::AppState& app) {
    shell::Config cfg;
    const shell::ConfigSnapshot snap = file.Snapshot();
    for (const shell::ConfigKey& key : shell::ConfigKeys()) {
        std::string_view def =
            key.name == "winName" ? std::string_view(app.productName) : key.defaultText;
        std::string text = snap.Read(key.name, def);
        switch (key.type) {
            case shell::ConfigKeyType::Bool: cfg.*key.intField = shell::ConfigBool(text); break;
            case shell::ConfigKeyType::Int: cfg.*key.intField = shell::ConfigInt(text); break;
            case shell::ConfigKeyType::Text: cfg.*key.textField = std::move(text); break;
        }
    }
    return cfg;
}

}  // namespace

int RunBridgeCommand(const std::vector<std::string>& args, const shell::AppState& app,
                     const BridgeCommandServices& services, std::string& out) {
    if (args.size() < 2 || args.size() > 6) {
        out = "usage: tovo [--data-dir DIR] --bridge TYPE ACTION [A [B [C [D]]]]\n";
        return 2;
    }
    BridgeRequest request;
    request.type = args[0];
    request.action = args[1];
    for (size_t i = 2; i < args.size(); ++i) request.args[i - 2] = args[i];

    const shell::ConfigFile file(app.cfgPath);
    const shell::Config config = ReadConfig(file, app);
    shell::LanguageStore language;
    language.Select(config.language, app.languageCode);
    store::JdbStore jdb(app.dbPath, app.backupDir);

    MainBridgeServices s;
    s.app = &app;
    s.config = &config;
    s.configFile = &file;
    s.language = &language;
    s.jdb = &jdb;
    s.paths = services.paths;
    s.launch = services.launch;
    MainBridge bridge(std::move(s));
    out = ToJson(bridge.Handle(request)) + "\n";
    return 0;
}

}  // namespace tovo::webhost
