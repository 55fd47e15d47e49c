// The icon route: an icon answered from the memory cache, beside the resource server's answer of
// one of the program's own pictures (the reference) and an icon read from its cache file.
#include <benchmark/benchmark.h>

#include <string>

#include "icons/icon_memory.h"
#include "platform/files.h"
#include "store/memory_cache.h"
#include "webhost/resource_server.h"

namespace {

using namespace tovo;

struct IconRouteSetup {
    std::string dir;
    std::string target;
    store::MemoryCache cache;
    icons::IconMemory memory{cache};
    webhost::ResourceContext ctx;

    IconRouteSetup() {
        dir = sys::TempDirectory() + "tovo-icons-bench/";
        sys::MakeDirectories(dir + "cache/icon");
        target = dir + "program";
        sys::WriteFileAtomic(target, "#!/bin/sh\n");
        std::string png(3000, 'p');  // the size of a typical 48 px icon
        png.replace(0, 4, "\x89PNG");
        sys::WriteFileAtomic(dir + "cache/icon/1042.png", png);
        // A memory cache as a panel of 1,000 items leaves it.
        for (int i = 0; i < 1000; ++i) cache.Store("10" + std::to_string(i) + "1700000000000", png);
        ctx.exeDir = dir;
        ctx.cacheDir = dir + "cache/";
        ctx.iconMemory = &memory;
    }
};

IconRouteSetup& Setup() {
    static IconRouteSetup setup;
    return setup;
}

void BM_BuiltinPicture(benchmark::State& state) {
    IconRouteSetup& s = Setup();
    for (auto _ : state) {
        auto answer = webhost::ServeResource("file:/images/search/cmd.png", s.ctx);
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_BuiltinPicture);

void BM_IconFromMemoryCache(benchmark::State& state) {
    IconRouteSetup& s = Setup();
    webhost::ResourceContext ctx = s.ctx;
    ctx.memoryCache = true;
    const std::string url = "file:/cache/icon/10501700000000000||1050||" + s.target + "/";
    // Item 1050 has no cache file: only the memory cache can answer.
    if (!webhost::ServeResource(url, ctx)) state.SkipWithError("the memory cache did not answer");
    for (auto _ : state) {
        auto answer = webhost::ServeResource(url, ctx);
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_IconFromMemoryCache);

void BM_IconFromCacheFile(benchmark::State& state) {
    IconRouteSetup& s = Setup();
    const std::string url = "file:/cache/icon/k||1042||" + s.target + "/";
    for (auto _ : state) {
        auto answer = webhost::ServeResource(url, s.ctx);
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_IconFromCacheFile);

}  // namespace
