#pragma once
#include <string_view>

namespace tovo::webhost {

/// True when `text` is an item or group identifier as the pages write them: digits only, at most
/// 18 of them. Such a text fits any integer, needs no quoting in a script and never names a path
/// outside its folder, so it is safe in file names and script texts alike.
inline bool IsItemId(std::string_view text) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace tovo::webhost
