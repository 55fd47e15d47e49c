#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace tovo::test {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = sys::TempDirectory() + "tovo-test-" + std::to_string(stamp) + "-" +
            std::to_string(counter++);
    sys::MakeDirectories(path_);
    path_ += sys::PathSeparator();
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::u8path(path_), ec);
}

}  // namespace tovo::test
