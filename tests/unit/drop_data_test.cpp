#include "import/drop_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/shell_link_writer.h"

namespace tovo::import {
namespace {

TEST(DropData, UriListsAndBrowserAddresses) {
    struct Want {
        std::string path, url, title;
    };
    struct Case {
        std::string label;
        std::string_view format;
        std::string bytes;
        std::vector<Want> want;
    } cases[] = {
        {"files from a file manager",
         kDropFormatUriList,
         "file:///home/u/a%20b.txt\r\nfile:///home/u/%E4%B8%AD%25x\r\n",
         {{"/home/u/a b.txt", "", ""}, {"/home/u/\xE4\xB8\xAD%x", "", ""}}},
        {"comments, blanks, localhost, remote hosts",
         kDropFormatUriList,
         "# "
         "comment\r\n\r\nfile://localhost/etc/hosts\r\nfile://other/x\r\nhttps://example.org/"
         "p?q=1\r\nnot a uri\r\n",
         {{"/etc/hosts", "", ""},
          {"", "file://other/x", ""},
          {"", "https://example.org/p?q=1", ""}}},
        {"an escaped zero byte is no path",
         kDropFormatUriList,
         "file:///a%00b\n",
         {{"", "file:///a%00b", ""}}},
        {"newlines and invalid bytes survive escaping",
         kDropFormatUriList,
         "file:///t/a%0Ab%FF\n",
         {{"/t/a\nb\xFF", "", ""}}},
        {"address with title (UTF-16)",
         kDropFormatMozUrl,
         test::Utf16Bytes("https://example.org/\nExample \xE4\xB8\xAD"),
         {{"", "https://example.org/", "Example \xE4\xB8\xAD"}}},
        {"address with title (UTF-8)",
         kDropFormatNetscapeUrl,
         "https://a.example/x\nA page",
         {{"", "https://a.example/x", "A page"}}},
        {"unknown format", "text/plain", "https://example.org/", {}},
    };
    for (const auto& c : cases) {
        auto got = ParseDropData(c.format, c.bytes);
        ASSERT_EQ(got.size(), c.want.size()) << c.label;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].path, c.want[i].path) << c.label;
            EXPECT_EQ(got[i].url, c.want[i].url) << c.label;
            EXPECT_EQ(got[i].title, c.want[i].title) << c.label;
        }
    }
}

TEST(DropData, AUriListHoldsEveryEntryAndOtherFormatsLendTitles) {
    const std::string list = "https://a.example/\r\nhttps://b.example/\r\n";
    auto both = ParseDrop({{"text/uri-list", list},
                           {"text/x-moz-url", test::Utf16Bytes("https://b.example/\nB page")}});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].url, "https://a.example/");
    EXPECT_EQ(both[0].title, "");
    EXPECT_EQ(both[1].title, "B page");

    // A source that puts only its first file into the other format still drops every file.
    auto files = ParseDrop({{"text/x-moz-url", test::Utf16Bytes("file:///a")},
                            {"text/uri-list", "file:///a\r\nfile:///b\r\n"}});
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].path, "/b");

    auto titled = ParseDrop({{"_NETSCAPE_URL", "https://c.example/\nC"}});
    ASSERT_EQ(titled.size(), 1u);
    EXPECT_EQ(titled[0].title, "C");
    EXPECT_TRUE(ParseDrop({}).empty());
}

TEST(DropData, HostNames) {
    EXPECT_EQ(HostOfAddress("https://user:pw@www.example.org:8080/x?y#z"), "www.example.org");
    EXPECT_EQ(HostOfAddress("http://[::1]:80/"), "[::1]");
    EXPECT_EQ(HostOfAddress("mailto:a@b.c"), "");
}

}  // namespace
}  // namespace tovo::import
