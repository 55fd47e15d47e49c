#include "store/usage_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace tovo::store {
namespace {

using nlohmann::json;

std::string Doc(const json& records, int version = UsageStore::kVersion) {
    return json{{"version", version}, {"records", records}}.dump();
}

json Record(const std::string& q, const std::string& id, double t) {
    return json{{"q", q}, {"id", id}, {"n", 2}, {"s", 1.5}, {"t", t}};
}

TEST(UsageStore, RoundTripKeepsValidRecordsAndWritesNothingElse) {
    test::TempDir dir;
    UsageStore store(dir.path());
    EXPECT_EQ(store.Load(), "");  // no file yet
    const json records =
        json::array({Record("no", "1006", 10), json{{"q", "x"}}, 5, Record("n", "1006", 11)});
    ASSERT_TRUE(store.Save(Doc(records)));
    EXPECT_EQ(store.path(), dir.path() + "usage.json");
    const json loaded = json::parse(store.Load());
    EXPECT_EQ(loaded,
              json::parse(Doc(json::array({Record("no", "1006", 10), Record("n", "1006", 11)}))));
    EXPECT_FALSE(sys::FileExists(dir.path() + "JDB.json"));

    EXPECT_TRUE(store.Clear());
    EXPECT_EQ(store.Load(), "");
}

TEST(UsageStore, CapsTheRecordsKeepingTheMostRecent) {
    test::TempDir dir;
    UsageStore store(dir.path());
    json records = json::array();
    for (size_t i = 0; i < UsageStore::kMaxRecords + 10; ++i)
        records.push_back(Record("q" + std::to_string(i), "1", static_cast<double>(i)));
    ASSERT_TRUE(store.Save(Doc(records)));
    const json loaded = json::parse(store.Load());
    ASSERT_EQ(loaded["records"].size(), UsageStore::kMaxRecords);
    double oldest = 1e18;
    for (const json& r : loaded["records"]) oldest = std::min(oldest, r["t"].get<double>());
    EXPECT_EQ(oldest, 10.0);
}

TEST(UsageStore, RefusesToSaveWhatIsNotAUsageDocument) {
    test::TempDir dir;
    UsageStore store(dir.path());
    ASSERT_TRUE(store.Save(Doc(json::array({Record("a", "1", 1)}))));
    const std::string before = store.Load();
    for (const std::string& bad :
         {std::string("{"), std::string("[]"), Doc(json::array(), 2), std::string("null"),
          std::string(R"({"version":1,"records":{}})"),
          std::string(UsageStore::kMaxBytes + 1, ' ')})
        EXPECT_FALSE(store.Save(bad)) << bad.substr(0, 40);
    EXPECT_EQ(store.Load(), before);
}

TEST(UsageStore, ADamagedHugeOrFutureFileIsKeptAsideAndReadsAsNothing) {
    const std::string cases[] = {
        "{\"version\":1,\"records\":[",               // cut short
        Doc(json::array({Record("a", "1", 1)}), 2),   // a later version
        "\xff\xfe garbage",                           // not JSON
        std::string(UsageStore::kMaxBytes + 1, '['),  // too large to be ours
    };
    for (const std::string& content : cases) {
        test::TempDir dir;
        UsageStore store(dir.path());
        ASSERT_TRUE(sys::MakeDirectories(dir.path() + "cache"));
        ASSERT_TRUE(sys::WriteFileAtomic(store.path(), content));
        EXPECT_EQ(store.Load(), "") << content.substr(0, 30);
        EXPECT_FALSE(sys::FileExists(store.path()));
        EXPECT_EQ(sys::ReadFile(store.path() + ".bad"), content);
        // The next pick starts afresh.
        EXPECT_TRUE(store.Save(Doc(json::array({Record("a", "1", 1)}))));
        EXPECT_NE(store.Load(), "");
    }
}

}  // namespace
}  // namespace tovo::store
