// The item database shared with other programs: merging a save with a file replaced meanwhile,
// telling changed files from our own, restoring backups and merging sync tools' copies; and the
// watch that gathers the data folder's change events.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/file_watch_port.h"
#include "platform/files.h"
#include "store/data_watch.h"
#include "store/jdb_store.h"
#include "support/fake_settings_port.h"
#include "support/temp_dir.h"

namespace tovo::store {
namespace {

using Json = nlohmann::ordered_json;

// A database with one group 1000 holding the given items (id -> name).
std::string Db(std::initializer_list<std::pair<int, const char*>> items) {
    Json item = Json::object();
    for (const auto& [id, name] : items)
        item[std::to_string(id)] = {{"o", id}, {"n", name}, {"u", "/bin/true"}};
    return Json{{"CI", 1001},
                {"DI", 2000},
                {"data", {{"1000", {{"order", 0}, {"name", "G"}, {"item", item}}}}}}
        .dump();
}

// The item names of a database text, by id.
std::map<std::string, std::string> Names(const std::string& text) {
    std::map<std::string, std::string> out;
    const Json doc = Json::parse(text);
    for (const auto& g : doc["data"].items())
        for (const auto& i : g.value()["item"].items()) out[i.key()] = i.value()["n"];
    return out;
}

class SharedDatabase : public ::testing::Test {
protected:
    SharedDatabase()
        : db(dir.path() + "JDB.json"), bak(dir.path() + "bak/"), store(db, bak, Clock()) {}

    BackupClock Clock() {
        BackupClock clock;
        clock.now = [] { return sys::LocalTime{2026, 12, 13, 9, 8, 7}; };
        clock.fileAge = [](const std::string& path) -> std::optional<std::int64_t> {
            if (!sys::FileExists(path)) return std::nullopt;
            return 1;
        };
        return clock;
    }
    // Another program replaces the file.
    void Replace(const std::string& text) { ASSERT_TRUE(sys::WriteFileAtomic(db, text)); }
    std::string Disk() { return sys::ReadFile(db).value_or(""); }
    std::vector<std::string> Conflicts() {
        std::vector<std::string> out;
        for (auto& name : sys::ListFiles(dir.path()))
            if (name.starts_with("JDB.conflict-")) out.push_back(name);
        return out;
    }

    test::TempDir dir;
    std::string db, bak;
    JdbStore store;
};

TEST_F(SharedDatabase, SaveMergesAFileReplacedSinceThePageLoadedIt) {
    Replace(Db({{1, "a"}}));
    ASSERT_EQ(store.LoadForPage(), Db({{1, "a"}}));
    std::vector<SaveMerge> heard;
    store.SetMergeListener([&](const SaveMerge& m) { heard.push_back(m); });

    Replace(Db({{1, "a"}, {3, "synced"}}));
    ASSERT_TRUE(store.Save(Db({{1, "a"}, {2, "mine"}})));
    EXPECT_EQ(Names(Disk()),
              (std::map<std::string, std::string>{{"1", "a"}, {"2", "mine"}, {"3", "synced"}}));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].conflicts, 0u);
    EXPECT_TRUE(Conflicts().empty());

    // Until the page loads the merge, its next save (without the synced item) merges again.
    ASSERT_TRUE(store.Save(Db({{1, "a"}, {2, "mine"}, {4, "more"}})));
    EXPECT_EQ(Names(Disk()).count("3"), 1u);
    EXPECT_EQ(Names(Disk()).count("4"), 1u);
    // Once it has, a save is written as it is: a removal by the page sticks.
    store.LoadForPage();
    heard.clear();
    ASSERT_TRUE(store.Save(Db({{1, "a"}})));
    EXPECT_EQ(Disk(), Db({{1, "a"}}));
    EXPECT_TRUE(heard.empty());
}

TEST_F(SharedDatabase, SameItemChangedOnBothSidesKeepsOursAndTheirsInAConflictCopy) {
    Replace(Db({{1, "a"}}));
    store.LoadForPage();
    std::vector<SaveMerge> heard;
    store.SetMergeListener([&](const SaveMerge& m) { heard.push_back(m); });
    Replace(Db({{1, "theirs"}}));
    ASSERT_TRUE(store.Save(Db({{1, "ours"}})));
    EXPECT_EQ(Names(Disk())["1"], "ours");
    ASSERT_EQ(Conflicts(), std::vector<std::string>{"JDB.conflict-20261213_090807.json"});
    EXPECT_EQ(sys::ReadFile(dir.path() + Conflicts()[0]), Db({{1, "theirs"}}));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].conflicts, 1u);
    EXPECT_EQ(heard[0].conflictCopy, dir.path() + "JDB.conflict-20261213_090807.json");
}

