// A save that another program races at the very last instant: the new file trades places with the
// old one and what came out is merged back in, so no version is lost; and where the file system
// cannot trade places, the save falls back to a last look before the rename.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "store/jdb_store.h"
#include "support/temp_dir.h"

namespace tovo::store {
namespace {

using Json = nlohmann::ordered_json;
using Names = std::map<std::string, std::string>;

std::string Db(const Names& items) {
    Json item = Json::object();
    for (const auto& [id, name] : items)
        item[id] = {{"o", std::stoi(id)}, {"n", name}, {"u", "/bin/true"}};
    return Json{{"CI", 1001}, {"data", {{"1000", {{"order", 0}, {"name", "G"}, {"item", item}}}}}}
        .dump();
}

Names NamesOf(const std::string& text) {
    Names out;
    const Json doc = Json::parse(text, nullptr, false);
    if (!doc.is_object()) return out;
    for (const auto& g : doc["data"].items())
        for (const auto& i : g.value()["item"].items()) out[i.key()] = i.value()["n"];
    return out;
}

bool PlatformSwaps() {
    test::TempDir dir;
    const std::string path = dir.path() + "probe";
    if (!sys::WriteFileAtomic(path, "old")) return false;
    const auto swapped = sys::SwapFileAtomic(path, "new");
    return swapped && swapped->exact;
}

TEST(SwapFile, HandsBackWhatItReplaced) {
    if (!PlatformSwaps()) GTEST_SKIP() << "this file system cannot trade places";
    test::TempDir dir;
    const std::string path = dir.path() + "f.json";

    auto first = sys::SwapFileAtomic(path, "one");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->exact);
    EXPECT_FALSE(first->bytes);  // there was no file

    // Replaced by another program at the last instant: that version comes back, not ours.
    auto second = sys::SwapFileAtomic(path, "three", [&] {
        EXPECT_TRUE(sys::WriteFileAtomic(path, "two"));
        return true;
    });
    ASSERT_TRUE(second);
    EXPECT_EQ(second->bytes, "two");
    EXPECT_EQ(sys::ReadFile(path), "three");

