#include "store/jdb_store.h"

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/hash.h"
#include "platform/text_codec.h"
#include "support/fake_settings_port.h"
#include "support/temp_dir.h"

namespace tovo::store {
namespace {

TEST(Md5Hex, KnownDigests) {
    EXPECT_EQ(sys::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(sys::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(sys::Md5Hex(std::string("a\0b", 3)), sys::Md5Hex(std::string("a\0b", 3)));
    EXPECT_NE(sys::Md5Hex(std::string("a\0b", 3)), sys::Md5Hex("a"));
}

TEST(BackupFileName, ZeroPaddedTwentyFourHourStamp) {
    EXPECT_EQ(BackupFileName({2024, 3, 1, 8, 5, 9}), "JDB-20240301_080509.json");
    EXPECT_EQ(BackupFileName({2024, 12, 31, 23, 59, 58}), "JDB-20241231_235958.json");
}

class JdbStoreTest : public ::testing::Test {
protected:
    JdbStoreTest()
        : db(dir.path() + "JDB.json"),
          bak(dir.path() + "bak" + sys::PathSeparator()),
          store(db, bak, Clock()) {}

    BackupClock Clock() {
        BackupClock clock;
        clock.now = [this] { return now; };
        clock.fileAge = [this](const std::string& path) -> std::optional<std::int64_t> {
            const std::string name = path.substr(bak.size());
            auto it = ages.find(name);
            if (it != ages.end()) return it->second;
            return sys::FileExists(path) ? std::optional<std::int64_t>(nextAge) : std::nullopt;
        };
        return clock;
    }
    // A file in bak/ with a given age.
    void AddBackup(const std::string& name, std::int64_t age, std::string_view bytes = "{}") {
        sys::MakeDirectories(bak);
        ASSERT_TRUE(sys::WriteFileAtomic(bak + name, bytes));
        ages[name] = age;
    }
    std::vector<std::string> BackupNames() const {
        auto names = sys::ListFiles(bak);
        std::sort(names.begin(), names.end());
        return names;
    }
    // One tick at `when`; the new backup gets the newest age.
    void Tick(sys::LocalTime when) {
        now = when;
        nextAge = ++clockSeconds;
        store.BackupTick();
        ages[BackupFileName(when)] = nextAge;
    }

    test::TempDir dir;
    std::string db;
    std::string bak;
    sys::LocalTime now{2024, 3, 1, 8, 5, 9};
    std::int64_t clockSeconds = 1000;
    std::int64_t nextAge = 1000;
    std::map<std::string, std::int64_t> ages;
    JdbStore store;
};

TEST_F(JdbStoreTest, LoadOfAMissingFileIsEmpty) {
    EXPECT_EQ(store.Load(), "");
}

TEST_F(JdbStoreTest, SaveAndLoadRoundTripInTheStorageEncoding) {
    const std::string chinese =
        R"({"CI":1001,"DI":1000,"data":{"1000":{"name":"分组-1","item":{}}}})";
    ASSERT_TRUE(store.Save(chinese));
    EXPECT_EQ(sys::ReadFile(db), sys::Utf8ToGbk(chinese));  // GBK when every character fits
    EXPECT_EQ(store.Load(), chinese);

    const std::string emoji = R"({"data":{"1000":{"name":"😀 ü"}}})";
    ASSERT_TRUE(store.Save(emoji));
    EXPECT_EQ(sys::ReadFile(db), "\xEF\xBB\xBF" + emoji);  // else UTF-8 with BOM, nothing lost
    EXPECT_EQ(store.Load(), emoji);

    // An older GBK file loads.
    ASSERT_TRUE(sys::WriteFileAtomic(db, *sys::Utf8ToGbk(chinese)));
    EXPECT_EQ(store.Load(), chinese);
}

// "住院" (GBK D7 A1 D4 BA) is also valid UTF-8 ("סԺ"): a save keeps it, still as GBK, and the
// original program's file of it loads as written.
TEST_F(JdbStoreTest, HanziWhoseGbkBytesAreAlsoUtf8SurviveASave) {
    const std::string doc = R"({"data":{"1000":{"name":"住院"}}})";
    ASSERT_TRUE(store.Save(doc));
    EXPECT_EQ(store.Load(), doc);
    EXPECT_EQ(sys::ReadFile(db), R"({"data":{"1000":{"name":")"
                                 "\xD7\xA1\xD4\xBA"
                                 R"("}}})");
    ASSERT_TRUE(sys::WriteFileAtomic(db, "{\"n\":\"\xD7\xA1\xD4\xBA\xD6\xD0\"}"));
    EXPECT_EQ(store.Load(), R"({"n":"住院中"})");
}

