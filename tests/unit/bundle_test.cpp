#include "shell/bundle.h"

#include <gtest/gtest.h>

namespace tovo::bundle {
namespace {

TEST(Bundle, MissingNamesGiveAnEmptyView) {
    EXPECT_TRUE(Find("no/such/file").empty());
    EXPECT_TRUE(Find("").empty());
}

TEST(Bundle, EveryListedNameIsFoundWithItsBytes) {
    for (auto name : Names()) {
        auto bytes = Find(name);
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(bytes.data()[bytes.size()], '\0') << name;  // text blobs are zero-terminated
    }
}

}  // namespace
}  // namespace tovo::bundle