    // A refusal at the last look leaves everything as it was.
    EXPECT_FALSE(sys::SwapFileAtomic(path, "four", [] { return false; }));
    EXPECT_EQ(sys::ReadFile(path), "three");
    EXPECT_EQ(sys::ListFiles(dir.path()), std::vector<std::string>{"f.json"});
}

// How the test's stand-in for the file system behaves.
enum class Fs {
    Swaps,      // the platform's own replacement, which trades places
    RenameOnly  // a file system without it: the last look, then a plain rename
};

struct RaceCase {
    const char* name;
    Fs fs;
    std::vector<std::string> races;  // what another program writes at the 1st, 2nd... call
    Names expected;                  // the file afterwards
    int calls;                       // replacement calls the save made
    bool merged;                     // the merge listener heard of it
    Names conflictCopy;              // with a conflict: the copy's items (theirs)
    bool keptDamaged = false;        // a damaged version went to bak/
};

void PrintTo(const RaceCase& c, std::ostream* out) {
    *out << c.name;
}

class SwapRace : public ::testing::TestWithParam<RaceCase> {};

TEST_P(SwapRace, NoVersionIsLost) {
    const RaceCase& c = GetParam();
    if (c.fs == Fs::Swaps && !PlatformSwaps()) GTEST_SKIP() << "this file system cannot swap";
    test::TempDir dir;
    const std::string db = dir.path() + "JDB.json", bak = dir.path() + "bak";
    BackupClock clock;
    clock.now = [] { return sys::LocalTime{2026, 12, 13, 9, 8, 7}; };
    JdbStore store(db, bak, clock);
    ASSERT_TRUE(sys::WriteFileAtomic(db, Db({{"1", "a"}, {"2", "old"}})));
    store.LoadForPage();

    size_t calls = 0;
    bool racing = true;
    store.SetReplacer([&](const std::string& path, std::string_view bytes,
                          const std::function<bool()>& lastLook) -> std::optional<sys::Displaced> {
        const size_t call = calls++;
        const auto other = [&] {
            if (racing && call < c.races.size()) {
                ASSERT_TRUE(sys::WriteFileAtomic(path, c.races[call]));
            }
        };
        if (c.fs == Fs::RenameOnly) {
            // Just before the last look: the latest moment a file system that cannot swap
            // still notices.
            other();
            if (!sys::WriteFileAtomic(path, bytes, lastLook)) return std::nullopt;
            return sys::Displaced{};
        }
        return sys::SwapFileAtomic(path, bytes, [&] {
            const bool ok = !lastLook || lastLook();
            if (ok) other();  // after the last look, before the swap
            return ok;
        });
    });
    int heard = 0;
    SaveMerge merge;
    store.SetMergeListener([&](const SaveMerge& m) {
        ++heard;
        merge = m;
    });

    ASSERT_TRUE(store.Save(Db({{"1", "a"}, {"2", "mine"}})));
    EXPECT_EQ(NamesOf(sys::ReadFile(db).value_or("")), c.expected);
    EXPECT_EQ(calls, static_cast<size_t>(c.calls));
    EXPECT_EQ(heard, c.merged ? 1 : 0);
    EXPECT_EQ(merge.conflicts, c.conflictCopy.empty() ? 0u : 1u);
    if (!c.conflictCopy.empty()) {
        EXPECT_EQ(NamesOf(sys::ReadFile(merge.conflictCopy).value_or("")), c.conflictCopy);
    }
    const auto kept = sys::ListFiles(bak);
    EXPECT_EQ(kept.size(), c.keptDamaged ? 1u : 0u);
    if (c.keptDamaged && kept.size() == 1) {
        EXPECT_EQ(sys::ReadFile(bak + "/" + kept[0]), c.races[0]);
    }
    EXPECT_EQ(store.CheckDisk(), JdbStore::DiskState::Known);

    // Once the page has loaded the result, its next save is written as it is, in one call.
    store.LoadForPage();
    racing = false;
    calls = 0;
    ASSERT_TRUE(store.Save(Db({{"1", "a"}})));
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(NamesOf(sys::ReadFile(db).value_or("")), (Names{{"1", "a"}}));
}

const Names kBoth{{"1", "a"}, {"2", "mine"}, {"3", "synced"}};

INSTANTIATE_TEST_SUITE_P(
    jdb_swap, SwapRace,
    ::testing::Values(
        RaceCase{"unchanged", Fs::Swaps, {}, {{"1", "a"}, {"2", "mine"}}, 1, false, {}},
        RaceCase{"replaced_at_the_swap",
                 Fs::Swaps,
                 {Db({{"1", "a"}, {"2", "old"}, {"3", "synced"}})},
                 kBoth,
                 2,
                 true,
                 {}},
        RaceCase{"replaced_at_both_swaps",
                 Fs::Swaps,
                 {Db({{"1", "a"}, {"2", "old"}, {"3", "synced"}}),
                  Db({{"1", "a"}, {"2", "mine"}, {"3", "synced"}, {"4", "again"}})},
                 {{"1", "a"}, {"2", "mine"}, {"3", "synced"}, {"4", "again"}},
                 3,
                 true,
                 {}},
        RaceCase{"removal_at_the_swap_sticks",
                 Fs::Swaps,
                 {Db({{"2", "old"}})},
                 {{"2", "mine"}},
                 2,
                 true,
                 {}},
        RaceCase{"same_item_changed_at_the_swap",
                 Fs::Swaps,
                 {Db({{"1", "a"}, {"2", "theirs"}})},
                 {{"1", "a"}, {"2", "mine"}},
                 2,
                 true,
                 {{"1", "a"}, {"2", "theirs"}}},
        RaceCase{"damaged_file_at_the_swap",
                 Fs::Swaps,
                 {std::string("{\"CI\":1001,\"da")},
                 {{"1", "a"}, {"2", "mine"}},
                 1,
                 false,
                 {},
                 true},
        RaceCase{
            "rename_only_unchanged", Fs::RenameOnly, {}, {{"1", "a"}, {"2", "mine"}}, 1, false, {}},
        RaceCase{"rename_only_replaced_before_the_last_look",
                 Fs::RenameOnly,
                 {Db({{"1", "a"}, {"2", "old"}, {"3", "synced"}})},
                 kBoth,
                 2,
                 true,
                 {}}),
    [](const ::testing::TestParamInfo<RaceCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tovo::store