TEST_F(SharedDatabase, ASaveNeverMergesWhatIsNoDatabase) {
    Replace(Db({{1, "a"}}));
    store.LoadForPage();
    // Half-written (not JSON) and JSON without items are both kept aside, never merged or lost.
    for (const std::string& arrived :
         {std::string("{\"CI\":1001,\"data\":{\"10"), std::string("[1,2]")}) {
        Replace(arrived);
        EXPECT_EQ(store.CheckDisk(), JdbStore::DiskState::Damaged) << arrived;
        ASSERT_TRUE(store.Save(Db({{1, "a"}, {2, "b"}}))) << arrived;
        EXPECT_EQ(Disk(), Db({{1, "a"}, {2, "b"}}));
    }
    std::set<std::string> kept;
    for (const std::string& name : sys::ListFiles(bak)) kept.insert(*sys::ReadFile(bak + name));
    EXPECT_EQ(kept, (std::set<std::string>{"{\"CI\":1001,\"data\":{\"10", "[1,2]"}));
}

TEST_F(SharedDatabase, CheckDiskTellsOurOwnSavesFromOtherPrograms) {
    EXPECT_EQ(store.CheckDisk(), JdbStore::DiskState::Known);  // the page has not loaded yet
    store.LoadForPage();
    EXPECT_EQ(store.CheckDisk(), JdbStore::DiskState::Missing);
    ASSERT_TRUE(store.Save(Db({{1, "a"}})));
    EXPECT_EQ(store.CheckDisk(), JdbStore::DiskState::Known);
    Replace(Db({{1, "b"}}));
    EXPECT_EQ(store.CheckDisk(), JdbStore::DiskState::Changed);
    store.LoadForPage();
    EXPECT_EQ(store.CheckDisk(), JdbStore::DiskState::Known);
}

TEST(BackupNames, OnlyPlainNamesInsideTheFolder) {
    for (const char* good : {"JDB-20240315_201502.json", "notes.JSON", "JDB (copy).json"})
        EXPECT_TRUE(IsPlainBackupName(good)) << good;
    for (const char* bad :
         {"", "../JDB.json", "..", "a/../b.json", "sub/JDB.json", "..\\cfg.json", "C:x.json",
          "/etc/passwd.json", "x.json\n", "JDB.json.bak", "JDB-..json"})
        EXPECT_FALSE(IsPlainBackupName(bad)) << bad;
}

TEST(SyncConflictNames, TheCopiesSyncToolsMake) {
    for (const char* copy :
         {"JDB (conflicted copy 2026-12-13).json", "JDB (Ann's conflicted copy 2026-12-13).json",
          "JDB.sync-conflict-20261213-090807-ABCDEFG.json"})
        EXPECT_TRUE(IsSyncConflictName(copy)) << copy;
    for (const char* other : {"JDB.json", "JDB.conflict-20261213_090807.json", "cfg.ini",
                              "notes (conflicted copy).json", "JDB.sync-conflict-1.ini"})
        EXPECT_FALSE(IsSyncConflictName(other)) << other;
}

TEST_F(SharedDatabase, RestoreKeepsTheCurrentItemsFirst) {
    Replace(Db({{1, "now"}}));
    sys::MakeDirectories(bak);
    ASSERT_TRUE(sys::WriteFileAtomic(bak + "JDB-20261201_100000.json", Db({{1, "old"}, {2, "b"}})));
    ASSERT_TRUE(sys::WriteFileAtomic(bak + "broken.json", "{"));

    const std::vector<BackupEntry> list = store.Backups();
    ASSERT_EQ(list.size(), 2u);
    const auto old = std::find_if(list.begin(), list.end(),
                                  [](const BackupEntry& e) { return e.name.starts_with("JDB-"); });
    ASSERT_NE(old, list.end());
    EXPECT_EQ(old->date, "2026-12-01 10:00:00");
    EXPECT_TRUE(old->usable);
    EXPECT_EQ(old->groups, 1u);
    EXPECT_EQ(old->items, 2u);
    EXPECT_EQ(Json::parse(BackupListJson(list)).size(), 2u);

    EXPECT_EQ(store.Restore("broken.json"), RestoreResult::NotDatabase);
    EXPECT_EQ(store.Restore("JDB-20991231_000000.json"), RestoreResult::Missing);
    EXPECT_EQ(Disk(), Db({{1, "now"}}));

    ASSERT_EQ(store.Restore("JDB-20261201_100000.json"), RestoreResult::Done);
    EXPECT_EQ(Disk(), Db({{1, "old"}, {2, "b"}}));
    EXPECT_EQ(sys::ReadFile(bak + "JDB-20261213_090807.json"), Db({{1, "now"}}));
    // Restored twice in one second: the second kept copy gets a name of its own.
    ASSERT_EQ(store.Restore("JDB-20261213_090807.json"), RestoreResult::Done);
    EXPECT_EQ(sys::ReadFile(bak + "JDB-20261213_090807-1.json"), Db({{1, "old"}, {2, "b"}}));
    EXPECT_EQ(Disk(), Db({{1, "now"}}));
}

