// Loading every key of a full cfg.ini and applying it, against reading the file's bytes once.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/files.h"
#include "platform/autostart_port.h"
#include "shell/app_state.h"
#include "shell/config.h"
#include "shell/config_effects.h"
#include "shell/language.h"

namespace {

using namespace tovo;

class NullAutoStart : public platform::AutoStartPort {
public:
    std::string AutoStartShortcutPath(std::string_view) override { return "/autostart/x.desktop"; }
    bool ShortcutExists(const std::string&) override { return true; }
    bool CreateAutoStartShortcut(const platform::AutoStartShortcut&) override { return true; }
    bool RemoveAutoStartShortcut(const std::string&) override { return true; }
};

class NullEffects : public shell::ConfigEffects {
public:
    void SetPanelTopmost(bool) override {}
    void RaiseSettingsWindow() override {}
    void RegisterPanelHotKey(bool, const std::string&) override {}
    void UpdateTrayIcon(bool, int) override {}
    void SetViewZoom(double) override {}
    void SetBorderResize(bool) override {}
    void ReevaluateTrimming() override {}
    void StartMouseHook() override {}
    bool SetCornerPoll(bool) override { return true; }
    bool SetEdgeDocking(bool) override { return true; }
    void KeepPanelOnScreen() override {}
    void SetBackupTimer(bool) override {}
    void RunPanelScript(const std::string&) override {}
    void ShowNotice(const std::string&, const std::string&) override {}
};

// A cfg.ini holding every key (plus the geometry keys), with a few realistic long texts, written
// once per process into its own folder.
const shell::AppState& BenchApp() {
    static shell::AppState app = [] {
        shell::AppState a;
        a.productName = "Tovo";
        a.instanceKey = "8F6F6";
        a.languageCode = "zh-CN";
        a.webReady = 1;
        a.mainWindow = 1;
        a.dataDir = sys::TempDirectory() + "tovo-bench-config" + sys::PathSeparator();
        a.cfgPath = a.dataDir + "cfg.ini";
        sys::MakeDirectories(a.dataDir);
        std::string text = "[cfg]\r\ntop=120\r\nleft=300\r\nheight=540\r\nwidth=590\r\n";
        for (const auto& key : shell::ConfigKeys()) {
            std::string value(key.defaultText);
            if (key.name == "winName") value = "我的启动面板";
            if (key.name == "soList")
                value =
                    "g|Google|true|google|https://www.google.com/search?q=%s#br#"
                    "b|百度|true|baidu|https://www.baidu.com/s?wd=%s#br#"
                    "w|Wikipedia|true|wiki|https://zh.wikipedia.org/wiki/%s";
            text += std::string(key.name) + "=" + value + "\r\n";
        }
        text += "lastCheckUpdateTime=20261213\r\n";
        shell::ConfigFile(a.cfgPath).Write("winName", "");  // creates the file in storage encoding
        sys::WriteFileAtomic(a.cfgPath, text);
        shell::ConfigFile(a.cfgPath).Write("winName", "我的启动面板");  // stored as GBK
        return a;
    }();
    return app;
}

// Reference: the bytes of the file, read once.
void BM_ReadFileBytes(benchmark::State& state) {
    const auto& app = BenchApp();
    for (auto _ : state) benchmark::DoNotOptimize(sys::ReadFile(app.cfgPath));
}
BENCHMARK(BM_ReadFileBytes);

// Every key from one reading of the file, converted by type (step 1 of loading).
void BM_ReadAllKeys(benchmark::State& state) {
    const auto& app = BenchApp();
    shell::ConfigFile file(app.cfgPath);
    for (auto _ : state) {
        auto snap = file.Snapshot();
        int sum = 0;
        for (const auto& key : shell::ConfigKeys())
            sum += static_cast<int>(snap.Read(key.name, key.defaultText).size());
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadAllKeys);

// The same, reading the file afresh for every key, as single reads do.
void BM_ReadAllKeysOneByOne(benchmark::State& state) {
    const auto& app = BenchApp();
    shell::ConfigFile file(app.cfgPath);
    for (auto _ : state) {
        int sum = 0;
        for (const auto& key : shell::ConfigKeys())
            sum += static_cast<int>(file.Read(key.name, key.defaultText).size());
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadAllKeysOneByOne);

// The whole reload: every key, the language packs, every native effect (no-op here).
void BM_LoadAllKeys(benchmark::State& state) {
    const auto& app = BenchApp();
    NullAutoStart autoStart;
    NullEffects effects;
    shell::LanguageStore language;
    shell::ConfigStore store(app, autoStart, effects, language);
    for (auto _ : state) {
        store.LoadAll();
        benchmark::DoNotOptimize(store.config().HotKey.data());
    }
}
BENCHMARK(BM_LoadAllKeys);

}  // namespace
