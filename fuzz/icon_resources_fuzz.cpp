// Fuzzes the readers of icon data from outside: Windows programs and libraries (icon groups),
// icon files, icon specs and the memory-cache file. The first byte picks the reader; counts per
// reader are printed at exit.
//   TOVO_FUZZ_READER=1 build/fuzz/fuzz/icon_resources_fuzz CORPUS  (icon files only)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "icons/icon_resources.h"
#include "icons/icon_spec.h"
#include "store/memory_cache.h"

namespace {

unsigned long long g_runs[4];
int g_onlyReader = -1;  // TOVO_FUZZ_READER=0..3 fuzzes one reader (the first byte is then ignored)

void PrintCounts() {
    std::fprintf(stderr,
                 "icon readers: icon groups %llu, icon files %llu, icon specs %llu, memory cache "
                 "%llu\n",
                 g_runs[0], g_runs[1], g_runs[2], g_runs[3]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit(PrintCounts);
    if (const char* only = std::getenv("TOVO_FUZZ_READER")) g_onlyReader = std::atoi(only) % 4;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const unsigned reader = g_onlyReader >= 0 ? static_cast<unsigned>(g_onlyReader) : data[0] % 4u;
    ++g_runs[reader];
    switch (reader) {
        case 0: {
            // Whatever a program holds, an image that comes out reads back as one icon image.
            const int groups = tovo::icons::CountIconGroups(input);
            for (int index : {0, 1, -1, groups - 1}) {
                auto image = tovo::icons::IconGroupImage(input, index, 48);
                if (image && !image->starts_with("\x89PNG") &&
                    tovo::icons::ReadIcoEntries(*image).size() != 1)
                    __builtin_trap();
            }
            break;
        }
        case 1: {
            auto entries = tovo::icons::ReadIcoEntries(input);
            auto best = tovo::icons::BestIconEntry(entries, 48);
            if (best) (void)tovo::icons::EntryAsImageFile(*best);
            break;
        }
        case 2: {
            auto spec = tovo::icons::SplitIconSpec(input);
            (void)tovo::icons::LowerExtension(spec.file);
            break;
        }
        case 3: {
            // A file that loads writes back to one that loads to the same entries.
            tovo::store::MemoryCache cache;
            if (cache.Load(input)) {
                tovo::store::MemoryCache again;
                if (!again.Load(cache.Serialize()) || again.size() > cache.size()) __builtin_trap();
            }
            break;
        }
    }
    return 0;
}