TEST_F(SharedDatabase, RestoreRefusesNamesOutsideTheBackupFolder) {
    Replace(Db({{1, "now"}}));
    // A database one level up, and one beside the items: reachable only through the name.
    ASSERT_TRUE(sys::WriteFileAtomic(dir.path() + "other.json", Db({{9, "evil"}})));
    sys::MakeDirectories(bak + "sub");
    ASSERT_TRUE(sys::WriteFileAtomic(bak + "sub/x.json", Db({{9, "evil"}})));
    for (const std::string& name :
         {std::string("../other.json"), dir.path() + "other.json", std::string("sub/x.json"),
          std::string("..\\other.json"), std::string("..")})
        EXPECT_EQ(store.Restore(name), RestoreResult::BadName) << name;
    EXPECT_EQ(Disk(), Db({{1, "now"}}));
    EXPECT_TRUE(sys::ListFiles(bak).empty());  // refused before anything was kept
}

TEST_F(SharedDatabase, MergeCopyTakesTheSyncToolsVersionInAndMovesItToBak) {
    Replace(Db({{1, "a"}, {2, "b"}}));
    const std::string copy = "JDB (conflicted copy 2026-12-13).json";
    ASSERT_TRUE(sys::WriteFileAtomic(dir.path() + copy, Db({{1, "x"}, {3, "c"}})));
    EXPECT_FALSE(store.MergeCopy("JDB.json"));
    EXPECT_FALSE(store.MergeCopy("../" + copy));
    ASSERT_TRUE(store.MergeCopy(copy));
    // Nothing counts as removed; the same item changed on both sides keeps the database's.
    EXPECT_EQ(Names(Disk()),
              (std::map<std::string, std::string>{{"1", "a"}, {"2", "b"}, {"3", "c"}}));
    EXPECT_FALSE(sys::FileExists(dir.path() + copy));
    EXPECT_TRUE(sys::FileExists(bak + copy));
}

// A folder watch whose events the test sends.
class FakeFileWatch final : public platform::FileWatchPort {
public:
    bool Watch(const std::string& dir, std::function<void(const std::string&)> changed) override {
        folder = dir;
        send = std::move(changed);
        return true;
    }
    void Stop() override { send = nullptr; }
    std::string folder;
    std::function<void(const std::string&)> send;
};

class DataWatchTest : public ::testing::Test {
protected:
    DataWatchTest()
        : watch(files, timers, kTimer,
                DataWatchHandlers{[this] { log.push_back("db"); }, [this] { log.push_back("cfg"); },
                                  [this](const std::string& n) { log.push_back("copy " + n); }}) {
        EXPECT_TRUE(watch.Start("/data/"));
    }
    static constexpr unsigned kTimer = 77;
    FakeFileWatch files;
    test::FakeTimerPort timers;
    std::vector<std::string> log;
    DataWatch watch;
};

TEST_F(DataWatchTest, OneQuietPeriodAfterAChange) {
    EXPECT_EQ(files.folder, "/data/");
    files.send(".JDB.json.XyZ123");  // the temporary file of an atomic replacement
    files.send("cache");
    EXPECT_TRUE(timers.armed.empty());
    files.send("JDB.json");
    files.send("jdb.json");
    files.send("cfg.ini");
    files.send("JDB.sync-conflict-20261213-090807-ABC.json");
    ASSERT_EQ(timers.armed.count(kTimer), 1u);
    EXPECT_EQ(timers.armed[kTimer].intervalMs, DataWatch::kPeriodMs);
    EXPECT_TRUE(log.empty());
    // Events came during the first period: one more for quiet.
    ASSERT_TRUE(timers.Fire(kTimer));
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(timers.Fire(kTimer));
    EXPECT_EQ(log, (std::vector<std::string>{"db", "cfg",
                                             "copy JDB.sync-conflict-20261213-090807-ABC.json"}));
    EXPECT_TRUE(timers.armed.empty());
}

TEST_F(DataWatchTest, AFileRewrittenWithoutPauseIsHandedOnOncePerSecond) {
    int handedOn = 0, ticks = 0;
    // A hundred rewrites a second, for two seconds: twenty events per period.
    for (int period = 0; period < 10; ++period) {
        for (int n = 0; n < 20; ++n) files.send("JDB.json");
        ++ticks;
        ASSERT_TRUE(timers.Fire(kTimer));
        handedOn = static_cast<int>(std::count(log.begin(), log.end(), "db"));
    }
    EXPECT_EQ(ticks * DataWatch::kPeriodMs, 2000u);
    EXPECT_EQ(handedOn, 2);
}

TEST(DataWatch, EndingTheWatchStopsThePortAndItsTimer) {
    FakeFileWatch files;
    test::FakeTimerPort timers;
    {
        DataWatch watch(files, timers, 5, {});
        ASSERT_TRUE(watch.Start("/data/"));
        files.send("cfg.ini");
        EXPECT_EQ(timers.armed.count(5), 1u);
    }
    EXPECT_TRUE(timers.armed.empty());
    EXPECT_FALSE(files.send);
}

}  // namespace
}  // namespace tovo::store
