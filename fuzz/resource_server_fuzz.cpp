// URLs from a page: the resource server's routing must answer anything without crashing, and
// never answer a theme or icon request with a file outside the data folder. (Bridge calls are
// fuzzed through their real wire in bridge_wire_fuzz.)
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "webhost/resource_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The first line is the theme setting, the rest the URL.
    const size_t nl = input.find('\n');
    tovo::webhost::ResourceContext ctx;
    ctx.exeDir = "/nonexistent-tovo-fuzz/";
    ctx.cacheDir = "/nonexistent-tovo-fuzz/cache/";
    ctx.debug = size % 2 == 1;
    ctx.memoryCache = size % 3 == 1;
    ctx.theme = std::string(input.substr(0, nl == std::string_view::npos ? 0 : nl));
    const std::string_view url = nl == std::string_view::npos ? input : input.substr(nl + 1);
    (void)tovo::webhost::ServeResource(url, ctx);
    return 0;
}
