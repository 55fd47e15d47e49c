// The icon-job wire protocol both systems' helper pools and helpers speak.
#include "platform/icon_jobs.h"

#include <gtest/gtest.h>

namespace tovo::platform {
namespace {

TEST(IconJobs, JobsRoundTripWhateverWayTheBytesArrive) {
    const std::string a = *EncodeIconJob("/usr/bin/gimp", "/data/cache/icon/7.png", 96);
    const std::string b = *EncodeIconJob("C:\\Tools\\x.exe|shell32.dll,-3", "out 2.png", 48);
    const std::string stream = a + b;
    // Whole, byte by byte, and split inside a field.
    for (std::size_t step : {stream.size(), std::size_t{1}, std::size_t{5}}) {
        IconJobReader reader;
        std::vector<IconJob> jobs;
        for (std::size_t at = 0; at < stream.size(); at += step) {
            reader.Append(stream.data() + at, std::min(step, stream.size() - at));
            while (auto job = reader.Next()) jobs.push_back(*job);
        }
        ASSERT_EQ(jobs.size(), 2u) << step;
        EXPECT_EQ(jobs[0].pixels, 96);
        EXPECT_EQ(jobs[0].spec, "/usr/bin/gimp");
        EXPECT_EQ(jobs[0].outPath, "/data/cache/icon/7.png");
        EXPECT_EQ(jobs[1].pixels, 48);
        EXPECT_EQ(jobs[1].spec, "C:\\Tools\\x.exe|shell32.dll,-3");
        EXPECT_EQ(jobs[1].outPath, "out 2.png");
        EXPECT_FALSE(reader.Next());
    }
}

TEST(IconJobs, RefusesWhatCannotTravelAndReadsOddSizesAs48) {
    const std::string longPath(kMaxIconJobField + 1, 'x');
    EXPECT_FALSE(EncodeIconJob(longPath, "o.png", 48));
    EXPECT_FALSE(EncodeIconJob("s", longPath, 48));
    EXPECT_FALSE(EncodeIconJob(std::string("a\0b", 3), "o.png", 48));
    EXPECT_TRUE(EncodeIconJob(std::string(kMaxIconJobField, 'x'), "o.png", 48));

    for (const char* size : {"0", "-4", "1025", "many"}) {
        IconJobReader reader;
        const std::string job = std::string(size) + '\0' + "s" + '\0' + "o" + '\0';
        reader.Append(job.data(), job.size());
        auto read = reader.Next();
        ASSERT_TRUE(read) << size;
        EXPECT_EQ(read->pixels, 48) << size;
    }

    // A peer that never ends a field is given up on.
    IconJobReader reader;
    const std::string garbage(3 * kMaxIconJobField + 17, 'x');
    reader.Append(garbage.data(), garbage.size());
    EXPECT_FALSE(reader.Next());
    EXPECT_TRUE(reader.Overflowing());

    EXPECT_EQ(IconJobResultOf(IconJobAnswer(true)), IconJobResult::Written);
    EXPECT_EQ(IconJobResultOf(IconJobAnswer(false)), IconJobResult::Failed);
    EXPECT_EQ(IconJobResultOf('\0'), IconJobResult::Failed);
}

}  // namespace
}  // namespace tovo::platform
