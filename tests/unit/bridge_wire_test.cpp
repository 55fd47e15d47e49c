#include "platform/bridge_wire.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "shell/bundle.h"
#include "support/fake_web_window.h"

namespace tovo::platform {
namespace {

TEST(BridgeWire, DecodesArgumentsToExactlyTheBoundCount) {
    struct Case {
        const char* name;
        std::string body;
        int count;
        std::vector<std::string> expected;
    } cases[] = {
        {"six plain",
         "JDB&load&undefined&undefined&undefined&undefined",
         6,
         {"JDB", "load", "undefined", "undefined", "undefined", "undefined"}},
        {"escapes", "a%26b&%E4%BD%A0%E5%A5%BD&%25", 3, {"a&b", "\xE4\xBD\xA0\xE5\xA5\xBD", "%"}},
        {"missing ones are undefined", "cmd&copy", 4, {"cmd", "copy", "undefined", "undefined"}},
        {"empty body", "", 2, {"undefined", "undefined"}},
        {"empty texts stay empty", "&&&", 3, {"", "", ""}},
        {"terminated parts", "cmd&&", 3, {"cmd", "", "undefined"}},
        {"extra parts ignored", "a&b&c", 2, {"a", "b"}},
        {"malformed escapes kept", "%zz&%4&%", 3, {"%zz", "%4", "%"}},
        {"invalid UTF-8 replaced",
         "%FF%C3&%ED%A0%80",
         2,
         {"\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}},
        {"zero count", "a&b", 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeBridgeArguments(c.body, c.count), c.expected) << c.name;
}

// Every engine's views refuse the same bindings: the port checks name and count once, before the
// engine sees them.
TEST(BridgeWire, EveryViewChecksTheNameAndCountOfABindingOnce) {
    struct Case {
        const char* name;
        int count;
        bool bound;
    } cases[] = {{"sendMessage", 6, true},   {"$set_2", 0, true}, {"f", 64, true},
                 {"f", 65, false},           {"f", -1, false},    {"2f", 1, false},
                 {"send-message", 1, false}, {"", 1, false},      {"a.b", 1, false}};
    for (const Case& c : cases) {
        test::FakeWebView view;
        EXPECT_EQ(view.BindFunction(c.name, c.count,
                                    [](const auto&) { return platform::ScriptResult{}; }),
                  c.bound)
            << c.name << " " << c.count;
        EXPECT_EQ(view.bound.size(), c.bound ? 1u : 0u) << c.name << " " << c.count;
    }
}

TEST(BridgeWire, MegabyteArgumentRoundTrips) {
    std::string big(1 << 20, 'x');
    big[12345] = '&';
    std::string body = "t&" + big.substr(0, 12345) + "%26" + big.substr(12346) + "&";
    auto args = DecodeBridgeArguments(body, 2);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[1], big);
}

TEST(BridgeWire, ValidUtf8) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong "/"
        {"\xF4\x90\x80\x80",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // beyond U+10FFFF
        {"ab\xE4\xBD", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},          // cut short at the end
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(ToValidUtf8(c.in), c.out);
}

TEST(BridgeWire, Replies) {
    EXPECT_EQ(EncodeUndefinedReply(), "N");
    EXPECT_EQ(EncodeBoolReply(true), "B1");
    EXPECT_EQ(EncodeBoolReply(false), "B0");
    EXPECT_EQ(EncodeTextReply(""), "T");
    EXPECT_EQ(EncodeTextReply("a\xFF"), "Ta\xEF\xBF\xBD");
}

TEST(BridgeWire, OwnPagesAndBridgeUrls) {
    struct Case {
        const char* url;
        bool own;
    } cases[] = {
        {"file:///tova:Index.html", true},
        {"FILE:///tova:Index.html", true},
        {"tova:set.html", true},
        {"file:tova:ui/main.js", true},
        {"tova:", false},
        {"tova:bridge/sendMessage", false},
        {"file:///etc/passwd", false},
        {"https://tova:x@example.com/", false},
        {"about:blank", false},
        {"http://example.com/tova:Index.html", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsOwnPageUrl(c.url), c.own) << c.url;

    // What a page may load at all: nothing that leaves the program.
    const struct {
        const char* url;
        bool own;
    } loads[] = {
        {"file:///tova:Index.html", true},
        {"file:tova:ui/main.js", true},
        {"file:/images/layout/logo.png", true},
        {"file:./cache/search/g.png", true},
        {"file:///C:/tovo/cache/search/g.png", true},
        {"file://localhost/C:/x.png", true},
        {"TOVA:bridge/sendMessage", true},
        {"blob:null/0c1e", true},
        {"data:image/png;base64,AAAA", true},
        {"about:blank", true},
        {"file://server/share/x.png", false},
        {"file:\\\\server\\share\\x.png", false},
        {"file:////server/share/x.png", false},
        {"file:/\\server/x", false},
        {"http://127.0.0.1/x", false},
        {"https://example.com/", false},
        {"ftp://example.com/", false},
        {"ws://example.com/", false},
        {"javascript:alert(1)", false},
        {"//example.com/x", false},
        {"", false},
        {":x", false},
        {"fi le:/x", false},
    };
    for (const auto& c : loads) EXPECT_EQ(IsOwnRequestUrl(c.url), c.own) << c.url;

    // Outside the program, only the release record of the update check may be fetched.
    const struct {
        std::string_view url;
        bool allowed;
    } outside[] = {
        {"https://example.com/tovo/releases/latest.json", true},
        {"https://example.com/tovo/releases/latest.json?_=1718000000000", true},
        {"https://example.com/tovo/releases/latest.jsonx", false},
        {"https://example.com/tovo/releases/latest.json/../../x", false},
        {"https://example.com/tovo/releases/latest.json#x", false},
        {"http://example.com/tovo/releases/latest.json", false},
        {"https://example.com.evil.org/tovo/releases/latest.json", false},
        {"https://example.com/tovo/releases/", false},
        {"", false},
    };
    for (const auto& c : outside) EXPECT_EQ(IsReleaseRecordUrl(c.url), c.allowed) << c.url;

    EXPECT_EQ(BridgeFunctionName("tova:bridge/sendMessage"), "sendMessage");
    EXPECT_EQ(BridgeFunctionName("tova:bridge/Debug"), "Debug");
    EXPECT_EQ(BridgeFunctionName("tova:bridge/"), "");
    EXPECT_EQ(BridgeFunctionName("tova:bridge/a.b"), "");
    EXPECT_EQ(BridgeFunctionName("tova:bridge/x?y"), "");
    EXPECT_EQ(BridgeFunctionName("tova:ui/main.js"), "");
}

// The release record's address is written in the launcher page (its script and its policy) and
// in the web process extension as well: all say the same.
TEST(BridgeWire, EveryCopyOfTheReleaseRecordAddressAgrees) {
    const std::string quoted = "'" + std::string(kReleaseRecordUrl) + "'";
    EXPECT_NE(bundle::Find("ui/main.js").find("var UPDATE_RECORD_URL = " + quoted),
              std::string::npos);
    const std::string_view page = bundle::Find("ui/index.html");
    const size_t policy = page.find("connect-src ");
    ASSERT_NE(policy, std::string::npos);
    const std::string_view sources = page.substr(policy, page.find(';', policy) - policy);
    EXPECT_EQ(sources, "connect-src tova: file: " + std::string(kReleaseRecordUrl));
    const auto webext =
        sys::ReadFile(std::string(TOVO_SOURCE_DIR) + "/src/platform/linux/webext/tovo_webext.c");
    ASSERT_TRUE(webext.has_value());
    EXPECT_NE(webext->find("kReleaseRecord[] = \"" + std::string(kReleaseRecordUrl) + "\";"),
              std::string::npos);
}

TEST(BridgeWire, BootstrapBindsOnlyPlainNamesAndQuotesValues) {
    std::string s = BridgeBootstrapScript(
        {{"sendMessage", 6}, {"Debug", 5}, {"bad name", 1}, {"x');alert(1);//", 1}},
        {{"navigator.platform", "Li'nux</script>"}, {"window.x", "1"}});
    EXPECT_NE(s.find("bind('sendMessage', 6);"), std::string::npos);
    EXPECT_NE(s.find("bind('Debug', 5);"), std::string::npos);
    EXPECT_EQ(s.find("bad name"), std::string::npos);
    EXPECT_EQ(s.find("alert(1)"), std::string::npos);
    EXPECT_NE(s.find("'platform'"), std::string::npos);
    EXPECT_NE(s.find("'Li\\'nux\\x3c/script\\x3e'"), std::string::npos);
    EXPECT_EQ(s.find("window.x"), std::string::npos);
}

}  // namespace
}  // namespace tovo::platform