TEST_F(JdbStoreTest, SaveRefusesTextsThatAreNoDocumentAndKeepsTheFile) {
    const std::string good = R"({"CI":1001})";
    ASSERT_TRUE(store.Save(good));
    for (std::string_view bad :
         {"undefined", "null", "", "  ", "{\"CI\":", "42", "\"text\"", "{\"a\":\"\xFF\"}"}) {
        EXPECT_FALSE(store.Save(bad)) << bad;
        EXPECT_EQ(store.Load(), good) << bad;
    }
    EXPECT_FALSE(sys::DirectoryExists(bak));
}

TEST_F(JdbStoreTest, DamagedDatabaseIsSetAsideBeforeASave) {
    ASSERT_TRUE(sys::WriteFileAtomic(db, "{\"CI\":1001,\"data\":{\"1000\":"));  // cut short
    ASSERT_TRUE(store.Save(R"({"CI":1})"));
    EXPECT_EQ(store.Load(), R"({"CI":1})");
    EXPECT_EQ(sys::ReadFile(bak + "JDB-damaged-20240301_080509.json"),
              "{\"CI\":1001,\"data\":{\"1000\":");

    // A second damaged file in the same second gets a name of its own; a sound file is not moved.
    ASSERT_TRUE(sys::WriteFileAtomic(db, "garbage"));
    ASSERT_TRUE(store.Save(R"({"CI":2})"));
    EXPECT_EQ(sys::ReadFile(bak + "JDB-damaged-20240301_080509-1.json"), "garbage");
    ASSERT_TRUE(store.Save(R"({"CI":3})"));
    EXPECT_EQ(BackupNames().size(), 2u);

    // Damaged backups are not backups: never counted, pruned or compared.
    for (int i = 0; i < 10; ++i)
        AddBackup("JDB-2023010" + std::to_string(i) + "_000000.json", 10 + i);
    ages["JDB-damaged-20240301_080509.json"] = 1;
    ages["JDB-damaged-20240301_080509-1.json"] = 2;
    Tick({2024, 3, 1, 9, 0, 0});
    auto names = BackupNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "JDB-damaged-20240301_080509.json"),
              names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "JDB-damaged-20240301_080509-1.json"),
              names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "JDB-20230100_000000.json"), names.end());
}

TEST_F(JdbStoreTest, DamagedDatabaseIsKeptWhenItCannotBeSetAside) {
    ASSERT_TRUE(sys::WriteFileAtomic(db, "not json"));
    ASSERT_TRUE(sys::WriteFileAtomic(dir.path() + "bak", "a file where the folder belongs"));
    EXPECT_FALSE(store.Save(R"({"CI":1})"));
    EXPECT_EQ(sys::ReadFile(db), "not json");
}

TEST_F(JdbStoreTest, FailedWriteAnswersFalse) {
    ASSERT_TRUE(sys::MakeDirectories(db));  // a folder where the file belongs
    EXPECT_FALSE(store.Save(R"({"CI":1})"));
}

TEST_F(JdbStoreTest, TickWithoutDatabaseDoesNothing) {
    store.BackupTick();
    EXPECT_FALSE(sys::DirectoryExists(bak));
}

