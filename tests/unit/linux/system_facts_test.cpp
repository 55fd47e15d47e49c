#include "platform/linux/system_facts_linux.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "launch/path_vars.h"
#include "support/temp_dir.h"

namespace tovo::platform::linux_os {
namespace {

TEST(LinuxSystemFacts, ParsesMountInfoWithEscapedNames) {
    const char* table =
        "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "26 24 0:24 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
        "40 28 8:1 / /media/u/My\\040Disk rw - vfat /dev/sdb1 rw\n"
        "garbage\n";
    auto mounts = ParseMountInfo(table);
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[0], "/");
    EXPECT_EQ(mounts[1], "/dev/shm");
    EXPECT_EQ(mounts[2], "/media/u/My Disk");
}

TEST(LinuxSystemFacts, MountPointOfRealPaths) {
    LinuxSystemFacts facts;
    EXPECT_EQ(facts.MountPointOf("/"), "/");
    EXPECT_EQ(facts.MountPointOf("/proc/self/status"), "/proc");
    // A prefix of a mount point's name is not inside it.
    EXPECT_EQ(facts.MountPointOf("/procfoo/x"), facts.MountPointOf("/"));
    EXPECT_EQ(facts.MountPointOf("/proc/../proc/./self"), "/proc");
    EXPECT_EQ(facts.MountPointOf("relative/path"), "");
    EXPECT_EQ(facts.MountPointOf(""), "");

    test::TempDir dir;
    std::string mount = facts.MountPointOf(dir.path() + "not/yet/made");
    ASSERT_FALSE(mount.empty());
    EXPECT_EQ(dir.path().compare(0, mount.size(), mount), 0) << mount;
}

TEST(LinuxSystemFacts, EnvironmentLookupIsExactAndRejectsOddNames) {
    ::setenv("TOVO_FACTS_PROBE", "/srv/x", 1);
    LinuxSystemFacts facts;
    EXPECT_EQ(facts.EnvironmentValue("TOVO_FACTS_PROBE"), "/srv/x");
    EXPECT_EQ(facts.EnvironmentValue("tovo_facts_probe"), std::nullopt);
    EXPECT_EQ(facts.EnvironmentValue("TOVO_FACTS_PROBE=/srv/x"), std::nullopt);
    EXPECT_EQ(facts.EnvironmentValue(std::string_view("TOVO_FACTS_PROBE\0X", 18)), std::nullopt);
    EXPECT_EQ(facts.EnvironmentValue(""), std::nullopt);

    launch::PathVariables vars(facts, "/proc/self");
    EXPECT_EQ(vars.MountRoot(), "/proc");
    EXPECT_EQ(vars.Expand("%TOVO_FACTS_PROBE%/a:%mr%"), "/srv/x/a:/proc");
    ::unsetenv("TOVO_FACTS_PROBE");
}

}  // namespace
}  // namespace tovo::platform::linux_os
