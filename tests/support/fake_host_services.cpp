#include "support/fake_host_services.h"

#include "platform/files.h"

namespace tovo::test {

bool FakeIcons::CreateIconCache(std::string_view itemId, std::string_view spec) {
    calls.push_back(JoinCall("CreateIconCache", {itemId, spec}));
    if (!createResult) return false;
    if (!cacheDir.empty()) {
        sys::MakeDirectories(cacheDir);
        sys::WriteFileAtomic(cacheDir + std::string(itemId) + ".png", image);
    }
    return true;
}

}  // namespace tovo::test
