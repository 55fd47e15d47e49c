#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32
#include <sys/stat.h>
#endif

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

#ifndef _WIN32
TEST(Files, WhatWeCreateIsPrivateAndWhatExistsKeepsItsMode) {
    test::TempDir dir;
    auto mode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 07777u;
    };
    // A portable folder the user made, readable by everyone, with a file of the same kind.
    const std::string portable = dir.path() + "portable";
    ASSERT_EQ(::mkdir(portable.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(portable.c_str(), 0755), 0);
    ASSERT_TRUE(WriteFileAtomic(portable + "/cfg.ini", "[cfg]"));
    ASSERT_EQ(::chmod((portable + "/cfg.ini").c_str(), 0644), 0);

    ASSERT_TRUE(MakeDirectories(portable + "/cache/icon"));
    ASSERT_TRUE(WriteFileAtomic(portable + "/JDB.json", "{}"));
    ASSERT_TRUE(WriteFileAtomic(portable + "/cfg.ini", "[cfg]\nx=1"));
    EXPECT_EQ(mode(portable), 0755u) << "never changed";
    EXPECT_EQ(mode(portable + "/cache"), 0700u);
    EXPECT_EQ(mode(portable + "/cache/icon"), 0700u);
    EXPECT_EQ(mode(portable + "/JDB.json"), 0600u);
    EXPECT_EQ(mode(portable + "/cfg.ini"), 0644u) << "a replaced file keeps its mode";
}
#endif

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
