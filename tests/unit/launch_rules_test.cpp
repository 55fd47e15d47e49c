#include "launch/launch_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch/shortcut_names.h"
#include "platform/arguments.h"

namespace tovo::launch {
namespace {

using platform::PriorityLevel;
using platform::QuoteArgument;
using platform::ShellFolder;
using platform::SplitArguments;
using platform::SystemAction;

TEST(LaunchRules, ModeWordsFirstMatchWinsAnyCase) {
    struct Case {
        const char* mode;
        RunVerb verb;
    };
    const std::vector<Case> cases = {
        {"null", RunVerb::Open},
        {"null|noHide|pc-3", RunVerb::Open},
        {"ADMIN", RunVerb::Elevated},
        {"admin|null", RunVerb::Open},
        {"Mini|noHide", RunVerb::Minimized},
        {"free", RunVerb::ChooseApplication},
        {"freeadmin", RunVerb::Elevated},
        {"", RunVerb::NoRun},
        {"noHide", RunVerb::NoRun},
        {"undefined", RunVerb::NoRun},
        {"nul", RunVerb::NoRun},
    };
    for (const auto& c : cases) EXPECT_EQ(VerbOfMode(c.mode), c.verb) << c.mode;
}

TEST(LaunchRules, PriorityWords) {
    EXPECT_EQ(PriorityOfMode("null"), std::nullopt);
    EXPECT_EQ(PriorityOfMode("null|pc-0"), std::nullopt);
    EXPECT_EQ(PriorityOfMode("null|pc-6"), std::nullopt);
    EXPECT_EQ(PriorityOfMode("pc-3"), std::nullopt);
    EXPECT_EQ(PriorityOfMode("null|noHide|pc-3"), PriorityLevel::RealTime);
    EXPECT_EQ(PriorityOfMode("null|PC-1"), PriorityLevel::AboveNormal);
    EXPECT_EQ(PriorityOfMode("null|pc-5|pc-2"), PriorityLevel::Idle);
}

TEST(LaunchRules, TokensAreExactAndCaseSensitive) {
    const std::vector<std::pair<const char*, ShellFolder>> folders = {
        {"$computer", ShellFolder::Computer},     {"$recycle", ShellFolder::RecycleBin},
        {"$controls", ShellFolder::ControlPanel}, {"$connections", ShellFolder::NetworkConnections},
        {"$network", ShellFolder::Network},       {"$printers", ShellFolder::Printers},
        {"$startup", ShellFolder::Startup},       {"$altstartup", ShellFolder::CommonStartup},
        {"$foo", ShellFolder::Desktop},           {"$Computer", ShellFolder::Desktop},
        {"$computer ", ShellFolder::Desktop},     {"$", ShellFolder::Desktop},
    };
    for (const auto& [token, folder] : folders)
        EXPECT_EQ(ShellFolderOfToken(token), folder) << token;

    const std::vector<std::pair<const char*, std::optional<SystemAction>>> actions = {
        {"$$shutdown", SystemAction::PowerOff},
        {"$$reboot", SystemAction::Reboot},
        {"$$dormancy", SystemAction::Hibernate},
        {"$$sleep", SystemAction::Suspend},
        {"$$cancellation", SystemAction::LogOut},
        {"$$lockscreen", SystemAction::LockScreen},
        {"$$closescreen", SystemAction::ScreenOff},
        {"$$disableCloseScreen", SystemAction::KeepAwake},
        {"$$enableCloseScreen", SystemAction::EndKeepAwake},
        {"$$volumeUp", SystemAction::VolumeUp},
        {"$$volumeDown", SystemAction::VolumeDown},
        {"$$volumeMute", SystemAction::VolumeMute},
        {"$$mediaLast", SystemAction::MediaPrevious},
        {"$$mediaPlay", SystemAction::MediaPlayPause},
        {"$$mediaNext", SystemAction::MediaNext},
        {"$$Shutdown", std::nullopt},
        {"$$shutdown ", std::nullopt},
        {"$$foo", std::nullopt},
        {"$$", std::nullopt},
    };
    for (const auto& [token, action] : actions)
        EXPECT_EQ(SystemActionOfToken(token), action) << token;
}

TEST(LaunchRules, WebAddresses) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"https://example.com", true},
        {"mailto:a@b.c", true},
        {"steam://run/1", true},
        {"about:blank", true},
        {"C:\\x\\a.exe", false},
        {"/usr/bin/a", false},
        {"a.txt", false},
        {"1http://x", false},
        {"", false},
        {"http", false},
        {"x:", false},
        {"$computer", false},
    };
    for (const auto& [text, address] : cases) EXPECT_EQ(IsWebAddress(text), address) << text;
}

TEST(LaunchRules, OpenableAddresses) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"https://example.com", true},
        {"MAILTO:a@b.c", true},
        {"steam://run/1", true},
        {"file:///bin/sh", false},
        {"FILE:/bin/sh", false},
        {"javascript:x", false},
        {"JavaScript:x", false},
        {"vbscript:x", false},
        {"data:,x", false},
        {"/bin/sh", false},
        {"C:\\x.exe", false},
        {"", false},
    };
    for (const auto& [text, openable] : cases) EXPECT_EQ(IsOpenableAddress(text), openable) << text;
    EXPECT_EQ(AddressScheme("HTTPS://x"), "https");
    EXPECT_EQ(AddressScheme("C:\\x"), "");
}

