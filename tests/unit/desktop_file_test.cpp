#include "import/desktop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovo::import {
namespace {

using Args = std::vector<std::string>;

TEST(DesktopFile, ExecQuotingAndFieldCodes) {
    struct Case {
        std::string exec;
        Args args;
    } cases[] = {
        {"firefox %u", {"firefox"}},
        {"gimp-2.10 %U", {"gimp-2.10"}},
        {"app %f %F %u %U %d %D %n %N %i %c %k %v %m", {"app"}},
        {"app --file=%f --x", {"app", "--file=", "--x"}},
        {"app 100%%", {"app", "100%"}},
        {"app %%f", {"app", "%f"}},
        {"\"/opt/My App/bin/app\" --name \"a \\\"b\\\" \\\\ \\$HOME \\`x\\`\"",
         {"/opt/My App/bin/app", "--name", "a \"b\" \\ $HOME `x`"}},
        {"app \"\" 'single $x' a\\ b", {"app", "", "single $x", "a b"}},
        {"  sh   -c   'echo hi'  ", {"sh", "-c", "echo hi"}},
        {"app \"%f\"", {"app"}},
        {"app \"unterminated", {"app", "unterminated"}},
        {"%U", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitExec(c.exec), c.args) << c.exec;
}

TEST(DesktopFile, LocalisedNamesAndKeys) {
    const std::string text =
        "# comment\n"
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Text Editor\n"
        "Name[de]=Texteditor\n"
        "Name[zh_CN]=\xE6\x96\x87\xE6\x9C\xAC\xE7\xBC\x96\xE8\xBE\x91\xE5\x99\xA8\n"
        "Name[sr@latin]=Uredjivac\n"
        "Name[sr_RS@latin]=Uredjivac RS\n"
        "Comment=Edit\\stext\\nfiles\n"
        "Comment[de]=Texte bearbeiten\n"
        "Exec=gedit %U\n"
        "Exec=second\n"
        "Path=/home/u/work\n"
        "Icon=org.gnome.gedit\n"
        "NoDisplay=true\n"
        "\n"
        "[Desktop Action new-window]\n"
        "Name=New Window\n"
        "Exec=gedit --new-window\n";
    struct Case {
        std::string locale, name, comment;
    } cases[] = {
        {"", "Text Editor", "Edit text\nfiles"},
        {"C", "Text Editor", "Edit text\nfiles"},
        {"de_DE.UTF-8", "Texteditor", "Texte bearbeiten"},
        {"zh_CN.UTF-8", "\xE6\x96\x87\xE6\x9C\xAC\xE7\xBC\x96\xE8\xBE\x91\xE5\x99\xA8",
         "Edit text\nfiles"},
        {"zh-CN", "\xE6\x96\x87\xE6\x9C\xAC\xE7\xBC\x96\xE8\xBE\x91\xE5\x99\xA8",
         "Edit text\nfiles"},
        {"zh_TW", "Text Editor", "Edit text\nfiles"},
        {"sr_RS.UTF-8@latin", "Uredjivac RS", "Edit text\nfiles"},
        {"sr_ME@latin", "Uredjivac", "Edit text\nfiles"},
    };
    for (const auto& c : cases) {
        DesktopFile f = ParseDesktopFile(text, c.locale);
        EXPECT_EQ(f.name, c.name) << c.locale;
        EXPECT_EQ(f.comment, c.comment) << c.locale;
        EXPECT_EQ(f.type, "Application");
        EXPECT_EQ(f.exec, "gedit %U");
        EXPECT_EQ(f.path, "/home/u/work");
        EXPECT_EQ(f.icon, "org.gnome.gedit");
        EXPECT_TRUE(f.noDisplay);
        EXPECT_FALSE(f.hidden);
    }
}

TEST(DesktopFile, LinksAndDamagedFiles) {
    DesktopFile link = ParseDesktopFile(
        "[Desktop Entry]\nType=Link\nName=Docs\nURL=https://example.org/docs\nHidden=true\n", "");
    EXPECT_EQ(link.type, "Link");
    EXPECT_EQ(link.url, "https://example.org/docs");
    EXPECT_TRUE(link.hidden);

    DesktopFile none = ParseDesktopFile("Name=x\n[Other]\nExec=y\n", "de");
    EXPECT_EQ(none.name, "");
    EXPECT_EQ(none.exec, "");

    // A later "Desktop Entry" group does not override the first; zero bytes are dropped.
    DesktopFile twice = ParseDesktopFile(
        std::string("[Desktop Entry]\nName=A\0B\n[X]\n[Desktop Entry]\nName=C\nExec=c\n", 47), "");
    EXPECT_EQ(twice.name, "AB");
    EXPECT_EQ(twice.exec, "");
}

}  // namespace
}  // namespace tovo::import
