#include "store/memory_cache.h"

#include <gtest/gtest.h>

namespace tovo::store {
namespace {

std::string Le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}

TEST(MemoryCacheTest, FileRoundTripKeepsEveryEntry) {
    MemoryCache cache;
    EXPECT_EQ(cache.Serialize(), "hash" + Le32(10) + Le32(11) + Le32(0));
    cache.Store("1001700000000", std::string("\x89PNG\0\1\2", 7));
    cache.Store("1002700000001", "");
    cache.Store("1001700000000", "replaced");
    cache.Store("图标", std::string(70000, 'x'));
    MemoryCache loaded;
    ASSERT_TRUE(loaded.Load(cache.Serialize()));
    EXPECT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded.Find("1001700000000"), "replaced");
    EXPECT_EQ(loaded.Find("1002700000001"), "");
    EXPECT_EQ(loaded.Find("图标")->size(), 70000u);
    EXPECT_FALSE(loaded.Find("missing"));
}

TEST(MemoryCacheTest, DamagedFilesAreIgnoredWhole) {
    MemoryCache good;
    good.Store("k", "value");
    const std::string file = good.Serialize();
    // Layout of the one-entry file: header, table (key at 24, value at 26), "k\0", 1, 5, "value".
    std::string badMagic = file, badKind = file, keyPastEnd = file, lengthPastEnd = file,
                notOne = file, manyEntries = file, noTerminator = file;
    badMagic[0] = 'H';
    badKind.replace(8, 4, Le32(7));
    keyPastEnd.replace(16, 4, Le32(0x7fffffff));
    lengthPastEnd.replace(30, 4, Le32(0xffffffff));
    notOne.replace(26, 4, Le32(2));
    manyEntries.replace(12, 4, Le32(0x40000000));
    noTerminator = noTerminator.substr(0, 25);
    for (const std::string& bad :
         {badMagic, badKind, keyPastEnd, lengthPastEnd, notOne, manyEntries, noTerminator,
          file.substr(0, file.size() - 1), std::string("hash"), std::string()}) {
        MemoryCache cache;
        cache.Store("left", "over");
        EXPECT_FALSE(cache.Load(bad));
        EXPECT_EQ(cache.size(), 0u);
    }
    // Integer keys, as other writers of the format may use, read as their decimal text.
    std::string ints =
        "hash" + Le32(3) + Le32(11) + Le32(1) + Le32(1005) + Le32(24) + Le32(1) + Le32(2) + "ok";
    MemoryCache cache;
    ASSERT_TRUE(cache.Load(ints));
    EXPECT_EQ(cache.Find("1005"), "ok");
}

}  // namespace
}  // namespace tovo::store
