#include "import/import_request.h"

#include <gtest/gtest.h>

#include "shell/command_line.h"

namespace tovo::import {
namespace {

TEST(ImportRequest, CommandLineTakesEveryPathAfterTheOption) {
    auto cl = shell::ParseCommandLine({"--data-dir", "/d", "--import", "a.txt", "--help", "/b c"});
    EXPECT_EQ(cl.mode, shell::CommandLine::Mode::Import);
    EXPECT_EQ(cl.dataDir, "/d");
    EXPECT_EQ(cl.importPaths, (std::vector<std::string>{"a.txt", "--help", "/b c"}));
    auto none = shell::ParseCommandLine({"--import"});
    EXPECT_EQ(none.mode, shell::CommandLine::Mode::Invalid);
    EXPECT_NE(none.error.find("--import"), std::string::npos);
}

TEST(ImportRequest, AnyPathArrivesUnchanged) {
    const std::vector<std::string> paths = {"/plain/file.txt", "/a/new\nline\r",      "/100%/%41",
                                            "/bad\xFF\xFE",    "/tab\there",          "",
                                            "/\x7F",           std::string(4000, 'p')};
    std::string text = BuildImportRequest(paths);
    EXPECT_TRUE(text.starts_with("@Tova-IPC:Import\n/plain/file.txt\n"));
    EXPECT_EQ(text.find('\0'), std::string::npos);
    auto back = ParseImportRequest(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, paths);
    EXPECT_EQ(ParseImportRequest(BuildImportRequest({})), std::vector<std::string>{});

    for (std::string_view bad :
         {"@Tova-IPC:WinShow", "@Tova-IPC:Imports\n/a", "Import\n/a", "@Tova-IPC:Import\n/a%2",
          "@Tova-IPC:Import\n/a%zz", "@Tova-IPC:Import\n/a%00b"}) {
        EXPECT_FALSE(ParseImportRequest(bad)) << bad;
    }
}

TEST(ImportRequest, RelativePathsAreTheCallers) {
    EXPECT_EQ(AbsolutePath("a/b.txt", "/home/u"), "/home/u/a/b.txt");
    EXPECT_EQ(AbsolutePath("b.txt", "/"), "/b.txt");
    EXPECT_EQ(AbsolutePath("/etc/hosts", "/home/u"), "/etc/hosts");
}

}  // namespace
}  // namespace tovo::import
