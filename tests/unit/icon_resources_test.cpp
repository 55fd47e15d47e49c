#include "platform/icon_resources.h"

#include <gtest/gtest.h>

#include "icons/icon_spec.h"
#include "platform/files.h"

// The native test build always makes the Windows program these tests read
// (tests/fixtures/Tests.cmake refuses to configure without its toolchain); the cross-built copy
// of the tests leaves them to the native run.
#if !defined(TOVO_TWO_ICONS_EXE) && !defined(_WIN32)
#error "TOVO_TWO_ICONS_EXE is not defined: the icon fixture was not built"
#endif

namespace tovo::icons {
namespace {

using platform::BestIconEntry;
using platform::CountIconGroups;
using platform::EntryAsImageFile;
using platform::IconGroupImage;
using platform::IconImageEntry;
using platform::ReadIcoEntries;

std::string Fixture(const char* name) {
    return sys::ReadFile(std::string(TOVO_SOURCE_DIR) + "/tests/fixtures/icons/" + name)
        .value_or(std::string());
}

#ifdef TOVO_TWO_ICONS_EXE
std::string TwoIconsExe() {
    return sys::ReadFile(TOVO_TWO_ICONS_EXE).value_or(std::string());
}
#endif

// Colour (B, G, R) of the pixel in the middle of a 32-bit icon image.
std::array<int, 3> MiddlePixel(const IconImageEntry& e) {
    const std::size_t row = static_cast<std::size_t>(e.height / 2);
    const std::size_t at = 40 + (row * static_cast<std::size_t>(e.width) + e.width / 2) * 4;
    if (e.bitCount != 32 || e.data.size() < at + 3) return {-1, -1, -1};
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(e.data[at + i]); };
    return {byte(0), byte(1), byte(2)};
}

TEST(IconSpecTest, SplitsTargetFileAndIndex) {
    struct Case {
        std::string_view spec;
        std::string_view target, file;
        int index;
    };
    const Case cases[] = {
        {"/usr/bin/gimp", "/usr/bin/gimp", "", 0},
        {"/opt/app.exe,3", "/opt/app.exe", "", 3},
        {"/opt/app|/icons/b.png", "/opt/app", "/icons/b.png", 0},
        {"/opt/app|/lib/shell.dll,12", "/opt/app", "/lib/shell.dll", 12},
        {"/opt/app|/lib/shell.dll,-101", "/opt/app", "/lib/shell.dll", -101},
        {"URL:|/icons/site.ico", "URL:", "/icons/site.ico", 0},
        {"URL:|", "URL:", "", 0},
        {"/opt/app|", "/opt/app", "", 0},
        // A comma that is no index stays in the path.
        {"/home/u/a,b/notes.txt", "/home/u/a,b/notes.txt", "", 0},
        {"/home/u/x.png,", "/home/u/x.png,", "", 0},
        // More than two parts: nothing is taken.
        {"a|b|c", "", "", 0},
    };
    for (const Case& c : cases) {
        IconSpec s = SplitIconSpec(c.spec);
        std::string target(c.target), file(c.file);
        if (sys::PathSeparator() == '\\') {
            for (char& ch : target) ch = ch == '/' ? '\\' : ch;
            for (char& ch : file) ch = ch == '/' ? '\\' : ch;
        }
        EXPECT_EQ(s.target, target) << c.spec;
        EXPECT_EQ(s.file, file) << c.spec;
        EXPECT_EQ(s.index, c.index) << c.spec;
    }
    EXPECT_EQ(LowerExtension("/a/B.PNG"), ".png");
    EXPECT_EQ(LowerExtension("/a.b/noext"), "");
}

TEST(IconResourcesTest, IconFilePicksTheImageThatFitsTheSize) {
    const std::string ico = Fixture("red.ico");
    std::vector<IconImageEntry> entries = ReadIcoEntries(ico);
    ASSERT_EQ(entries.size(), 2u);
    struct Case {
        int pixels, width;
    };
    for (Case c : {Case{16, 16}, Case{17, 48}, Case{48, 48}, Case{96, 48}, Case{8, 16}}) {
        auto best = BestIconEntry(entries, c.pixels);
        ASSERT_TRUE(best);
        EXPECT_EQ(best->width, c.width) << c.pixels;
    }
    auto best = BestIconEntry(entries, 48);
    const std::string file = EntryAsImageFile(*best);
    std::vector<IconImageEntry> single = ReadIcoEntries(file);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].width, 48);
    EXPECT_EQ(single[0].data, best->data);
    EXPECT_EQ(MiddlePixel(single[0]), (std::array<int, 3>{0, 0, 255}));
}

#ifdef TOVO_TWO_ICONS_EXE
TEST(IconResourcesTest, ProgramIconGroupsByIndexAndResourceId) {
    const std::string exe = TwoIconsExe();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(CountIconGroups(exe), 2);
    struct Case {
        int index, pixels, width;
        std::array<int, 3> colour;
    };
    const Case cases[] = {
        {0, 48, 48, {0, 0, 255}},  {0, 16, 16, {0, 0, 255}},
        {1, 48, 32, {255, 0, 0}},  {-1, 48, 48, {0, 0, 255}},  // resource id 1
        {-2, 48, 32, {255, 0, 0}},                             // resource id 2
    };
    for (const Case& c : cases) {
        auto image = IconGroupImage(exe, c.index, c.pixels);
        ASSERT_TRUE(image) << c.index;
        auto entries = ReadIcoEntries(*image);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].width, c.width) << c.index << " at " << c.pixels;
        EXPECT_EQ(MiddlePixel(entries[0]), c.colour) << c.index;
    }
    EXPECT_FALSE(IconGroupImage(exe, 2, 48));
    EXPECT_FALSE(IconGroupImage(exe, -3, 48));
}

TEST(IconResourcesTest, DamagedProgramsGiveNothing) {
    const std::string exe = TwoIconsExe();
    ASSERT_FALSE(exe.empty());
    // Cut anywhere, or with the resource section pointer bent, nothing is read past the end.
    for (std::size_t cut : {std::size_t(0), std::size_t(2), std::size_t(64), std::size_t(300),
                            exe.size() / 2, exe.size() - 600, exe.size() - 1}) {
        const std::string part = exe.substr(0, cut);
        auto image = IconGroupImage(part, 0, 48);
        if (image) {
            EXPECT_FALSE(ReadIcoEntries(*image).empty());
        }
    }
    std::string bent = exe;
    const std::size_t pe =
        static_cast<unsigned char>(bent[0x3c]) | static_cast<unsigned char>(bent[0x3d]) << 8;
    bent[pe + 24 + 112 + 16] = '\xff';  // resource directory RVA of a PE32+ image
    bent[pe + 24 + 112 + 19] = '\x7f';
    EXPECT_EQ(CountIconGroups(bent), 0);
    EXPECT_FALSE(IconGroupImage("MZ", 0, 48));
    EXPECT_TRUE(ReadIcoEntries(std::string("\0\0\1\0\xff\xff", 6)).empty());
}
#endif

}  // namespace
}  // namespace tovo::icons
