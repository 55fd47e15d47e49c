// The page function sendMessage of tovo.exe, called through the test engine library, answers
// every case of the bridge table shared with the Linux bridge tests.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"
#include "win32/program_fixture.h"

namespace {

using namespace tovo;
using wintest::W;

// The source tree as Wine sees it (the Unix root is drive Z:).
std::string SourceFile(const std::string& relative) {
    return std::string("Z:") + TOVO_SOURCE_DIR + "/" + relative;
}

// tovo.exe with the test engine beside it, in a folder of `dir`, once its panel window is up;
// nothing when it does not get that far.
std::optional<wintest::Program> StartWithTestEngine(const test::TempDir& dir) {
    const std::string folder = dir.path() + "app\\";
    ::CreateDirectoryW(W(folder).c_str(), nullptr);
    if (!wintest::CopyTo(TOVO_EXE, folder + "tovo.exe") ||
        !wintest::CopyTo(TOVO_TEST_ENGINE, folder + "mb.dll"))
        return std::nullopt;
    auto program = wintest::Program::Start(folder + "tovo.exe", "", dir.path() + "engine.log");
    if (!program || !wintest::WaitForWindow(program->pid(), L"TovoLauncher", L"Tovo", 30000))
        return std::nullopt;
    return program;
}

TEST(BridgeThroughTheEngine, AnswersEveryCaseOfTheSharedTable) {
    const std::string text = wintest::Slurp(SourceFile("tests/support/bridge_cases.json"));
    ASSERT_FALSE(text.empty());
    const nlohmann::json table = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(table.is_discarded());
    ASSERT_GT(table["cases"].size(), 10u);

    test::TempDir dir;
    auto program = StartWithTestEngine(dir);
    ASSERT_TRUE(program);

    for (const auto& c : table["cases"]) {
        const std::string name = c["name"].get<std::string>();
        SCOPED_TRACE(name);
        std::vector<std::string> fields{"call", "", "sendMessage"};
        for (const auto& arg : c["call"])
            fields.push_back(arg.is_null() ? std::string("\x01null") : arg.get<std::string>());
        auto reply = wintest::EngineRequest(program->pid(), fields, dir.path() + "reply.txt");
        ASSERT_TRUE(reply);
        if (c.contains("replyStartsWith")) {
            EXPECT_EQ(reply->rfind("T" + c["replyStartsWith"].get<std::string>(), 0), 0u) << *reply;
            continue;
        }
        const auto& want = c["reply"];
        std::string expected = want.is_null()      ? "U"
                               : want.is_boolean() ? (want.get<bool>() ? "Btrue" : "Bfalse")
                                                   : "T" + want.get<std::string>();
        EXPECT_EQ(*reply, expected);
    }
}

TEST(BridgeThroughTheEngine, AnswersOnlyCallsFromTheProgramsOwnPages) {
    test::TempDir dir;
    auto program = StartWithTestEngine(dir);
    ASSERT_TRUE(program);
    const std::string folder = dir.path() + "app\\";
    const std::string reply = dir.path() + "reply.txt";

    // The page itself, and a frame of it showing one of the program's pages, get answers.
    auto own = wintest::EngineRequest(program->pid(),
                                      {"call", "", "sendMessage", "loadCfg", "getJson"}, reply);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->rfind("T{", 0), 0u) << *own;
    EXPECT_EQ(wintest::EngineRequest(
                  program->pid(),
                  {"callfrom", "", "tova:set.html", "sendMessage", "loadCfg", "getJson"}, reply),
              *own);
    // A frame showing anything else gets nothing, and nothing is done for it.
    for (const char* frame : {"https://example.com/", "about:blank", "file:///C:/x/evil.html",
                              "data:text/html,x", "tova:bridge/sendMessage", ""}) {
        EXPECT_EQ(wintest::EngineRequest(
                      program->pid(), {"callfrom", "", frame, "sendMessage", "loadCfg", "getJson"},
                      reply),
                  "U")
            << frame;
        EXPECT_EQ(wintest::EngineRequest(
                      program->pid(),
                      {"callfrom", "", frame, "sendMessage", "JDB", "save", "{\"evil\":1}"}, reply),
                  "U")
            << frame;
    }
    EXPECT_EQ(wintest::Slurp(folder + "JDB.json").find("evil"), std::string::npos);
}

}  // namespace
