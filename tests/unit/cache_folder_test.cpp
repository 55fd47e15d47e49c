// Where the caches live, and item paths written relative to the data folder: a data folder that is
// synced to another machine or moved carries no caches and keeps its custom icons.
#include <gtest/gtest.h>

#include "launch/path_vars.h"
#include "platform/files.h"
#include "support/native_path.h"
#include "shell/app_state.h"
#include "store/usage_store.h"
#include "support/fake_host_services.h"
#include "support/fake_system_facts.h"
#include "support/temp_dir.h"
#include "webhost/resource_server.h"

namespace tovo {
namespace {

constexpr auto P = test::NativePath;

TEST(CacheFolder, StaysWithAPortableCopyAndLeavesEveryOtherDataFolder) {
    shell::StartupFacts facts;
    facts.exePath = P("//opt/tovo/tovo");
    facts.userDataHome = P("//home/u/.local/share");
    facts.userCacheHome = P("//home/u/.cache");
    facts.currentDir = P("//work");
    facts.tempDir = P("//tmp/");

    struct Case {
        const char* what;
        bool writable;
        std::string option;
        std::string cacheHome;
        bool portable;
    } cases[] = {
        {"program folder", true, "", facts.userCacheHome, true},
        {"--data-dir naming the program folder", true, P("//opt/tovo"), facts.userCacheHome, true},
        {"per-user data folder", false, "", facts.userCacheHome, false},
        {"--data-dir", true, P("//sync/tovo"), facts.userCacheHome, false},
        {"relative --data-dir", true, P("sync/tovo"), facts.userCacheHome, false},
        {"no user cache folder known", false, P("//sync/tovo"), "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        facts.exeDirWritable = c.writable;
        facts.userCacheHome = c.cacheHome;
        const shell::AppState app = shell::BuildAppState(facts, c.option);
        const std::string machine = P("//home/u/.cache/tovo/") + app.instanceKey + P("/");
        EXPECT_EQ(app.cacheDir, c.portable ? app.dataDir + P("cache/") : machine);
#if !defined(_WIN32)
        EXPECT_EQ(app.engineDataDir, (c.portable ? app.dataDir : machine) + P("webkit/"));
#else
        // The engine library keeps its storage in the temporary folder, never in the data folder.
        EXPECT_EQ(app.engineDataDir, P("//tmp/miniblink/"));
#endif
        // Only what the user keeps is left in the data folder.
        EXPECT_EQ(app.dbPath, app.dataDir + "JDB.json");
        EXPECT_EQ(app.backupDir, app.dataDir + P("bak/"));
    }
    // One cache folder per data folder.
    facts.userCacheHome = P("//home/u/.cache");
    EXPECT_NE(shell::BuildAppState(facts, P("//sync/a")).cacheDir,
              shell::BuildAppState(facts, P("//sync/b")).cacheDir);
}

TEST(CacheFolder, UsageLearnedInTheDataFolderIsCarriedOverOnce) {
    test::TempDir dir;
    const std::string oldDir = dir.path() + P("data/cache/");
    const std::string newDir = dir.path() + P("machine/");
    store::UsageStore old(oldDir);
    const std::string doc =
        R"({"version":1,"records":[{"q":"no","id":"1006","n":2,"s":1.5,"t":10}]})";
    ASSERT_TRUE(old.Save(doc));

    store::UsageStore usage(newDir);
    EXPECT_TRUE(usage.CopyFrom(oldDir));
    EXPECT_EQ(usage.Load(), old.Load());
    EXPECT_TRUE(sys::FileExists(old.path()));  // the old folder is left as it was

    // Once this store has its own file, the old one no longer counts.
    ASSERT_TRUE(usage.Clear());
    ASSERT_TRUE(usage.Save(R"({"version":1,"records":[]})"));
    EXPECT_FALSE(usage.CopyFrom(oldDir));
    EXPECT_EQ(usage.Load(), R"({"records":[],"version":1})");

    // Nothing to carry, or a damaged file: nothing is made.
    store::UsageStore fresh(dir.path() + P("other/"));
    EXPECT_FALSE(fresh.CopyFrom(dir.path() + P("none/")));
    ASSERT_TRUE(sys::WriteFileAtomic(old.path(), "{\"version\":1,\"records\":"));
    EXPECT_FALSE(fresh.CopyFrom(oldDir));
    EXPECT_FALSE(sys::FileExists(fresh.path()));
    EXPECT_TRUE(sys::FileExists(old.path()));
}

// The pages address icons as "cache/icon/..." of the data folder; the files come from the cache
// folder, wherever that is, under every URL form.
TEST(CacheFolder, IconAddressesAreAnsweredFromTheCacheFolder) {
    test::TempDir dir;
    test::FakeIcons icons;
    webhost::ResourceContext ctx;
    ctx.exeDir = dir.path() + P("data/");
    ctx.cacheDir = dir.path() + P("machine/");
    ctx.icons = &icons;
    icons.cacheDir = ctx.cacheDir + P("icon/");
    const std::string target = dir.path() + "tool";
    ASSERT_TRUE(sys::WriteFileAtomic(target, "#!/bin/sh\n"));
    ASSERT_TRUE(sys::MakeDirectories(icons.cacheDir));
    ASSERT_TRUE(sys::WriteFileAtomic(icons.cacheDir + "1001.png", "\x89PNG machine"));
    ASSERT_TRUE(sys::MakeDirectories(ctx.exeDir + P("cache/icon")));
    ASSERT_TRUE(sys::WriteFileAtomic(ctx.exeDir + P("cache/icon/1001.png"), "\x89PNG synced"));

    for (const std::string prefix : {"file:/cache/icon/", "file:///cache/icon/", "tova:cache/icon/",
                                     "tova:///cache/icon/", "file:///tova:/cache/icon/"}) {
        auto answer = webhost::ServeResource(prefix + "k||1001||" + target + "/", ctx);
        ASSERT_TRUE(answer.has_value()) << prefix;
        EXPECT_EQ(answer->bytes, "\x89PNG machine") << prefix;
    }

    // A missing file (a new machine, a cleaned cache) is made again in the cache folder.
    icons.image = "\x89PNG made";
    auto made = webhost::ServeResource("file:/cache/icon/k||1002||" + target + "/", ctx);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->bytes, "\x89PNG made");
    EXPECT_TRUE(sys::FileExists(icons.cacheDir + "1002.png"));
    EXPECT_FALSE(sys::FileExists(ctx.exeDir + P("cache/icon/1002.png")));
}

struct PathCase {
    std::string in;
    std::optional<std::string> out;
};

TEST(DataFolderPaths, PathsInsideTheDataFolderAreWrittenRelativeToIt) {
    auto lx = test::FakeSystemFacts::Linux();
    const launch::PathVariables lin(lx, "/opt/tovo", "/home/u/Sync/tovo/");
    const std::vector<PathCase> linuxCases = {
        {"/home/u/Sync/tovo/icons/a.png", "%md%/icons/a.png"},
        {"/home/u/Sync/tovo/skin/x y.ico", "%md%/skin/x y.ico"},
        {"/home/u/Sync/tovo2/a.png", std::nullopt},  // a sibling whose name only starts alike
        {"/home/u/Sync/TOVO/a.png", std::nullopt},   // names differ in case here
        {"/home/u/Sync/tovo/../x.png", std::nullopt},
        {"/home/u/Sync/tovo", std::nullopt},
        {"/usr/share/icons/a.png", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : linuxCases) EXPECT_EQ(lin.InDataFolder(c.in), c.out) << c.in;

    auto windows = test::FakeSystemFacts::Windows();
    const launch::PathVariables win(windows, "D:\\Panel", "C:\\Users\\u\\AppData\\Roaming\\tovo");
    const std::vector<PathCase> windowsCases = {
        {"C:\\Users\\u\\AppData\\Roaming\\tovo\\icons\\a.png", "%md%\\icons\\a.png"},
        {"c:\\users\\U\\appdata\\roaming\\TOVO\\a.ico", "%md%\\a.ico"},
        {"C:\\Users\\u\\AppData\\Roaming\\tovo/a.ico", "%md%/a.ico"},
        {"D:\\Panel\\a.ico", std::nullopt},
    };
    for (const auto& c : windowsCases) EXPECT_EQ(win.InDataFolder(c.in), c.out) << c.in;

    // A portable copy keeps the program folder's own variable.
    const launch::PathVariables portable(windows, "D:\\Panel\\", "D:\\Panel\\");
    EXPECT_EQ(portable.InDataFolder("D:\\Panel\\icons\\a.ico"), "%mp%\\icons\\a.ico");
}

TEST(DataFolderPaths, RelativePathsResolveInsideTheDataFolderOnly) {
    auto lx = test::FakeSystemFacts::Linux();
    lx.env = {{"UP", "/.."}, {"md", "/etc"}};
    const launch::PathVariables lin(lx, "/opt/tovo", "/home/u/Sync/tovo");
    const std::vector<PathCase> cases = {
        {"%md%/icons/a.png", "/home/u/Sync/tovo/icons/a.png"},
        {"%MD%/a.png,3", "/home/u/Sync/tovo/a.png,3"},
        // An icon spec: the item's target, then the icon file.
        {"/usr/bin/app|%md%/icons/a.png,0", "/usr/bin/app|/home/u/Sync/tovo/icons/a.png,0"},
        {"%md%", "/home/u/Sync/tovo"},
        // Ways out of the folder stay as written: they name no file.
        {"%md%/../../etc/passwd", std::nullopt},
        {"%md%/icons/../../x.png", std::nullopt},
        {"%md%%UP%/x.png", std::nullopt},
        {"%md%../x.png", std::nullopt},
        {"%md%2/x.png", std::nullopt},
        {"/usr/bin/app|%md%/..,0", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(lin.Expand(c.in), c.out.value_or(c.in)) << c.in;

    // An environment variable of the same name does not stand in for the data folder.
    const launch::PathVariables unknown(lx, "/opt/tovo");
    EXPECT_EQ(unknown.Expand("%md%/a.png"), "%md%/a.png");

    auto windows = test::FakeSystemFacts::Windows();
    const launch::PathVariables win(windows, "D:\\Panel", "E:\\Sync\\tovo\\");
    EXPECT_EQ(win.Expand("%md%\\icons\\a.ico"), "E:\\Sync\\tovo\\icons\\a.ico");
    EXPECT_EQ(win.Expand("%md%\\..\\x.ico"), "%md%\\..\\x.ico");
    EXPECT_EQ(win.Expand("%md%/../x.ico"), "%md%/../x.ico");
    // What is written relative to the folder comes back whole.
    for (const char* p : {"E:\\Sync\\tovo\\icons\\a.ico", "E:\\Sync\\tovo\\b c.png"})
        EXPECT_EQ(win.Expand(*win.InDataFolder(p)), p) << p;
}

}  // namespace
}  // namespace tovo