TEST(LaunchRules, WorkingFolder) {
    auto exists = [](const std::string& f) { return f == "/work" || f == "D:\\work"; };
    struct Case {
        const char* target;
        const char* folder;
        char sep;
        const char* out;
    };
    const std::vector<Case> cases = {
        {"/opt/tools/a", "", '/', "/opt/tools/"},
        {"a", "", '/', ""},
        {"/opt/a", "/work", '/', "/work/"},
        {"/opt/a", "/work/", '/', "/work/"},
        {"/opt/a", "/nothing", '/', "/nothing"},
        {"C:\\Tools\\a.exe", "", '\\', "C:\\Tools\\"},
        {"C:\\Windows/System32/calc.exe", "", '\\', "C:\\"},
        {"x/y.exe", "", '\\', ""},
        {"C:\\a.exe", "D:\\work", '\\', "D:\\work\\"},
        {"C:\\a.exe", "D:\\nothing", '\\', "D:\\nothing"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorkingFolderFor(c.target, c.folder, c.sep, exists), c.out)
            << c.target << " " << c.folder;
    }
}

TEST(LaunchRules, ErrorCaptionsAndBoxText) {
    const std::vector<std::pair<int, const char*>> keys = {
        {2, "tips.errFNF"},
        {3, "tips.errPNF"},
        {5, "tips.errACCESSDENIED"},
        {8, "tips.errOOM"},
        {26, "tips.errSHARE"},
        {27, "tips.errASSOCINCOMPLETE"},
        {28, "tips.errDDETIMEOUT"},
        {29, "tips.errDDEFAIL"},
        {30, "tips.errDDEBUSY"},
        {31, "tips.errNOASSOC"},
        {32, "tips.errDLLNOTFOUND"},
        {0, ""},
        {1, ""},
        {4, ""},
        {33, ""},
    };
    for (const auto& [code, key] : keys) EXPECT_EQ(CaptionKeyOfCode(code), key) << code;
    const LaunchErrorLabels zh{"Code：", "Info：", "Path："};
    EXPECT_EQ(LaunchErrorText(2, "找不到文件", "/opt/a", zh),
              "Code：2\r\nInfo：找不到文件\r\nPath：/opt/a");
    EXPECT_EQ(LaunchErrorText(2, "x", std::string_view("/a\0b", 4), zh),
              "Code：2\r\nInfo：x\r\nPath：/a\\0b");
    EXPECT_EQ(LaunchErrorText(2, "File not found", "/opt/a", {"Code: ", "Info: ", "Path: "}),
              "Code: 2\r\nInfo: File not found\r\nPath: /opt/a");
}

TEST(Arguments, SplitLikeAShellWithoutEvaluating) {
    using V = std::vector<std::string>;
    struct Case {
        std::string text;
        V args;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"   ", {}},
        {"a b  c", {"a", "b", "c"}},
        {"\ta\nb\r", {"a", "b"}},
        {"\"a b\" 'c d'", {"a b", "c d"}},
        {"\"\" ''", {"", ""}},
        {"a\"b c\"'d'", {"ab cd"}},
        {"\"say \\\"hi\\\" \\\\ \\n\"", {"say \"hi\" \\ \\n"}},
        {"'$HOME' \"$HOME\" $HOME", {"$HOME", "$HOME", "$HOME"}},
        {"a\\ b \\'c", {"a b", "'c"}},
        {"%s %1 %HOME%", {"%s", "%1", "%HOME%"}},
        {"; rm -rf / | cat > x && `id` $(id) *",
         {";", "rm", "-rf", "/", "|", "cat", ">", "x", "&&", "`id`", "$(id)", "*"}},
        {"'unterminated x", {"unterminated x"}},
        {"\"unterminated y", {"unterminated y"}},
        {"trailing\\", {"trailing\\"}},
        {"中文 参数", {"中文", "参数"}},
        {std::string("a\0b '\0c'", 9), {"a", "b", "c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitArguments(c.text), c.args) << c.text;
}

TEST(Arguments, QuoteReadsBack) {
    for (const char* arg : {"", "plain", "a b", "it's", "$x `y` \"z\"", "\\", "%s", "中文"}) {
        auto back = SplitArguments(QuoteArgument(arg));
        ASSERT_EQ(back.size(), 1u) << arg;
        EXPECT_EQ(back[0], arg);
    }
}

TEST(ShortcutNames, NamesReplaceTheNineCharactersAndCollide) {
    EXPECT_EQ(ShortcutBaseName("A/B: test?"), "A_B_ test_");
    EXPECT_EQ(ShortcutBaseName("\\/:*?\"<>|"), "_________");
    EXPECT_EQ(ShortcutBaseName("普通 name.v2"), "普通 name.v2");
    EXPECT_EQ(ShortcutBaseName(""), "_");

    unsigned seq = 0;
    auto random = [&seq] { return seq++ * 2654435761u; };
    auto none = [](const std::string&) { return false; };
    auto all = [](const std::string&) { return true; };
    EXPECT_EQ(ShortcutFileName("/d/", "A/B: test?", ".desktop", none, random),
              "/d/A_B_ test_.desktop");
    std::string collided = ShortcutFileName("/d/", "A/B: test?", ".desktop", all, random);
    ASSERT_EQ(collided.size(), std::string("/d/A_B_ test_-").size() + 10 + 8);
    EXPECT_EQ(collided.substr(0, 14), "/d/A_B_ test_-");
    EXPECT_EQ(collided.substr(24), ".desktop");
    for (char c : collided.substr(14, 10))
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) << c;

    // Both classes appear, and within each class the values spread.
    std::string many;
    for (int k = 0; k < 100; ++k) many += RandomSuffix(random);
    int digits = 0;
    for (char c : many) digits += (c >= '0' && c <= '9');
    EXPECT_GT(digits, 300);
    EXPECT_LT(digits, 700);
}

}  // namespace
}  // namespace tovo::launch
