#include "store/stale_temporaries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace tovo::store {
namespace {

TEST(StaleTemporaries, RecognisesOnlyTheSaveSiblingForm) {
    struct Case {
        const char* name;
        unsigned long pid;
    } cases[] = {
        {"JDB.json.tmp-1234-987654321", 1234},
        {"cfg.ini.tmp-7-0", 7},
        {"42.png.tmp-300-18446744073709551615", 300},
        {"JDB.json", 0},
        {"JDB.json.tmp-", 0},
        {"JDB.json.tmp-12", 0},
        {"JDB.json.tmp-12-", 0},
        {"JDB.json.tmp--5", 0},
        {"JDB.json.tmp-x1-5", 0},
        {"JDB.json.tmp-1-5a", 0},
        {".tmp-1-5", 0},
        {"JDB.json.tmp-99999999999-1", 0},  // no such process id
        {"notes.tmp-file.txt", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TemporaryWriterPid(c.name), c.pid) << c.name;
}

TEST(StaleTemporaries, RemovesWhatDeadWritersLeftAndNothingElse) {
    test::TempDir dir;
    const std::string own = std::to_string(sys::CurrentProcessId());
    // Larger than any process id Linux hands out, and not a multiple of 4 as Windows' are.
    const std::string dead = "99999999";
    const std::vector<std::string> files = {
        "JDB.json", "JDB.json.tmp-" + dead + "-1", "cfg.ini.tmp-" + dead + "-22",
        "cfg.ini",  "JDB.json.tmp-" + own + "-3",  "readme.tmp-notes",
    };
    for (const std::string& f : files) ASSERT_TRUE(sys::WriteFileAtomic(dir.path() + f, "x"));

    EXPECT_EQ(RemoveStaleTemporaries(dir.path()), 2);
    std::vector<std::string> left = sys::ListFiles(dir.path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"JDB.json", "JDB.json.tmp-" + own + "-3", "cfg.ini",
                                              "readme.tmp-notes"}));
    EXPECT_EQ(RemoveStaleTemporaries(dir.path() + "missing/"), 0);
}

}  // namespace
}  // namespace tovo::store
