#include "shell/app_state.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/native_path.h"

namespace tovo {
namespace {

constexpr auto P = test::NativePath;

TEST(Crc32, MatchesTheStandardCheckValues) {
    struct Case {
        std::string_view text;
        std::uint32_t crc;
    } cases[] = {
        {"", 0},
        {"a", 0xE8B7BE43},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
        {"/home/user/tovo45/", 0x0008F6F6},
        {std::string_view("\0\xFF", 2), 0x6CDBFD72},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::Crc32(c.text), c.crc) << c.text;
}

TEST(InstanceKey, IsUpperCaseHexWithoutLeadingZeros) {
    struct Case {
        std::uint32_t code;
        std::string_view key;
    } cases[] = {
        {0x00ABCDEF, "ABCDEF"},   {0x0008F6F6, "8F6F6"},    {0, "0"}, {0xF, "F"}, {0x10, "10"},
        {0xFFFFFFFF, "FFFFFFFF"}, {0xEA54539C, "EA54539C"},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::InstanceKeyFor(c.code), c.key) << c.code;
    // A folder whose CRC has leading zero nibbles gives a shorter key.
    EXPECT_EQ(shell::InstanceKeyFor(shell::Crc32("/home/user/tovo45/")), "8F6F6");
}

TEST(AppState, PicksTheDataFolderAndDerivesItsFiles) {
    shell::StartupFacts facts;
    facts.exePath = P("//opt/tovo/tovo");
    facts.userDataHome = P("//home/u/.local/share");
    facts.currentDir = P("//work");
    facts.tempDir = P("//tmp/");
    facts.languageCode = "zh-TW";
    facts.dpi = 144;
    facts.isAdmin = true;

    struct Case {
        const char* what;
        bool writable;
        std::string option;
        std::string dataDir;
        bool given;
    } cases[] = {
        {"writable program folder", true, "", P("//opt/tovo/"), false},
        {"read-only program folder", false, "", P("//home/u/.local/share/tovo/"), false},
        {"absolute --data-dir", false, P("//data/one"), P("//data/one/"), true},
        {"--data-dir with separator", true, P("//data/one/"), P("//data/one/"), true},
        {"relative --data-dir", true, P("rel/two"), P("//work/rel/two/"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        facts.exeDirWritable = c.writable;
        shell::AppState app = shell::BuildAppState(facts, c.option);
        EXPECT_EQ(app.dataDir, c.dataDir);
        EXPECT_EQ(app.dataDirGiven, c.given);
        EXPECT_EQ(app.exeDir, P("//opt/tovo/"));
        EXPECT_EQ(app.exePath, P("//opt/tovo/tovo"));
        EXPECT_EQ(app.cfgPath, c.dataDir + "cfg.ini");
        EXPECT_EQ(app.dbPath, c.dataDir + "JDB.json");
        EXPECT_EQ(app.backupDir, c.dataDir + P("bak/"));
        EXPECT_EQ(app.instanceCode, shell::Crc32(c.dataDir));
        EXPECT_EQ(app.instanceKey, shell::InstanceKeyFor(app.instanceCode));
        EXPECT_EQ(app.engineDataDir.back(), sys::PathSeparator());
    }

    shell::AppState app = shell::BuildAppState(facts, "");
    EXPECT_EQ(app.version, "1.2.2");
    EXPECT_EQ(app.productName, "Tovo");
    EXPECT_EQ(app.languageCode, "zh-TW");
    EXPECT_EQ(app.dpi, 144);
    EXPECT_EQ(app.isAdmin, 1);
    EXPECT_EQ(app.mainWindow, 0u);
    EXPECT_EQ(app.webReady, 0);
}

#if !defined(_WIN32)
TEST(AppState, InstalledProgramKeepsItsDataPerUserEvenWhenItsFolderIsWritable) {
    shell::StartupFacts facts;
    facts.exeDirWritable = true;  // root may write to /usr/bin
    facts.userDataHome = "/root/.local/share";
    for (const char* exe : {"/usr/bin/tovo", "/usr/local/bin/tovo"})
        EXPECT_EQ((facts.exePath = exe, shell::BuildAppState(facts, "").dataDir),
                  "/root/.local/share/tovo/")
            << exe;
    for (const char* exe : {"/opt/tovo/tovo", "/usr/bin/x/tovo", "/home/u/bin/tovo"})
        EXPECT_EQ((facts.exePath = exe, shell::BuildAppState(facts, "").dataDir),
                  shell::FolderOf(exe))
            << exe;
}
#endif

TEST(AppState, UnknownFactsLeaveFieldsEmptyInsteadOfFailing) {
    shell::StartupFacts facts;  // nothing known
    shell::AppState app = shell::BuildAppState(facts, "");
    EXPECT_EQ(app.exeDir, "");
    EXPECT_EQ(app.dataDir, "");
    EXPECT_EQ(app.cfgPath, "");
    EXPECT_EQ(app.instanceCode, 0u);
    EXPECT_EQ(app.instanceKey, "0");

    // Not writable and no per-user folder: the program folder is still where settings are read.
    facts.exePath = P("//ro/tovo");
    EXPECT_EQ(shell::BuildAppState(facts, "").dataDir, P("//ro/"));
}

}  // namespace
}  // namespace tovo
