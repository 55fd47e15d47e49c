// "tovo --query TEXT [--explain]": the command line, the request it becomes, the script that asks
// the page, and the bridge requests that carry the page's answer and its usage records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/panel_requests.h"
#include "shell/command_line.h"
#include "store/usage_store.h"
#include "support/temp_dir.h"
#include "webhost/main_bridge.h"
#include "webhost/settings_bridge.h"
#include "webhost/script_text.h"

namespace tovo {
namespace {

using shell::CommandLine;

TEST(SearchQuestion, TheCommandLineAsksTheRunningCopy) {
    struct Case {
        std::vector<std::string> args;
        std::string request;  // "": Invalid
    } cases[] = {
        {{"--query", "no"}, "Query:no"},
        {{"--query", "no", "--explain"}, "Explain:no"},
        {{"--explain", "--data-dir", "/d", "--query", "s no"}, "Explain:s no"},
        {{"--query", "--explain"}, "Query:--explain"},  // the value is taken as it is
        {{"--query", ""}, "Query:"},
        {{"--query", "(a+)+$ [ \"'\\"}, "Query:(a+)+$ [ \"'\\"},
        {{"--query"}, ""},
        {{"--explain"}, ""},
        {{"--explain", "--run", "x"}, ""},
        {{"--query", "x", "--hide"}, ""},
        {{"--query", "x", "--bridge", "JDB", "load"}, ""},
    };
    for (const Case& c : cases) {
        CommandLine cl = shell::ParseCommandLine(c.args);
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : std::string()));
        if (c.request.empty()) {
            EXPECT_EQ(cl.mode, CommandLine::Mode::Invalid);
            EXPECT_FALSE(cl.error.empty());
            continue;
        }
        EXPECT_EQ(cl.mode, CommandLine::Mode::Run);
        EXPECT_EQ(cl.request, c.request);
        EXPECT_FALSE(cl.requestStarts);  // a question needs a running copy
    }
    EXPECT_NE(shell::UsageText().find("--explain"), std::string::npos);
    const std::string long10k(10000, 'x');
    EXPECT_EQ(shell::ParseCommandLine({"--query", long10k}).request, "Query:" + long10k);
}

TEST(SearchQuestion, RequestsBecomeQuestionsAndScriptsKeepTheTextAText) {
    using desktop::ParseSearchQuestion;
    EXPECT_EQ(ParseSearchQuestion("@Tova-IPC:Query:no")->text, "no");
    EXPECT_FALSE(ParseSearchQuestion("@Tova-IPC:Query:no")->explain);
    EXPECT_TRUE(ParseSearchQuestion("@Tova-IPC:Explain:a:b")->explain);
    EXPECT_EQ(ParseSearchQuestion("@Tova-IPC:Explain:a:b")->text, "a:b");
    EXPECT_EQ(ParseSearchQuestion(std::string("@Tova-IPC:Query:x\0y", 19))->text, "x");
    EXPECT_FALSE(ParseSearchQuestion("@Tova-IPC:Search:no"));
    EXPECT_FALSE(ParseSearchQuestion("Query:no"));
    EXPECT_FALSE(ParseSearchQuestion("@Tova-IPC:Queryno"));

    const std::string hostile = "');alert(1);//\n</script>\\";
    const std::string script = desktop::SearchQuestionScript("7", {hostile, true});
    EXPECT_NE(script.find("'" + webhost::EscapeScriptText(hostile) + "'"), std::string::npos);
    EXPECT_EQ(script.find('\n'), std::string::npos);
    EXPECT_NE(script.find("Fn.search.reply('7','"), std::string::npos);
    EXPECT_NE(script.find("',true);"), std::string::npos);

    // Without the page to ask, the request is refused with a reason, never left unanswered.
    const std::string answer = desktop::AnswerPanelRequest("@Tova-IPC:Query:no", {});
    EXPECT_TRUE(desktop::IsErrorAnswer(answer)) << answer;
}

TEST(SearchQuestion, TheBridgeCarriesAnswersAndUsageRecords) {
    test::TempDir dir;
    store::UsageStore usage(dir.path());
    std::vector<std::pair<std::string, std::string>> answers;
    webhost::MainBridgeServices s;
    s.usage = &usage;
    s.searchAnswer = [&](std::string_view token, std::string_view list) {
        answers.emplace_back(token, list);
    };
    webhost::MainBridge bridge(s);
    using webhost::BridgeReply;
    EXPECT_EQ(bridge.Handle("search", "answer", "3", "[]"), BridgeReply::Bool(true));
    EXPECT_EQ(bridge.Handle("search", "ask", "3", "[]"), BridgeReply::Nothing());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], (std::pair<std::string, std::string>{"3", "[]"}));

    EXPECT_EQ(bridge.Handle("usage", "load"), BridgeReply::Text(""));
    const std::string doc = R"({"version":1,"records":[{"q":"no","id":"5","n":1,"s":1,"t":9}]})";
    EXPECT_EQ(bridge.Handle("usage", "save", doc), BridgeReply::Bool(true));
    EXPECT_EQ(bridge.Handle("usage", "save", "{"), BridgeReply::Bool(false));
    const BridgeReply loaded = bridge.Handle("usage", "load");
    EXPECT_EQ(nlohmann::json::parse(loaded.text), nlohmann::json::parse(doc));

    webhost::MainBridge none{webhost::MainBridgeServices{}};
    EXPECT_EQ(none.Handle("usage", "load"), BridgeReply::Nothing());
    EXPECT_EQ(none.Handle("search", "answer", "1", "[]"), BridgeReply::Nothing());
}

TEST(SearchQuestion, TheSettingsPageClearsWhatWasLearned) {
    int clears = 0;
    webhost::SettingsBridgeServices s;
    s.clearUsage = [&clears] { return ++clears == 1; };
    webhost::SettingsBridge bridge(s);
    webhost::BridgeRequest clear{"usage", "clear"};
    EXPECT_EQ(bridge.Handle(clear), webhost::BridgeReply::Bool(true));
    EXPECT_EQ(bridge.Handle(clear), webhost::BridgeReply::Bool(false));
    EXPECT_EQ(bridge.Handle(webhost::BridgeRequest{"usage", "load"}),
              webhost::BridgeReply::Nothing());
    EXPECT_EQ(webhost::SettingsBridge(webhost::SettingsBridgeServices{}).Handle(clear),
              webhost::BridgeReply::Nothing());
}

}  // namespace
}  // namespace tovo
