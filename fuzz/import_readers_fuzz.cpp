// Fuzzes the readers of dropped files: shell links, Internet shortcuts, desktop entries (with
// their command lines), drop data and the import request of "tovo --import". The first byte picks
// the reader; the rest is the file. Every text a reader returns must be UTF-8, since it goes into
// a page script. Counts per reader are printed at exit.
//   build/fuzz/fuzz/import_readers_fuzz -runs=4000000 CORPUS
//   TOVO_FUZZ_READER=0 build/fuzz/fuzz/import_readers_fuzz -runs=1000000 CORPUS  (shell links only)
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_readers.h"
#include "import/desktop_file.h"
#include "import/drop_data.h"
#include "import/import_request.h"
#include "import/internet_shortcut.h"
#include "import/shell_link.h"
#include "store/stored_text.h"

namespace {

FuzzReaders<4> g_readers("import readers",
                         {"shell link", "Internet shortcut", "desktop entry", "drop data"});

void MustBeUtf8(std::string_view text) {
    if (!tovo::store::IsValidUtf8(text)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // A copy of exactly the input's size, so the sanitizer sees a read past its end.
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const unsigned reader = g_readers.Pick(data[0]);
    switch (reader) {
        case 0: {
            if (auto link = tovo::import::ParseShellLink(bytes)) {
                for (const std::string* t :
                     {&link->target, &link->workingDir, &link->description, &link->arguments,
                      &link->iconLocation, &link->relativePath})
                    MustBeUtf8(*t);
            }
            break;
        }
        case 1: {
            auto s = tovo::import::ParseInternetShortcut(bytes);
            MustBeUtf8(s.url);
            MustBeUtf8(tovo::import::InternetShortcutIcon(s));
            break;
        }
        case 2: {
            auto f = tovo::import::ParseDesktopFile(bytes, "zh_CN.UTF-8@latin");
            for (const std::string* t :
                 {&f.type, &f.name, &f.comment, &f.exec, &f.path, &f.icon, &f.url})
                MustBeUtf8(*t);
            for (const auto& arg : tovo::import::SplitExec(f.exec)) MustBeUtf8(arg);
            (void)tovo::import::SplitExec(bytes);
            break;
        }
        default: {
            for (auto format : {tovo::import::kDropFormatUriList, tovo::import::kDropFormatMozUrl,
                                tovo::import::kDropFormatNetscapeUrl})
                (void)tovo::import::ParseDropData(format, bytes);
            {
                const std::size_t cut = bytes.size() / 2;
                (void)tovo::import::ParseDrop({{"text/uri-list", bytes.substr(0, cut)},
                                               {"text/x-moz-url", bytes.substr(cut)}});
            }
            // Any list of paths (split at zero bytes) comes back unchanged.
            std::vector<std::string> paths;
            std::size_t start = 0;
            for (std::size_t i = 0; i <= bytes.size(); ++i) {
                if (i == bytes.size() || bytes[i] == '\0') {
                    paths.push_back(bytes.substr(start, i - start));
                    start = i + 1;
                }
            }
            auto back = tovo::import::ParseImportRequest(tovo::import::BuildImportRequest(paths));
            if (!back || *back != paths) __builtin_trap();
            (void)tovo::import::ParseImportRequest(bytes);
            break;
        }
    }
    return 0;
}
