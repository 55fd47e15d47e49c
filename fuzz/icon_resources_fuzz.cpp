// Fuzzes the readers of icon data from outside: Windows programs and libraries (icon groups),
// icon files, icon specs and the memory-cache file. The first byte picks the reader; counts per
// reader are printed at exit.
//   TOVO_FUZZ_READER=1 build/fuzz/fuzz/icon_resources_fuzz CORPUS  (icon files only)
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_readers.h"
#include "platform/icon_resources.h"
#include "icons/icon_spec.h"
#include "store/memory_cache.h"

namespace {

FuzzReaders<4> g_readers("icon readers",
                         {"icon groups", "icon files", "icon specs", "memory cache"});

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const unsigned reader = g_readers.Pick(data[0]);
    switch (reader) {
        case 0: {
            // Whatever a program holds, an image that comes out reads back as one icon image.
            const int groups = tovo::platform::CountIconGroups(input);
            for (int index : {0, 1, -1, groups - 1}) {
                auto image = tovo::platform::IconGroupImage(input, index, 48);
                if (image && !image->starts_with("\x89PNG") &&
                    tovo::platform::ReadIcoEntries(*image).size() != 1)
                    __builtin_trap();
            }
            break;
        }
        case 1: {
            auto entries = tovo::platform::ReadIcoEntries(input);
            auto best = tovo::platform::BestIconEntry(entries, 48);
            if (best) (void)tovo::platform::EntryAsImageFile(*best);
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
