#include "shell/bundle.h"

#include "shell/bundle_index.h"

namespace tovo::bundle {

std::string_view Find(std::string_view name) {
    for (const IndexEntry* e = kIndex; e->name != nullptr; ++e) {
        if (name == e->name) return {reinterpret_cast<const char*>(e->data), *e->size};
    }
    return {};
}

std::vector<std::string_view> Names() {
    std::vector<std::string_view> names;
    for (const IndexEntry* e = kIndex; e->name != nullptr; ++e) names.emplace_back(e->name);
    return names;
}

}  // namespace tovo::bundle
