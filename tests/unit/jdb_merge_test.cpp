#include "store/jdb_merge.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tovo::store {
namespace {

using Json = nlohmann::ordered_json;

// A database written in short form: "1000:Tools[1=calc,2=term] 1001:Web[]" — groups with their
// names and items with their display names. The counters follow the largest ids.
std::string Doc(const std::string& shortForm) {
    Json data = Json::object();
    int maxGroup = 1000, maxItem = 999;
    std::size_t at = 0;
    while (at < shortForm.size()) {
        const std::size_t end = std::min(shortForm.find(' ', at), shortForm.size());
        const std::string group = shortForm.substr(at, end - at);
        at = end + 1;
        const std::size_t colon = group.find(':'), open = group.find('[');
        const std::string id = group.substr(0, colon);
        Json g = {{"order", 0}, {"name", group.substr(colon + 1, open - colon - 1)}};
        Json items = Json::object();
        std::string list = group.substr(open + 1, group.size() - open - 2);
        while (!list.empty()) {
            const std::size_t comma = std::min(list.find(','), list.size());
            const std::string entry = list.substr(0, comma);
            list.erase(0, std::min(comma + 1, list.size()));
            const std::size_t eq = entry.find('=');
            const std::string itemId = entry.substr(0, eq);
            items[itemId] = {{"o", 0}, {"n", entry.substr(eq + 1)}, {"u", "/bin/true"}};
            maxItem = std::max(maxItem, std::stoi(itemId));
        }
        g["item"] = items;
        data[id] = g;
        maxGroup = std::max(maxGroup, std::stoi(id));
    }
    return Json{{"CI", maxGroup + 1}, {"DI", maxItem + 1}, {"data", data}}.dump();
}

// The merged database in the same short form, groups and items in id order.
std::string Short(const std::string& text) {
    const Json doc = Json::parse(text);
    std::map<int, std::string> groups;
    for (const auto& g : doc["data"].items()) {
        std::map<int, std::string> items;
        for (const auto& i : g.value()["item"].items())
            items[std::stoi(i.key())] = i.key() + "=" + i.value()["n"].get<std::string>();
        std::string out = g.key() + ":" + g.value()["name"].get<std::string>() + "[";
        bool first = true;
        for (const auto& [id, text2] : items) {
            out += (first ? "" : ",") + text2;
            first = false;
        }
        groups[std::stoi(g.key())] = out + "]";
    }
    std::string out;
    for (const auto& [id, text2] : groups) out += (out.empty() ? "" : " ") + text2;
    return out;
}

struct MergeCase {
    const char* name;
    const char* base;  // "" for no common version
    const char* ours;
    const char* theirs;
    const char* merged;
    std::size_t conflicts;
};

const MergeCase kCases[] = {
    {"TheirsAddedAnItem", "1000:A[1=a]", "1000:A[1=a]", "1000:A[1=a,2=b]", "1000:A[1=a,2=b]", 0},
    {"BothAddedItems", "1000:A[1=a]", "1000:A[1=a,2=ours]", "1000:A[1=a,3=theirs]",
     "1000:A[1=a,2=ours,3=theirs]", 0},
    {"TheirsRemovedAnItem", "1000:A[1=a,2=b]", "1000:A[1=a,2=b]", "1000:A[1=a]", "1000:A[1=a]", 0},
    {"OursRemovedAnItem", "1000:A[1=a,2=b]", "1000:A[1=a]", "1000:A[1=a,2=b]", "1000:A[1=a]", 0},
    {"RemovedHereChangedThere", "1000:A[1=a,2=b]", "1000:A[1=a]", "1000:A[1=a,2=B]",
     "1000:A[1=a,2=B]", 0},
    {"TheirsChangedAnItem", "1000:A[1=a,2=b]", "1000:A[1=a,2=b,3=c]", "1000:A[1=x,2=b]",
     "1000:A[1=x,2=b,3=c]", 0},
    {"SameItemChangedOnBothSides", "1000:A[1=a]", "1000:A[1=ours]", "1000:A[1=theirs]",
     "1000:A[1=ours]", 1},
    {"SameChangeOnBothSides", "1000:A[1=a]", "1000:A[1=x]", "1000:A[1=x]", "1000:A[1=x]", 0},
    {"TheirsMovedAnItem", "1000:A[1=a] 1001:B[]", "1000:A[1=a] 1001:B[]", "1000:A[] 1001:B[1=a]",
     "1000:A[] 1001:B[1=a]", 0},
    {"MovedThereChangedHere", "1000:A[1=a] 1001:B[]", "1000:A[1=x] 1001:B[]",
     "1000:A[] 1001:B[1=a]", "1000:A[1=x] 1001:B[]", 1},
    {"TheirsRemovedAGroup", "1000:A[1=a] 1001:B[2=b]", "1000:A[1=a] 1001:B[2=b]", "1000:A[1=a]",
     "1000:A[1=a]", 0},
    {"GroupRemovedThereGainedAnItemHere", "1000:A[1=a] 1001:B[2=b]",
     "1000:A[1=a] 1001:B[2=b,3=new]", "1000:A[1=a]", "1000:A[1=a] 1001:B[3=new]", 0},
    {"TheirsAddedAGroup", "1000:A[1=a]", "1000:A[1=a,2=b]", "1000:A[1=a] 1001:New[3=c]",
     "1000:A[1=a,2=b] 1001:New[3=c]", 0},
    {"GroupRenamedThere", "1000:A[1=a]", "1000:A[1=a,2=b]", "1000:Renamed[1=a]",
     "1000:Renamed[1=a,2=b]", 0},
    {"GroupRenamedOnBothSides", "1000:A[1=a]", "1000:Ours[1=a]", "1000:Theirs[1=a]",
     "1000:Ours[1=a]", 0},
    {"NoCommonVersionKeepsEverything", "", "1000:A[1=a,2=b]", "1000:A[1=x,3=c] 1001:B[4=d]",
     "1000:A[1=a,2=b,3=c] 1001:B[4=d]", 1},
    {"DamagedBaseCountsAsNone", "{\"data\":", "1000:A[1=a]", "1000:A[2=b]", "1000:A[1=a,2=b]", 0},
};

class MergeTable : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeTable, MergesByIds) {
    const MergeCase& c = GetParam();
    const std::string base = *c.base == '\0' || *c.base == '{' ? c.base : Doc(c.base);
    auto merged = MergeJdb(base, Doc(c.ours), Doc(c.theirs));
    ASSERT_TRUE(merged);
    EXPECT_EQ(Short(merged->text), c.merged);
    EXPECT_EQ(merged->conflicts, c.conflicts);
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeTable, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(MergeJdb, CountersTakeTheLargerValueAndOrderFollowsOurs) {
    Json ours = Json::parse(Doc("1000:A[1=a]"));
    ours["DI"] = 5000;
    ours["extra"] = "kept";
    Json theirs = Json::parse(Doc("1000:A[1=a] 1005:B[]"));
    theirs["CI"] = 2000;
    auto merged = MergeJdb(Doc("1000:A[1=a]"), ours.dump(), theirs.dump());
    ASSERT_TRUE(merged);
    const Json doc = Json::parse(merged->text);
    EXPECT_EQ(doc["CI"], 2000);
    EXPECT_EQ(doc["DI"], 5000);
    EXPECT_EQ(doc["extra"], "kept");
    std::vector<std::string> keys;
    for (const auto& m : doc.items()) keys.push_back(m.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"CI", "DI", "data", "extra"}));
    // Members the page does not know are carried with the record.
    EXPECT_EQ(doc["data"]["1000"]["item"]["1"]["u"], "/bin/true");
}

TEST(MergeJdb, RefusesTextsThatAreNoDatabase) {
    const std::string good = Doc("1000:A[1=a]");
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    for (const std::string& bad :
         {std::string("[]"), std::string("{}"), std::string("{\"data\":1}"),
          std::string("{\"data\":{"), std::string(""), deep, "{\"data\":{},\"x\":" + deep + "}"}) {
        EXPECT_FALSE(MergeJdb(good, good, bad)) << bad.substr(0, 40);
        EXPECT_FALSE(MergeJdb(good, bad, good)) << bad.substr(0, 40);
    }
}

TEST(CountJdb, GroupsAndItems) {
    auto counts = CountJdb(Doc("1000:A[1=a,2=b] 1001:B[] 1002:C[3=c]"));
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->groups, 3u);
    EXPECT_EQ(counts->items, 3u);
    EXPECT_FALSE(CountJdb("{\"CI\":1}"));
}

}  // namespace
}  // namespace tovo::store
