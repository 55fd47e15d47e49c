#pragma once
// What a drop onto one of the program's windows carries, as the adapters hand it over.
#include <string>
#include <utility>

namespace tovo::platform {

/// One dropped thing: a local path, or else an address with its title.
struct DroppedEntry {
    std::string path;   ///< local file or folder; empty for an address
    std::string url;    ///< the address when `path` is empty
    std::string title;  ///< text that came with the address (may be empty)

    static DroppedEntry File(std::string p) { return {std::move(p), {}, {}}; }
    static DroppedEntry Address(std::string u, std::string t = {}) {
        return {{}, std::move(u), std::move(t)};
    }
};

}  // namespace tovo::platform
