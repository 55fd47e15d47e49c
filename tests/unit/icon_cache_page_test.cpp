// The launcher page and a cache file made in the background: the page hears how each job it
// asked for ended, and a tile asking for its new picture while the job runs gets the new one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/fake_host_services.h"
#include "support/temp_dir.h"
#include "webhost/main_bridge.h"
#include "webhost/resource_server.h"

namespace tovo::webhost {
namespace {

class IconCachePageTest : public ::testing::Test {
protected:
    IconCachePageTest() {
        icons.cacheDir =
            dir.path() + "cache" + sys::PathSeparator() + "icon" + sys::PathSeparator();
        target = dir.path() + "tool";
        sys::WriteFileAtomic(target, "#!/bin/sh\n");
        services.icons = &icons;
        services.runPageScript = [this](const std::string& script) { scripts.push_back(script); };
    }
    BridgeReply Create(std::string_view id, std::string_view spec) {
        return MainBridge(services).Handle("listIcon", "CREATE", "iconCache", id, spec);
    }
    static std::string Done(std::string_view id, bool written) {
        return "if(window.Fn&&Fn.o&&Fn.o.iconCacheDone)Fn.o.iconCacheDone(\"" + std::string(id) +
               "\"," + (written ? "true" : "false") + ");";
    }

    test::TempDir dir;
    test::FakeIcons icons;
    std::string target;
    MainBridgeServices services;
    std::vector<std::string> scripts;
};

TEST_F(IconCachePageTest, ThePageHearsHowEachJobItAskedForEnded) {
    struct Case {
        bool extractionWorks;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {true, {Done("1001", true)}},
        {false, {Done("1001", false)}},  // the rebuild the user asked for failed
    };
    for (const Case& c : cases) {
        scripts.clear();
        icons.createResult = c.extractionWorks;
        EXPECT_EQ(Create("1001", target), BridgeReply::Bool(true));
        EXPECT_TRUE(scripts.empty());  // not before the job has ended
        EXPECT_EQ(icons.FinishJobs(), 1);
        EXPECT_EQ(scripts, c.told);
    }
    // Nothing to make (a built-in target): answered at once, nothing to tell later.
    scripts.clear();
    EXPECT_EQ(Create("1002", "$recycle"), BridgeReply::Bool(true));
    EXPECT_EQ(icons.FinishJobs(), 0);
    EXPECT_TRUE(scripts.empty());
    // A host without a page to tell still makes the file.
    services.runPageScript = nullptr;
    icons.createResult = true;
    EXPECT_EQ(Create("1003", target), BridgeReply::Bool(true));
    EXPECT_EQ(icons.FinishJobs(), 1);
    EXPECT_TRUE(sys::FileExists(icons.cacheDir + "1003.png"));
}

// The page asks for a new file and at once for the picture under a new key: the request waits for
// the job and answers the new picture, not the old file that is still there.
TEST_F(IconCachePageTest, ANewPictureAskedForWhileItIsMadeIsNotTheOldOne) {
    sys::MakeDirectories(icons.cacheDir);
    ASSERT_TRUE(sys::WriteFileAtomic(icons.cacheDir + "1001.png", "old picture"));
    icons.image = "new picture";
    ResourceContext ctx;
    ctx.exeDir = dir.path();
    ctx.cacheDir = dir.path() + "cache" + sys::PathSeparator();
    ctx.icons = &icons;
    DeferredResource later;
    ctx.deferred = &later;

    EXPECT_EQ(Create("1001", target), BridgeReply::Bool(true));
    const auto now = ServeResource("file:/cache/icon/k2||1001||" + target + "/", ctx);
    ASSERT_TRUE(now.has_value());
    ASSERT_TRUE(later) << "answered at once with: " << now->bytes;
    std::optional<std::string> body;
    later([&](std::optional<ResourceAnswer> a) { body = a ? a->bytes : "(declined)"; });
    EXPECT_FALSE(body.has_value());
    icons.FinishJobs();
    EXPECT_EQ(body, "new picture");
}

}  // namespace
}  // namespace tovo::webhost
