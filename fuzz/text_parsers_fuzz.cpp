// Fuzzes the small text parsers that read outside input: hotkey texts, cfg.ini content, the
// search-engine list, the show request and the page-supplied JSON paths of the update gate.
// The first byte picks the parser; the rest is the input. Counts per parser are printed at exit.
//   TOVO_FUZZ_READER=2 build/fuzz/fuzz/text_parsers_fuzz CORPUS  (search-engine lines only)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "desktop/hotkey_text.h"
#include "shell/command_line.h"
#include "shell/ini_file.h"
#include "webhost/page_settings.h"

namespace {

unsigned long long g_runs[5];
int g_onlyReader = -1;  // TOVO_FUZZ_READER=0..4 fuzzes one parser (the first byte is then ignored)

void PrintCounts() {
    std::fprintf(stderr,
                 "text parsers: hotkey text %llu, cfg.ini %llu, search engines %llu, show request "
                 "%llu, update gate %llu\n",
                 g_runs[0], g_runs[1], g_runs[2], g_runs[3], g_runs[4]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit(PrintCounts);
    if (const char* only = std::getenv("TOVO_FUZZ_READER")) g_onlyReader = std::atoi(only) % 5;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const unsigned parser = g_onlyReader >= 0 ? static_cast<unsigned>(g_onlyReader) : data[0] % 5u;
    ++g_runs[parser];
    switch (parser) {
        case 0: {
            // A parsed hotkey formats back to a text that parses to the same key.
            const auto key = tovo::desktop::ParseHotKey(input);
            const std::string text = tovo::desktop::FormatHotKey(key.keyCode, key.modifiers);
            const auto again = tovo::desktop::ParseHotKey(text);
            if (!text.empty() && (again.keyCode != key.keyCode || again.modifiers != key.modifiers))
                __builtin_trap();
            break;
        }
        case 1: {
            // A value written into any file reads back unchanged.
            const std::string value = "v#" + std::string(input.substr(0, 64));
            auto written = tovo::shell::SetIniValue(input, "cfg", "HotKey", value);
            if (written && tovo::shell::FindIniValue(*written, "cfg", "HotKey") != value)
                __builtin_trap();
            (void)tovo::shell::FindIniValue(input, "cfg", "theme");
            break;
        }
        case 2: (void)tovo::webhost::ParseSearchEngines(input); break;
        case 3: (void)tovo::shell::ParseShowRequest(input); break;
        default: {
            const auto cut = input.size() / 2;
            (void)tovo::webhost::CheckUpdateGate(input.substr(0, cut), input.substr(cut));
            break;
        }
    }
    return 0;
}
