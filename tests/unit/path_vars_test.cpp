#include "launch/path_vars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_system_facts.h"

namespace tovo::launch {
namespace {

using test::FakeSystemFacts;

struct Case {
    std::string in;
    std::string out;
};

FakeSystemFacts WindowsPanel() {
    auto facts = FakeSystemFacts::Windows();
    facts.env = {{"windir", "C:\\Windows"}, {"USERPROFILE", "C:\\Users\\u"}};
    facts.mounts = {{"D:\\", "D:\\"}, {"E:\\", "E:\\"}};
    return facts;
}

FakeSystemFacts LinuxUsb() {
    auto facts = FakeSystemFacts::Linux();
    facts.env = {{"HOME", "/home/u"}, {"EMPTY", ""}};
    facts.mounts = {{"/", "/"}, {"/media/usb", "/media/usb"}};
    return facts;
}

TEST(PathVariablesWindows, EncodeUsesFolderThenDriveFoldingCase) {
    auto facts = WindowsPanel();
    PathVariables vars(facts, "D:\\Panel\\");
    EXPECT_EQ(vars.ProgramFolder(), "D:\\Panel");
    EXPECT_EQ(vars.MountRoot(), "D:");
    const std::vector<Case> cases = {
        {"D:\\Panel\\apps\\a.exe", "%mp%\\apps\\a.exe"},
        {"d:\\panel\\apps\\a.exe", "%mp%\\apps\\a.exe"},
        {"D:\\Games\\b.exe", "%mr%\\Games\\b.exe"},
        {"D:\\Panel2\\c.exe", "%mp%2\\c.exe"},
        {"C:\\Windows\\notepad.exe", "C:\\Windows\\notepad.exe"},
        {"-in D:\\Panel\\x -out D:\\y", "-in %mp%\\x -out %mr%\\y"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(vars.Encode(c.in), c.out) << c.in;
}

TEST(PathVariablesWindows, ExpandEnvironmentThenRelativeThenVariables) {
    auto facts = WindowsPanel();
    PathVariables vars(facts, "D:\\Panel");
    const std::vector<Case> cases = {
        {"%mp%\\apps\\a.exe", "D:\\Panel\\apps\\a.exe"},
        {"%MP%\\apps\\a.exe", "D:\\Panel\\apps\\a.exe"},
        {"%mp%2\\c.exe", "D:\\Panel2\\c.exe"},
        {"%mr%\\Games\\b.exe", "D:\\Games\\b.exe"},
        {".\\tools\\t.exe", "D:\\Panel\\tools\\t.exe"},
        {"..\\x.exe", "D:\\x.exe"},
        {"..\\..\\..\\x.exe", "D:\\x.exe"},
        {"\\x\\y.exe", "D:\\x\\y.exe"},
        {"\\\\server\\share\\a.exe", "\\\\server\\share\\a.exe"},
        {"%windir%/System32/calc.exe", "C:\\Windows/System32/calc.exe"},
        {"%WINDIR%\\notepad.exe", "C:\\Windows\\notepad.exe"},
        {"URL:https://example.com/a%20b%20c", "URL:https://example.com/a%20b%20c"},
        {"%nothing%\\a.exe", "%nothing%\\a.exe"},
        {"50% off %windir%", "50% off C:\\Windows"},
        {"100%%", "100%%"},
        {"%", "%"},
        {"$computer", "$computer"},
        {"$$shutdown", "$$shutdown"},
    };
    for (const auto& c : cases) EXPECT_EQ(vars.Expand(c.in), c.out) << c.in;
}

TEST(PathVariablesWindows, EnvironmentComesFirstAndAMovedProgramFollows) {
    auto facts = WindowsPanel();
    facts.env["MP"] = "X:\\elsewhere";
    PathVariables shadowed(facts, "D:\\Panel");
    EXPECT_EQ(shadowed.Expand("%mp%\\a.exe"), "X:\\elsewhere\\a.exe");

    auto plain = WindowsPanel();
    PathVariables moved(plain, "E:\\Tools\\Panel\\");
    EXPECT_EQ(moved.Expand("%mp%\\apps\\a.exe"), "E:\\Tools\\Panel\\apps\\a.exe");
    EXPECT_EQ(moved.Expand("%mr%\\Games\\b.exe"), "E:\\Games\\b.exe");
}

TEST(PathVariablesLinux, EncodeIsCaseSensitiveAndPlainText) {
    auto facts = LinuxUsb();
    PathVariables vars(facts, "/media/usb/Panel/");
    EXPECT_EQ(vars.ProgramFolder(), "/media/usb/Panel");
    EXPECT_EQ(vars.MountRoot(), "/media/usb");
    const std::vector<Case> cases = {
        {"/media/usb/Panel/apps/a", "%mp%/apps/a"},
        // Another folder on a case-sensitive file system: only the mount point is shared.
        {"/media/usb/panel/apps/a", "%mr%/panel/apps/a"},
        {"/media/usb/Games/b", "%mr%/Games/b"},
        {"/media/usb/Panel2/c", "%mp%2/c"},
        {"/usr/bin/gimp", "/usr/bin/gimp"},
        {"--data=/media/usb/Panel/d.txt", "--data=%mp%/d.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(vars.Encode(c.in), c.out) << c.in;
}

TEST(PathVariablesLinux, Expand) {
    auto facts = LinuxUsb();
    PathVariables vars(facts, "/media/usb/Panel");
    const std::vector<Case> cases = {
        {"%mp%/apps/a", "/media/usb/Panel/apps/a"},
        {"%Mp%/apps/a", "/media/usb/Panel/apps/a"},
        {"%mr%/Games/b", "/media/usb/Games/b"},
        {"./tools/t", "/media/usb/Panel/tools/t"},
        {"./a/./b/../c", "/media/usb/Panel/a/c"},
        {"../x", "/media/usb/x"},
        {"../../../../../x", "/x"},
        {"..", "/media/usb/"},
        {".hidden/f", "/media/usb/Panel/.hidden/f"},
        {"/usr/bin/x", "/usr/bin/x"},
        {"/usr/../bin", "/usr/../bin"},
        {"\\x", "\\x"},
        {"%HOME%/bin/x", "/home/u/bin/x"},
        {"%home%/bin/x", "%home%/bin/x"},
        {"%EMPTY%/x", "/x"},
        {"$HOME/x", "$HOME/x"},
        {"~/x", "~/x"},
        {"URL:https://example.com/?q=%HOME%", "URL:https://example.com/?q=/home/u"},
    };
    for (const auto& c : cases) EXPECT_EQ(vars.Expand(c.in), c.out) << c.in;
}

TEST(PathVariablesLinux, RootMountProducesNoMountVariable) {
    auto facts = LinuxUsb();
    PathVariables vars(facts, "/opt/tovo");
    EXPECT_EQ(vars.MountRoot(), "");
    EXPECT_EQ(vars.Encode("/opt/tovo/a"), "%mp%/a");
    EXPECT_EQ(vars.Encode("/usr/bin/x"), "/usr/bin/x");
    EXPECT_EQ(vars.Expand("%mr%/usr/bin/x"), "/usr/bin/x");
}

TEST(PathVariablesLinux, UnknownMountLeavesMountVariableAlone) {
    auto facts = FakeSystemFacts::Linux();
    PathVariables vars(facts, "/opt/tovo");
    EXPECT_FALSE(vars.MountRoot().has_value());
    EXPECT_EQ(vars.Expand("%mr%/x"), "%mr%/x");
    EXPECT_EQ(vars.Encode("/usr/x"), "/usr/x");
}

TEST(PathVariables, EncodeThenExpandGivesThePathBack) {
    auto lx = LinuxUsb();
    PathVariables lin(lx, "/media/usb/Panel");
    for (const char* p : {"/media/usb/Panel/a b/c", "/media/usb/Panel2/c", "/media/usb/x",
                          "/usr/share/x", "-f /media/usb/Panel/conf --root=/media/usb"}) {
        EXPECT_EQ(lin.Expand(lin.Encode(p)), p) << p;
    }
    auto windows = WindowsPanel();
    PathVariables win(windows, "D:\\Panel");
    for (const char* p : {"D:\\Panel\\apps\\a.exe", "D:\\Panel2\\c.exe", "D:\\Games\\b.exe",
                          "C:\\Windows\\notepad.exe"}) {
        EXPECT_EQ(win.Expand(win.Encode(p)), p) << p;
    }
}

TEST(PathVariables, MountPointIsAskedOnceAndMultibyteTextIsKept) {
    auto facts = LinuxUsb();
    PathVariables vars(facts, "/media/usb/程序");
    vars.Expand("%mp%/a");
    vars.Encode("/media/usb/程序/a");
    EXPECT_EQ(facts.mountQueries, 1);
    EXPECT_EQ(vars.Encode("/media/usb/程序/文档.txt"), "%mp%/文档.txt");
    EXPECT_EQ(vars.Expand("%MP%/文档.txt"), "/media/usb/程序/文档.txt");
}

// The stored form allowed 40960 bytes; longer texts must expand completely and correctly, and a
// text whose expansion would explode is returned as it came instead of growing without bound.
TEST(PathVariables, LongTextsHaveADefinedResult) {
    auto facts = LinuxUsb();
    PathVariables vars(facts, "/media/usb/Panel");

    std::string longParams;
    std::string expected;
    while (longParams.size() < 100 * 1024) {
        longParams += "--in=%HOME%/f %mp%/x ";
        expected += "--in=/home/u/f /media/usb/Panel/x ";
    }
    EXPECT_EQ(vars.Expand(longParams), expected);
    EXPECT_EQ(vars.Encode(expected).size(), expected.size() - (longParams.size() / 21) * 12);

    std::string withNul("./a\0b", 5);
    EXPECT_EQ(vars.Expand(withNul), std::string("/media/usb/Panel/a\0b", 20));

    facts.env["BIG"] = std::string(64 * 1024, 'x');
    std::string explode;
    for (int k = 0; k < 100; ++k) explode += "%BIG%";
    EXPECT_EQ(vars.Expand(explode), explode);

    std::string longFolder = "/media/usb/" + std::string(1000, 'p');
    PathVariables deep(facts, longFolder);
    std::string manyVars;
    for (int k = 0; k < 5000; ++k) manyVars += "%mp%";
    EXPECT_EQ(deep.Expand(manyVars), manyVars);

    PathVariables shortFolder(facts, "/a");
    std::string manyFolders;
    for (int k = 0; k < 1100000; ++k) manyFolders += "/a";
    EXPECT_EQ(shortFolder.Encode(manyFolders), manyFolders);
}

}  // namespace
}  // namespace tovo::launch
