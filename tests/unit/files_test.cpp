#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/temp_dir.h"

namespace tovo::sys {
namespace {

TEST(Files, AtomicWriteReplacesAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    const std::string path = dir.path() + "a.json";
    ASSERT_TRUE(WriteFileAtomic(path, "first"));
    ASSERT_TRUE(WriteFileAtomic(path, std::string(100000, 'x')));
    EXPECT_EQ(ReadFile(path).value_or(""), std::string(100000, 'x'));
    EXPECT_EQ(ListFiles(dir.path()), std::vector<std::string>{"a.json"});
}

TEST(Files, FailuresAreReportedNotHidden) {
    test::TempDir dir;
    EXPECT_FALSE(ReadFile(dir.path() + "missing").has_value());
    EXPECT_FALSE(ReadFile(dir.path()).has_value());  // a folder is not a file
    EXPECT_FALSE(
        WriteFileAtomic(dir.path() + "no" + PathSeparator() + "such" + PathSeparator() + "f", "x"));
    ASSERT_TRUE(MakeDirectories(dir.path() + "sub"));
    EXPECT_FALSE(WriteFileAtomic(dir.path() + "sub", "x"));  // would replace a folder
    EXPECT_TRUE(RemoveFile(dir.path() + "missing"));
}

TEST(Files, NonAsciiNamesWork) {
    test::TempDir dir;
    const std::string folder = dir.path() + "\xE6\x96\x87\xE4\xBB\xB6" + PathSeparator() + "x";
    ASSERT_TRUE(MakeDirectories(folder));
    const std::string path = folder + PathSeparator() + "\xE4\xB8\xAD.txt";
    ASSERT_TRUE(WriteFileAtomic(path, "ok"));
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(FileSize(path).value_or(0), 2u);
    EXPECT_EQ(ListFiles(folder), std::vector<std::string>{"\xE4\xB8\xAD.txt"});
}

}  // namespace
}  // namespace tovo::sys
