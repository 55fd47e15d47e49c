#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "icons/icon_cache.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace tovo::icons {
namespace {

class NoJobs : public platform::IconJobRunner {
public:
    platform::IconJobResult Run(const std::string&, const std::string&, int) override {
        return platform::IconJobResult::Failed;
    }
};

std::filesystem::path FsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

TEST(IconJobFiles, OpeningTheCacheRemovesOnlyJobFilesNoJobCanStillWrite) {
    test::TempDir dir;
    const char sep = sys::PathSeparator();
    const std::string folder = dir.path() + "icon" + sep;
    ASSERT_TRUE(sys::MakeDirectories(folder));
    struct Case {
        const char* name;
        std::chrono::minutes age;
        bool kept;
    };
    const Case cases[] = {
        {"12.png.job", std::chrono::minutes(5), false},    // a helper died halfway
        {"13.png.job", std::chrono::minutes(0), true},     // a job may still write it
        {"14.png", std::chrono::minutes(5), true},         // a finished icon
        {"notes.png.job", std::chrono::minutes(5), true},  // not a file a job names
        {"15.job", std::chrono::minutes(5), true},
    };
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const Case& c : cases) {
        ASSERT_TRUE(sys::WriteFileAtomic(folder + c.name, "half a picture"));
        std::error_code error;
        std::filesystem::last_write_time(FsPath(folder + c.name), now - c.age, error);
        ASSERT_FALSE(error) << c.name;
    }

    IconCacheOptions options;
    options.cacheDir = dir.path();
    options.postToUi = [](std::function<void()> task) { task(); };
    IconCache cache(options, std::make_shared<NoJobs>());
    ASSERT_EQ(cache.folder(), folder);

    const std::vector<std::string> left = sys::ListFiles(folder);
    for (const Case& c : cases) {
        EXPECT_EQ(std::find(left.begin(), left.end(), c.name) != left.end(), c.kept) << c.name;
    }
}

}  // namespace
}  // namespace tovo::icons
