#pragma once
// Layout of the generated index of embedded files (written by cmake/Embed.cmake).
#include <cstddef>

namespace tovo::bundle {

struct IndexEntry {
    const char* name;
    const unsigned char* data;
    const std::size_t* size;
};

/// Every embedded file, ended by an entry whose name is null.
extern const IndexEntry kIndex[];

}  // namespace tovo::bundle