TEST_F(JdbStoreTest, TickCopiesTheDatabaseOnlyWhenItChanged) {
    ASSERT_TRUE(store.Save(R"({"v":1})"));
    Tick({2024, 3, 1, 8, 5, 9});  // creates bak/ and the first backup
    EXPECT_EQ(BackupNames(), std::vector<std::string>{"JDB-20240301_080509.json"});
    EXPECT_EQ(sys::ReadFile(bak + "JDB-20240301_080509.json"), sys::ReadFile(db));

    Tick({2024, 3, 1, 8, 15, 9});  // unchanged
    EXPECT_EQ(BackupNames().size(), 1u);

    ASSERT_TRUE(store.Save(R"({"v":2})"));
    Tick({2024, 3, 1, 8, 25, 9});
    EXPECT_EQ(BackupNames(),
              (std::vector<std::string>{"JDB-20240301_080509.json", "JDB-20240301_082509.json"}));
    // The comparison is with the newest backup by age, not by name.
    ages["JDB-20240301_080509.json"] = 99999;
    Tick({2024, 3, 1, 8, 35, 9});
    EXPECT_EQ(BackupNames().size(), 3u);
}

TEST_F(JdbStoreTest, PruningDeletesOneOldestEntryPerTick) {
    ASSERT_TRUE(store.Save(R"({"v":1})"));
    for (int i = 0; i < 10; ++i)
        AddBackup("JDB-2023010" + std::to_string(i) + "_000000.json", 100 + i);
    AddBackup("notes.json", 50, "my notes");    // counts, and is the oldest
    AddBackup(".old.json", 1);                  // counts, never chosen
    AddBackup("readme.txt", 2);                 // not a backup
    sys::MakeDirectories(bak + "folder.json");  // not a file

    Tick({2024, 3, 1, 9, 0, 0});  // 12 entries: notes.json goes, a copy is made
    auto names = BackupNames();
    EXPECT_EQ(std::find(names.begin(), names.end(), "notes.json"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "JDB-20240301_090000.json"), names.end());

    Tick({2024, 3, 1, 9, 10, 0});  // 12 again: the oldest backup goes, no copy (unchanged)
    names = BackupNames();
    EXPECT_EQ(std::find(names.begin(), names.end(), "JDB-20230100_000000.json"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), ".old.json"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "readme.txt"), names.end());
    Tick({2024, 3, 1, 9, 20, 0});  // 11 -> 10
    Tick({2024, 3, 1, 9, 30, 0});  // 10 -> 9, and it stays there
    Tick({2024, 3, 1, 9, 40, 0});
    EXPECT_EQ(BackupNames().size(), 9u + 1u /* readme.txt */);
}

TEST_F(JdbStoreTest, EqualAgesPickTheFirstByName) {
    ASSERT_TRUE(store.Save(R"({"v":1})"));
    for (int i = 0; i < 10; ++i) AddBackup("JDB-2023010" + std::to_string(i) + "_000000.json", 7);
    Tick({2024, 3, 1, 9, 0, 0});
    auto names = BackupNames();
    EXPECT_EQ(names.front(), "JDB-20230101_000000.json");
}

TEST_F(JdbStoreTest, BackupTimerRunsEveryTenMinutesWhileArmed) {
    test::FakeTimerPort timers;
    ASSERT_TRUE(store.Save(R"({"v":1})"));
    ASSERT_TRUE(store.SetBackupTimer(timers, true));
    ASSERT_EQ(timers.armed.count(JdbStore::kBackupTimerId), 1u);
    EXPECT_EQ(timers.armed[JdbStore::kBackupTimerId].intervalMs, 600000u);
    EXPECT_TRUE(timers.Fire(JdbStore::kBackupTimerId));
    EXPECT_EQ(BackupNames().size(), 1u);
    store.SetBackupTimer(timers, false);
    EXPECT_EQ(timers.armed.count(JdbStore::kBackupTimerId), 0u);
    timers.armResult = false;
    EXPECT_FALSE(store.SetBackupTimer(timers, true));
}

}  // namespace
}  // namespace tovo::store
