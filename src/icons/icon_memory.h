#pragma once
// The memory cache as the resource server uses it.
#include "store/memory_cache.h"
#include "webhost/host_services.h"

namespace tovo::icons {

class IconMemory final : public webhost::IconMemoryCache {
public:
    explicit IconMemory(store::MemoryCache& cache) : cache_(cache) {}
    std::optional<std::string> Find(std::string_view key) const override {
        auto bytes = cache_.Find(key);
        if (!bytes) return std::nullopt;
        return std::string(*bytes);
    }
    void Store(std::string_view key, std::string_view bytes) override { cache_.Store(key, bytes); }

private:
    store::MemoryCache& cache_;
};

}  // namespace tovo::icons
