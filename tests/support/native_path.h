#pragma once
// Paths written in tests with "/" whatever the platform.
#include <string>
#include <string_view>

#include "platform/files.h"

namespace tovo::test {

/// `path` in the platform's own spelling: "/" becomes the separator, and "//" at the start stands
/// for the root ("/", or "C:\" on Windows).
inline std::string NativePath(std::string_view path) {
    const char sep = sys::PathSeparator();
    std::string out;
    if (path.starts_with("//")) {
        out = sep == '/' ? "/" : "C:\\";
        path.remove_prefix(2);
    }
    for (char c : path) out.push_back(c == '/' ? sep : c);
    return out;
}

}  // namespace tovo::test
