// Fuzzes the small text parsers that read outside input: hotkey texts, cfg.ini content, the
// search-engine list, the show request and the page-supplied JSON paths of the update gate.
// The first byte picks the parser; the rest is the input. Counts per parser are printed at exit.
//   TOVO_FUZZ_READER=2 build/fuzz/fuzz/text_parsers_fuzz CORPUS  (search-engine lines only)
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_readers.h"
#include "desktop/hotkey_text.h"
#include "shell/command_line.h"
#include "shell/ini_file.h"
#include "webhost/page_settings.h"

namespace {

FuzzReaders<5> g_readers("text parsers", {"hotkey text", "cfg.ini", "search engines",
                                          "show request", "update gate"});

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const unsigned parser = g_readers.Pick(data[0]);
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
