#include "import/internet_shortcut.h"

#include <gtest/gtest.h>

#include <string>

#include "support/shell_link_writer.h"

namespace tovo::import {
namespace {

TEST(InternetShortcut, AddressAndIconRule) {
    struct Case {
        std::string label, text, url, icon;
    } cases[] = {
        {"address and icon",
         "[InternetShortcut]\r\nURL=https://example.org/"
         "\r\nIconFile=C:\\icons\\w.ico\r\nIconIndex=0\r\n",
         "https://example.org/", "C:\\icons\\w.ico,0"},
        {"no icon file", "[InternetShortcut]\nURL=https://example.org/\n", "https://example.org/",
         ""},
        {"icon index without file", "[InternetShortcut]\nURL=https://a.b/\nIconIndex=0\n",
         "https://a.b/", ""},
        {"other index", "[InternetShortcut]\nURL=https://a.b/\nIconFile=C:\\s.dll\nIconIndex=-4\n",
         "https://a.b/", "C:\\s.dll,-4"},
        {"names in any case, blanks and quotes",
         "[internetshortcut]\n url = \"https://a.b/?q=1\" \nICONFILE=x.ico\n", "https://a.b/?q=1",
         "x.ico,0"},
        {"first key wins, other sections ignored",
         "[DEFAULT]\nBASEURL=https://x/\n[InternetShortcut]\nURL=https://first/\nURL=https://"
         "second/\n"
         "[InternetShortcut.W]\nURL=https://w/\n",
         "https://first/", ""},
        {"without its section", "URL=https://example.org/\n", "", ""},
        {"empty file", "", "", ""},
        {"GBK text", "[InternetShortcut]\r\nURL=https://example.org/\xD6\xD0\xCE\xC4\r\n",
         "https://example.org/\xE4\xB8\xAD\xE6\x96\x87", ""},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF[InternetShortcut]\nURL=https://example.org/\xE4\xB8\xAD\n",
         "https://example.org/\xE4\xB8\xAD", ""},
        {"UTF-16 with a byte-order mark",
         "\xFF\xFE" + test::Utf16Bytes("[InternetShortcut]\r\nURL=https://\xC3\xA4.example/\r\n"),
         "https://\xC3\xA4.example/", ""},
    };
    for (const auto& c : cases) {
        InternetShortcut s = ParseInternetShortcut(c.text);
        EXPECT_EQ(s.url, c.url) << c.label;
        EXPECT_EQ(InternetShortcutIcon(s), c.icon) << c.label;
    }
}

}  // namespace
}  // namespace tovo::import
