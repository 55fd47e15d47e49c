// Building and serialising the page settings document ("loadCfg" "getJson") from a full record
// with a 20-line search-engine list, against serialising an equally large JSON object built
// directly with the JSON library.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

#include "shell/config.h"
#include "webhost/page_settings.h"

namespace {

using namespace tovo;

std::string TwentyEngines() {
    std::string lines;
    for (int i = 0; i < 20; ++i) {
        if (i) lines += "\r\n";
        lines += "key" + std::to_string(i) + "|\xE6\x90\x9C\xE7\xB4\xA2 " + std::to_string(i) +
                 (i % 2 ? "|TRUE|" : "|false|") + "engine" + std::to_string(i) +
                 ".png|https://search" + std::to_string(i) + ".example.com/s?q=%s&lang=zh";
    }
    return lines;
}

const shell::Config& BenchConfig() {
    static const shell::Config config = [] {
        shell::Config c;
        c.winName = "Tovo \xE5\xBF\xAB\xE9\x80\x9F\xE5\x90\xAF\xE5\x8A\xA8";
        c.layoutType = 1;
        c.tipTool = c.tipToolName = c.tipToolPath = c.tipToolParam = 1;
        c.tipToolKey = c.tipToolPriority = c.tipToolRemark = 1;
        c.tabHoverDelay = 50;
        c.layoutLeftWidth = 100;
        c.dblclickNewCategory = c.dblclickReName = 1;
        c.fullScreenMode = 1;
        c.searchCondFirstLetter = c.searchCondPinyin = 1;
        c.topGroupTip = c.topBtnSearch = c.topBtnMenu = c.topBtnMini = c.topBtnClose = 1;
        c.winOpacity = 100;
        c.soList = TwentyEngines();
        return c;
    }();
    return config;
}

void BM_PageSettingsJson(benchmark::State& state) {
    const shell::Config& config = BenchConfig();
    for (auto _ : state) {
        std::string json = webhost::BuildPageSettingsJson(config, false);
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_PageSettingsJson);

// Reference: the same work with the JSON library used directly: the soList text split by the
// same parser, every member set on an ordered JSON object by name, then dumped.
void BM_ReferenceOrderedJson(benchmark::State& state) {
    const shell::Config& c = BenchConfig();
    for (auto _ : state) {
        const auto engines = webhost::ParseSearchEngines(c.soList);
        nlohmann::ordered_json doc = nlohmann::ordered_json::object();
        doc["isAdmin"] = false;
        doc["getTitle"] = c.winName;
        doc["listType"] = c.listType;
        doc["layoutType"] = c.layoutType;
        doc["listTypeIcon"] = c.listTypeIcon;
        doc["tipTool"] = c.tipTool != 0;
        doc["tipToolName"] = c.tipToolName != 0;
        doc["tipToolPath"] = c.tipToolPath != 0;
        doc["tipToolParam"] = c.tipToolParam != 0;
        doc["tipToolKey"] = c.tipToolKey != 0;
        doc["tipToolPriority"] = c.tipToolPriority != 0;
        doc["tipToolRemark"] = c.tipToolRemark != 0;
        doc["disableDoubleClickRun"] = c.disableDoubleClick != 0;
        doc["mouseMiddleRunAll"] = c.mouseMiddleRunAll != 0;
        doc["disableTabHover"] = c.disableTabHover == 0;
        doc["mouseWheelTab"] = c.mouseWheelTab != 0;
        doc["winOpacity"] = c.winOpacity;
        doc["enableTabHoverDelay"] = c.enableTabHoverDelay != 0;
        doc["tabHoverDelay"] = c.tabHoverDelay;
        doc["rightDoublelclickHide"] = c.rightDoublelclickHide != 0;
        doc["layoutLeftWidth"] = c.layoutLeftWidth;
        doc["dblclickNewCategory"] = c.dblclickNewCategory != 0;
        doc["dblclickReName"] = c.dblclickReName != 0;
        doc["topGroupTip"] = c.topGroupTip != 0;
        doc["topBtnSearch"] = c.topBtnSearch != 0;
        doc["topBtnMenu"] = c.topBtnMenu != 0;
        doc["topBtnMini"] = c.topBtnMini != 0;
        doc["topBtnClose"] = c.topBtnClose != 0;
        doc["fullScreenMode"] = c.fullScreenMode != 0;
        doc["layouNameLine"] = c.layouNameLine;
        doc["searchPath"] = c.searchPath != 0;
        doc["searchRemark"] = c.searchRemark != 0;
        doc["searchCondFirstLetter"] = c.searchCondFirstLetter != 0;
        doc["searchCondPinyin"] = c.searchCondPinyin != 0;
        doc["learnSearch"] = c.learnSearch != 0;
        auto& list = doc["soList"] = nlohmann::ordered_json::array();
        for (const auto& e : engines) {
            list.push_back({{"key", e.key},
                            {"name", e.name},
                            {"encode", e.encode},
                            {"ico", e.ico},
                            {"url", e.url}});
        }
        std::string json = doc.dump();
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_ReferenceOrderedJson);

}  // namespace
