// The names a start menu shows for its folders and links, read from the folders' desktop.ini files
// in whichever encoding they come, and given to the groups and items "Add my applications" makes.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/desktop_ini.h"
#include "import/installed_apps.h"
#include "platform/files.h"
#include "support/shell_link_writer.h"
#include "support/temp_dir.h"

namespace tovo::import {
namespace {

// The system's reading of indirect strings, as far as these tests need it; every other reference
// is one it cannot read.
const std::map<std::string, std::string> kResources = {
    {"@%SystemRoot%\\system32\\shell32.dll,-21761", "Zubeh\xC3\xB6r"},
    {"@%SystemRoot%\\system32\\shell32.dll,-22019", "Rechner"},
    {"@C:\\Tools\\names.dll,-7", "  Werkzeuge\t"},
    {"@C:\\Tools\\names.dll,-8", "Zeile\r\nzwei"},
};

std::string FakeLookup(const std::string& reference) {
    const auto found = kResources.find(reference);
    return found == kResources.end() ? std::string() : found->second;
}

// The system's ANSI code page as far as these tests need it: Latin-1 below 0x100, and 0x81 is
// no character.
std::optional<std::string> FakeAnsi(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x81) return std::nullopt;
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::string Utf16File(const std::string& text) {
    return "\xFF\xFE" + test::Utf16Bytes(text);
}

TEST(DesktopIni, NamesInEveryEncodingPlainOrIndirect) {
    const std::string windows =
        "[.ShellClassInfo]\r\nLocalizedResourceName=@%SystemRoot%\\system32\\shell32.dll,-21761\r\n"
        "[LocalizedFileNames]\r\nCalc.lnk=@%SystemRoot%\\system32\\shell32.dll,-22019\r\n";
    const std::string plain = "[LocalizedFileNames]\nCalc.lnk=Taschenrechner \xC3\xBC\n";
    const struct {
        const char* what;
        std::string bytes;
        IndirectStringLookup lookup;
        std::string calc;  // the name shown for "Calc.lnk"
        std::string own;   // the name shown for the folder itself
        AnsiDecoder ansi = nullptr;
    } cases[] = {
        {"UTF-16LE with its mark, as Windows writes it", Utf16File(windows), FakeLookup, "Rechner",
         "Zubeh\xC3\xB6r"},
        {"UTF-16LE, names not looked up without a lookup", Utf16File(windows), nullptr, "", ""},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + plain, FakeLookup, "Taschenrechner \xC3\xBC", ""},
        {"UTF-8", plain, FakeLookup, "Taschenrechner \xC3\xBC", ""},
        {"ANSI without the system's code page: the program's own (GBK)",
         "[LocalizedFileNames]\r\nCalc.lnk=\xBC\xC6\xCB\xE3\xC6\xF7\r\n", FakeLookup,
         "\xE8\xAE\xA1\xE7\xAE\x97\xE5\x99\xA8", ""},
        {"ANSI in the system's code page", "[LocalizedFileNames]\r\nCalc.lnk=Zubeh\xF6r\r\n",
         FakeLookup, "Zubeh\xC3\xB6r", "", FakeAnsi},
        {"UTF-8 stays UTF-8 with the system's code page at hand",
         "[LocalizedFileNames]\r\nCalc.lnk=Zubeh\xC3\xB6r\r\n", FakeLookup, "Zubeh\xC3\xB6r", "",
         FakeAnsi},
        {"bytes the system's code page cannot read", "[LocalizedFileNames]\r\nCalc.lnk=A\x81\r\n",
         FakeLookup, "", "", FakeAnsi},
        {"file names compare without regard to case",
         "[localizedfilenames]\r\nCALC.LNK=Rechner\r\n", FakeLookup, "Rechner", ""},
        {"an indirect string the system cannot read",
         "[.ShellClassInfo]\r\nLocalizedResourceName=@missing.dll,-3\r\n"
         "[LocalizedFileNames]\r\nCalc.lnk=@C:\\Tools\\names.dll,-99\r\n",
         FakeLookup, "", ""},
        {"a looked-up name is trimmed; one with a line break is not shown",
         "[.ShellClassInfo]\r\nLocalizedResourceName=@C:\\Tools\\names.dll,-7\r\n"
         "[LocalizedFileNames]\r\nCalc.lnk=@C:\\Tools\\names.dll,-8\r\n",
         FakeLookup, "", "Werkzeuge"},
        {"no section of names",
         "[.ShellClassInfo]\r\nIconResource=C:\\x.dll,3\r\nCalc.lnk=Nope\r\n", FakeLookup, "", ""},
        {"an empty name", "[LocalizedFileNames]\r\nCalc.lnk=\r\n", FakeLookup, "", ""},
        {"a name too long to be one",
         "[LocalizedFileNames]\r\nCalc.lnk=" + std::string(kMaxShownNameBytes + 1, 'x') + "\r\n",
         FakeLookup, "", ""},
        {"a file too large to be a list of names",
         "[LocalizedFileNames]\r\nCalc.lnk=Rechner\r\n" + std::string(kMaxDesktopIniBytes, ';'),
         FakeLookup, "", ""},
        {"not a text at all", std::string("\x00\x01\x02\xFF\xFE\x00", 6), FakeLookup, "", ""},
    };
    for (const auto& c : cases) {
        const FolderNames names = FolderNames::Parse(c.bytes, c.ansi);
        EXPECT_EQ(names.EntryName("Calc.lnk", c.lookup), c.calc) << c.what;
        EXPECT_EQ(names.OwnName(c.lookup), c.own) << c.what;
    }
}

TEST(DesktopIni, ReadFromTheFolderWithinItsSizeLimit) {
    test::TempDir dir;
    EXPECT_EQ(FolderNames::Read(dir.path()).EntryName("Calc.lnk", FakeLookup), "");
    ASSERT_TRUE(sys::WriteFileAtomic(dir.path() + "desktop.ini",
                                     Utf16File("[LocalizedFileNames]\r\nCalc.lnk=Rechner\r\n")));
    EXPECT_EQ(FolderNames::Read(dir.path()).EntryName("Calc.lnk", FakeLookup), "Rechner");
    ASSERT_TRUE(sys::WriteFileAtomic(
        dir.path() + "desktop.ini",
        "[LocalizedFileNames]\r\nCalc.lnk=Rechner\r\n" + std::string(kMaxDesktopIniBytes, ';')));
    EXPECT_EQ(FolderNames::Read(dir.path()).EntryName("Calc.lnk", FakeLookup), "");
}

// Two start menus as the platform lists them: the user's names its "Tools" folder, the shared
// one's "Tools" has no desktop.ini and joins the same group; a folder names itself, links are
// named by their own folder's file, and a name the system cannot read leaves the file's name.
TEST(DesktopIni, StartMenuGroupsAndLinksTakeTheirShownNames) {
    test::TempDir dir;
    const std::string sep(1, dir.path().back());
    const std::string user = dir.path() + "user" + sep, common = dir.path() + "common" + sep;
    const std::string userTools = user + "Tools" + sep, commonTools = common + "Tools" + sep;
    const std::string games = common + "Games" + sep, more = games + "More" + sep;
    for (const std::string& f : {userTools, commonTools, more})
        ASSERT_TRUE(sys::MakeDirectories(f)) << f;
    const std::string target = dir.path() + "app.exe";
    ASSERT_TRUE(sys::WriteFileAtomic(target, "MZ"));
    std::vector<InstalledApp> found;
    const auto link = [&](const std::string& folder, const std::string& file,
                          const std::string& group, const std::string& groupFolder) {
        test::LinkSpec spec;
        spec.linkInfo = true;
        spec.localBasePath = target;
        ASSERT_TRUE(sys::WriteFileAtomic(folder + file, test::WriteShellLink(spec)));
        found.push_back(InstalledApp{folder + file, file.substr(0, file.size() - 4),
                                     group.empty() ? "Other" : "", group, groupFolder});
    };
    const auto ini = [](const std::string& folder, const std::string& text) {
        ASSERT_TRUE(sys::WriteFileAtomic(folder + "desktop.ini", Utf16File(text)));
    };
    link(user, "Editor.lnk", "", "");
    link(userTools, "Calc.lnk", "Tools", userTools);
    link(commonTools, "Paint.lnk", "Tools", commonTools);
    link(games, "Chess.lnk", "Games", games);
    link(more, "Deep.lnk", "Games", games);
    ini(user,
        "[LocalizedFileNames]\r\nEditor.lnk=Texteditor\r\nTools=@C:\\Tools\\names.dll,-7\r\n");
    ini(userTools,
        "[LocalizedFileNames]\r\nCalc.lnk=@%SystemRoot%\\system32\\shell32.dll,-22019\r\n");
    ini(games,
        "[.ShellClassInfo]\r\nLocalizedResourceName=Spiele\r\n"
        "[LocalizedFileNames]\r\nChess.lnk=@C:\\Tools\\names.dll,-99\r\n");
    ASSERT_TRUE(sys::WriteFileAtomic(more + "desktop.ini",
                                     "[LocalizedFileNames]\r\nDeep.lnk=T\xEF"
                                     "ef\r\n"));  // ANSI

    InstalledAppsQuery q;
    q.shortcuts = [&] { return found; };
    q.indirectString = FakeLookup;
    q.ansiText = FakeAnsi;
    std::vector<std::pair<std::string, std::string>> listed;
    for (const InstalledApp& a : FindInstalledApps(q)) {
        listed.emplace_back(a.group.empty() ? a.category : a.group, a.name);
        EXPECT_TRUE(a.path.ends_with(".lnk")) << a.path;  // a name never changes what runs
    }
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{{"Other", "Texteditor"},
                                                                        {"Spiele", "Chess"},
                                                                        {"Spiele",
                                                                         "T\xC3\xAF"
                                                                         "ef"},
                                                                        {"Werkzeuge", "Paint"},
                                                                        {"Werkzeuge", "Rechner"}}));
}

}  // namespace
}  // namespace tovo::import
