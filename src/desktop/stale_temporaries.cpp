#include "desktop/stale_temporaries.h"

#include "platform/files.h"
#include "platform/process.h"

namespace tovo::desktop {
namespace {

// Parses a run of decimal digits filling all of `text`; 0 when it is not one or too long.
unsigned long Digits(std::string_view text) {
    if (text.empty() || text.size() > 10) return 0;
    unsigned long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return v > 0xFFFFFFFFull ? 0 : static_cast<unsigned long>(v);
}

}  // namespace

unsigned long TemporaryWriterPid(std::string_view fileName) {
    constexpr std::string_view kMark = ".tmp-";
    const size_t mark = fileName.rfind(kMark);
    if (mark == std::string_view::npos || mark == 0) return 0;
    std::string_view rest = fileName.substr(mark + kMark.size());
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return 0;
    // The number after the pid only has to be there; its value does not matter.
    std::string_view number = rest.substr(dash + 1);
    if (number.empty() || number.size() > 20 ||
        number.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    return Digits(rest.substr(0, dash));
}

int RemoveStaleTemporaries(const std::string& dir) {
    int removed = 0;
    for (const std::string& name : sys::ListFiles(dir)) {
        const unsigned long pid = TemporaryWriterPid(name);
        if (pid == 0 || sys::ProcessRunning(pid)) continue;
        if (sys::RemoveFile(dir + name)) ++removed;
    }
    return removed;
}

}  // namespace tovo::desktop
