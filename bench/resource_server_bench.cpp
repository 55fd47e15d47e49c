// Answers of the resource server for the files a page load asks for, against the bundle look-up
// alone (the floor: finding the embedded bytes) and a copy of the same bytes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "shell/bundle.h"
#include "webhost/resource_server.h"

namespace {

// The requests of one launcher page load with the default theme, in their page form, and their
// embedded files: the page, its libraries (jQuery, the expression parser and the pinyin table),
// its script, the style sheet compiled at build time, the (empty) theme it checks, the menu
// library it loads after the first frame, and one built-in icon.
const std::vector<std::pair<std::string, std::string>>& PageLoad() {
    static const std::vector<std::pair<std::string, std::string>> requests = {
        {"file:///tova:Index.html", "ui/index.html"},
        {"file:tova:ui/js/lib.js", "ui/js/lib.js"},
        {"file:tova:ui/main.js", "ui/main.js"},
        {"file:tova:ui/main.css", "ui/main.css"},
        {"file:tova:skin/theme.less?1700000000000", ""},
        {"file:tova:ui/js/zui.js", "ui/js/zui.js"},
        {"file:/cache/icon/k1||0||$recycle/", "ui/images/icons/recycle.png"},
    };
    return requests;
}

// A figure over files the program no longer has would be a figure about nothing.
bool PageFilesPresent(benchmark::State& state) {
    for (const auto& [url, file] : PageLoad()) {
        if (!file.empty() && tovo::bundle::Find(file).empty()) {
            state.SkipWithError(("not in the program: " + file).c_str());
            return false;
        }
    }
    return true;
}

void BM_ServeResourcePageLoad(benchmark::State& state) {
    tovo::webhost::ResourceContext ctx;
    ctx.exeDir = "/nonexistent/";
    if (!PageFilesPresent(state)) return;
    size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& [url, file] : PageLoad()) {
            auto answer = tovo::webhost::ServeResource(url, ctx);
            bytes += answer ? answer->bytes.size() : 0;
            benchmark::DoNotOptimize(answer);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(PageLoad().size()));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ServeResourcePageLoad);

void BM_BundleFindAndCopy(benchmark::State& state) {
    if (!PageFilesPresent(state)) return;
    size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& [url, file] : PageLoad()) {
            std::string copy(tovo::bundle::Find(file));
            bytes += copy.size();
            benchmark::DoNotOptimize(copy);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(PageLoad().size()));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_BundleFindAndCopy);

void BM_BundleFindOnly(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& [url, file] : PageLoad())
            benchmark::DoNotOptimize(tovo::bundle::Find(file));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(PageLoad().size()));
}
BENCHMARK(BM_BundleFindOnly);

// One small request: the routing cost without a large copy.
void BM_ServeResourceSmallIcon(benchmark::State& state) {
    tovo::webhost::ResourceContext ctx;
    ctx.exeDir = "/nonexistent/";
    for (auto _ : state)
        benchmark::DoNotOptimize(
            tovo::webhost::ServeResource("file:/cache/icon/k||0||$$volumeUp/", ctx));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ServeResourceSmallIcon);

}  // namespace
