// "tovo --backups" and "tovo --restore NAME".
#include <gtest/gtest.h>

#include "platform/files.h"
#include "shell/command_line.h"
#include "support/temp_dir.h"

namespace tovo {
namespace {

using shell::CommandLine;

TEST(BackupCommandLine, Parses) {
    struct Case {
        std::vector<std::string> args;
        CommandLine::Mode mode;
        std::string name;
    } cases[] = {
        {{"--backups"}, CommandLine::Mode::Backups, ""},
        {{"--data-dir", "/d", "--restore", "JDB-20261213_090807.json"},
         CommandLine::Mode::Restore,
         "JDB-20261213_090807.json"},
        {{"--restore"}, CommandLine::Mode::Invalid, ""},
        {{"--backups", "--restore", "x.json"}, CommandLine::Mode::Invalid, ""},
        {{"--restore", "x.json", "--run", "calc"}, CommandLine::Mode::Invalid, ""},
        {{"--toggle", "--backups"}, CommandLine::Mode::Invalid, ""},
        {{"--help", "--backups"}, CommandLine::Mode::Help, ""},
    };
    for (const Case& c : cases) {
        const CommandLine cl = shell::ParseCommandLine(c.args);
        EXPECT_EQ(cl.mode, c.mode) << c.args.back();
        EXPECT_EQ(cl.restoreName, c.name) << c.args.back();
    }
    EXPECT_NE(shell::UsageText().find("--restore NAME"), std::string::npos);
}

class BackupCommand : public ::testing::Test {
protected:
    int Run(std::vector<std::string> args) {
        out.clear();
        err.clear();
        return shell::RunBackupCommand(
            shell::ParseCommandLine(args), db, bak,
            [this](const std::string& text, bool error) { (error ? err : out) += text; });
    }
    static std::string Db(const char* name) {
        return std::string(
                   "{\"CI\":1001,\"DI\":1001,\"data\":{\"1000\":{\"order\":0,\"name\":\"G\","
                   "\"item\":{\"1000\":{\"n\":\"") +
               name + "\"}}}}}";
    }
    test::TempDir dir;
    std::string db = dir.path() + "JDB.json", bak = dir.path() + "bak/";
    std::string out, err;
};

TEST_F(BackupCommand, ListsAndRestores) {
    EXPECT_EQ(Run({"--backups"}), 0);
    EXPECT_NE(out.find("no backups"), std::string::npos);

    ASSERT_TRUE(sys::WriteFileAtomic(db, Db("now")));
    ASSERT_TRUE(sys::MakeDirectories(bak));
    ASSERT_TRUE(sys::WriteFileAtomic(bak + "JDB-20261201_100000.json", Db("old")));
    EXPECT_EQ(Run({"--backups"}), 0);
    EXPECT_EQ(out, "JDB-20261201_100000.json    2026-12-01 10:00:00  1 groups, 1 items\n");

    EXPECT_EQ(Run({"--restore", "JDB-20261201_100000.json"}), 0) << err;
    EXPECT_EQ(sys::ReadFile(db), Db("old"));
    EXPECT_EQ(sys::ListFiles(bak).size(), 2u);  // the replaced items kept
}

TEST_F(BackupCommand, RefusesNamesOutsideBak) {
    ASSERT_TRUE(sys::WriteFileAtomic(db, Db("now")));
    ASSERT_TRUE(sys::WriteFileAtomic(dir.path() + "elsewhere.json", Db("evil")));
    for (const char* name : {"../elsewhere.json", "../JDB.json", "/etc/hosts", ".."}) {
        EXPECT_EQ(Run({"--restore", name}), 1) << name;
        EXPECT_NE(err.find("not the name of a backup"), std::string::npos) << err;
    }
    EXPECT_EQ(Run({"--restore", "missing.json"}), 1);
    EXPECT_NE(err.find("there is no backup"), std::string::npos) << err;
    EXPECT_EQ(sys::ReadFile(db), Db("now"));
    EXPECT_FALSE(sys::DirectoryExists(bak));
}

}  // namespace
}  // namespace tovo
