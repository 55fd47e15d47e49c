#include "icons/custom_icons.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/fake_host_services.h"
#include "support/temp_dir.h"

// The native test build always makes the Windows program these tests read
// (tests/fixtures/Tests.cmake refuses to configure without its toolchain); the cross-built copy
// of the tests leaves them to the native run.
#if !defined(TOVO_TWO_ICONS_EXE) && !defined(_WIN32)
#error "TOVO_TWO_ICONS_EXE is not defined: the icon fixture was not built"
#endif

namespace tovo::icons {
namespace {

class FakeDialogs : public platform::IconDialogs {
public:
    std::string chosenFile;                      // "" = cancelled
    std::optional<platform::PickedIcon> picked;  // nothing = cancelled
    std::vector<platform::FileFilter> filters;
    std::string title;
    std::vector<std::string> pickerCalls;
    std::vector<std::string> shownIcons;

    std::function<std::string(const std::string&)> preview;
    std::string ChooseFile(const std::string& t, const std::vector<platform::FileFilter>& f,
                           const std::function<std::string(const std::string&)>& p) override {
        title = t;
        filters = f;
        preview = p;
        return chosenFile;
    }
    std::optional<platform::PickedIcon> PickIcon(const platform::IconPickRequest& r) override {
        pickerCalls.push_back(r.file + "," + std::to_string(r.index));
        shownIcons = r.iconsOf(r.file);
        return picked;
    }
};

// Stands in for the extraction processes: every picture is "\x89PNG " + the icon source and the
// size (with the bytes of the icon file an icon spec names when it is the picker's scratch file);
// specs holding "hangs" time out.
class TextJobs : public platform::IconJobRunner {
public:
    std::vector<std::string> jobs;
    platform::IconJobResult Run(const std::string& spec, const std::string& out, int px) override {
        jobs.push_back(spec + "@" + std::to_string(px));
        if (spec.find("hangs") != std::string::npos) return platform::IconJobResult::TimedOut;
        std::string picture = "\x89PNG " + spec + "@" + std::to_string(px);
        if (spec.ends_with(".ico"))
            picture += " " + sys::ReadFile(spec.substr(spec.find('|') + 1)).value_or("?");
        return sys::WriteFileAtomic(out, picture) ? platform::IconJobResult::Written
                                                  : platform::IconJobResult::Failed;
    }
};

class CustomIconsTest : public ::testing::Test {
protected:
    CustomIconsTest() {
        icons.cacheDir = dir.path() + "cache/";
        paths.programFolder = dir.path() + "panel";
        sys::MakeDirectories(dir.path() + "panel/icons");
        sys::WriteFileAtomic(jpg, "\xFF\xD8\xFF jpeg bytes");
        sys::WriteFileAtomic(ico, "icon file");
        sys::WriteFileAtomic(dll, "library");
        sys::WriteFileAtomic(doc, "document");
    }
    CustomIcons Make() {
        return CustomIcons(CustomIconParts{
            dialogs, jobs, icons, paths, dir.path() + "cache/", [this] { return relative; },
            [](std::string_view key) { return "<" + std::string(key) + ">"; }, 48});
    }

    test::TempDir dir;
    FakeDialogs dialogs;
    TextJobs jobs;
    test::FakeIcons icons;
    test::FakePaths paths;
    bool relative = false;
    std::string jpg = dir.path() + "logo.jpg";
    std::string ico = dir.path() + "panel/icons/x.ico";
    std::string dll = dir.path() + "shell.dll";
    std::string doc = dir.path() + "notes.odt";
};

TEST_F(CustomIconsTest, TheChosenFileBecomesTheSpecAndTheCacheFile) {
    CustomIcons custom = Make();
    dialogs.chosenFile = jpg;
    EXPECT_EQ(custom.ChooseItemIcon("1005", "/usr/bin/app"), jpg + ",0");
    EXPECT_EQ(sys::ReadFile(dir.path() + "cache/1005.png"), "\xFF\xD8\xFF jpeg bytes");
    EXPECT_EQ(dialogs.title, "<tips.openFile>");
    EXPECT_TRUE(icons.calls.empty());  // a picture is copied, not extracted

    dialogs.chosenFile = ico;
    relative = true;
    EXPECT_EQ(custom.ChooseItemIcon("1006", "undefined"), "%mp%/icons/x.ico,0");
    EXPECT_EQ(icons.calls.back(), "CreateIconCache 1006|" + ico + ",0");

    dialogs.chosenFile = dll;
    relative = false;
    dialogs.picked = platform::PickedIcon{dll, 4};
    EXPECT_EQ(custom.ChooseItemIcon("1007", "/usr/bin/app"), dll + ",4");
    EXPECT_EQ(dialogs.pickerCalls.back(), dll + ",0");
    EXPECT_EQ(icons.calls.back(), "CreateIconCache 1007|/usr/bin/app|" + dll + ",4");

    dialogs.chosenFile = doc;
    EXPECT_EQ(custom.ChooseItemIcon("1008", "/usr/bin/app"), doc);
    EXPECT_EQ(icons.calls.back(), "CreateIconCache 1008|" + doc);
}

TEST_F(CustomIconsTest, CancelsAndFailuresReplyNothing) {
    CustomIcons custom = Make();
    dialogs.chosenFile = "";
    EXPECT_EQ(custom.ChooseItemIcon("1", "/t"), "");
    dialogs.chosenFile = dll;
    dialogs.picked.reset();  // the picker cancelled after choosing a library
    EXPECT_EQ(custom.ChooseItemIcon("1", "/t"), "");
    EXPECT_TRUE(icons.calls.empty());
    dialogs.chosenFile = doc;
    icons.createResult = false;  // no icon obtainable
    EXPECT_EQ(custom.ChooseItemIcon("1", "/t"), "");
    dialogs.chosenFile = dir.path() + "gone.png";  // unreadable picture
    EXPECT_EQ(custom.ChooseItemIcon("1", "/t"), "");
    dialogs.chosenFile = jpg;
    EXPECT_EQ(custom.ChooseItemIcon("../1", "/t"), "");  // never a path outside the cache
}

// A path of the tests in the platform's own separators (specs are read that way).
std::string Native(std::string path) {
    for (char& c : path)
        if (c == '/') c = sys::PathSeparator();
    return path;
}

TEST_F(CustomIconsTest, PickerFromTheEditorField) {
    CustomIcons custom = Make();
    dialogs.picked = platform::PickedIcon{dll, 2};
    EXPECT_EQ(custom.PickIconFromSpec("/usr/bin/app|"), dll + ",2");
    EXPECT_EQ(dialogs.pickerCalls.back(), ",0");  // an empty file field
    relative = true;
    sys::WriteFileAtomic(dir.path() + "panel/lib.dll", "x");
    dialogs.picked = platform::PickedIcon{dir.path() + "panel/lib.dll", 7};
    EXPECT_EQ(custom.PickIconFromSpec("/usr/bin/app|%mp%/lib.dll,3"), "%mp%/lib.dll,7");
    EXPECT_EQ(dialogs.pickerCalls.back(), Native(paths.programFolder + "/lib.dll") + ",3");
    dialogs.picked.reset();
    EXPECT_EQ(custom.PickIconFromSpec("/usr/bin/app|/x.dll,1"), "");
    EXPECT_TRUE(icons.calls.empty());  // the editor saves the item, then rebuilds
}

// An icon kept in the data folder is stored relative to it whatever the relative-path setting,
// so a synced or moved data folder still finds it; files elsewhere keep their full path.
TEST_F(CustomIconsTest, IconsInsideTheDataFolderAreStoredRelativeToIt) {
    CustomIcons custom = Make();
    paths.dataFolder = dir.path() + "data";
    const std::string picture = paths.dataFolder + "/icons/logo.png";
    ASSERT_TRUE(sys::MakeDirectories(paths.dataFolder + "/icons"));
    ASSERT_TRUE(sys::WriteFileAtomic(picture, "\x89PNG logo"));
    const std::string library = paths.dataFolder + "/icons/set.dll";
    ASSERT_TRUE(sys::WriteFileAtomic(library, "library"));

    for (bool setting : {false, true}) {
        relative = setting;
        dialogs.chosenFile = picture;
        EXPECT_EQ(custom.ChooseItemIcon("1005", "/usr/bin/app"), "%md%/icons/logo.png,0");
        EXPECT_EQ(sys::ReadFile(dir.path() + "cache/1005.png"), "\x89PNG logo");
        dialogs.chosenFile = library;
        dialogs.picked = platform::PickedIcon{library, 2};
        EXPECT_EQ(custom.ChooseItemIcon("1006", "/usr/bin/app"), "%md%/icons/set.dll,2");
        EXPECT_EQ(custom.PickIconFromSpec("/usr/bin/app|%md%/icons/set.dll,1"),
                  "%md%/icons/set.dll,2");
        EXPECT_EQ(dialogs.pickerCalls.back(), Native(library) + ",1");
    }
    relative = false;
    dialogs.chosenFile = jpg;  // outside the data folder
    EXPECT_EQ(custom.ChooseItemIcon("1007", "/usr/bin/app"), jpg + ",0");
}

TEST_F(CustomIconsTest, PicturesTheUserPointsAtAreDrawnByTheExtractionProcesses) {
    CustomIcons custom = Make();
    // The chooser's preview: a job on the file, its picture read back, the scratch file gone.
    dialogs.chosenFile = "";
    custom.ChooseItemIcon("1", "/t");
    ASSERT_TRUE(dialogs.preview);
    EXPECT_EQ(dialogs.preview(jpg), "\x89PNG " + jpg + ",0@128");
    EXPECT_EQ(jobs.jobs, std::vector<std::string>{jpg + ",0@128"});
    EXPECT_EQ(dialogs.preview(dir.path() + "gone.png"), "");
    const std::string hangs = dir.path() + "hangs.png";
    sys::WriteFileAtomic(hangs, "a picture its decoder never finishes");
    EXPECT_EQ(dialogs.preview(hangs), "");
    jobs.jobs.pop_back();
    EXPECT_EQ(sys::ListFiles(dir.path() + "cache/"), std::vector<std::string>{});

    // The picker: the file's own icon, drawn by a job as well.
    jobs.jobs.clear();
    dialogs.chosenFile = doc;
    dialogs.picked.reset();
    custom.PickIconFromSpec("/usr/bin/app|" + doc + ",0");
    EXPECT_EQ(dialogs.shownIcons, std::vector<std::string>{"\x89PNG " + doc + ",0@48"});
    EXPECT_EQ(jobs.jobs, std::vector<std::string>{doc + ",0@48"});
    EXPECT_EQ(sys::ListFiles(dir.path() + "cache/"), std::vector<std::string>{});

    // A path a spec cannot carry gets no job at all.
    jobs.jobs.clear();
    const std::string piped = dir.path() + "a|b.png";
    sys::WriteFileAtomic(piped, "picture");
    EXPECT_EQ(dialogs.preview(piped), "");
    EXPECT_TRUE(IconsOfFile(piped, jobs, dir.path() + "scratch", 48).empty());
    EXPECT_TRUE(jobs.jobs.empty());
}

#ifdef TOVO_TWO_ICONS_EXE
TEST_F(CustomIconsTest, ThePickerShowsEveryIconGroupOfAProgram) {
    // Each group is cut out into an icon file of its own and drawn from that by a job.
    const std::string scratch = dir.path() + "scratch.png";
    std::vector<std::string> shown = IconsOfFile(TOVO_TWO_ICONS_EXE, jobs, scratch, 48);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(jobs.jobs.size(), 2u);
    EXPECT_EQ(jobs.jobs[0], scratch + ".ico|" + scratch + ".ico@48");
    EXPECT_NE(shown[0], shown[1]) << "each group's own picture";
    EXPECT_FALSE(sys::FileExists(scratch) || sys::FileExists(scratch + ".ico"));
    EXPECT_EQ(IconsOfFile(doc, jobs, scratch, 48).size(), 1u);  // the file's own icon
    EXPECT_TRUE(IconsOfFile(dir.path() + "gone", jobs, scratch, 48).empty());
}
#endif

TEST(CustomIconFiltersTest, LanguageCaptionBecomesFilters) {
    auto filters = CustomIconFilters(
        "图片(*.png;*.jpg;*.ico)|*.png;*.jpg;*.ico|可执行文件(*.exe)|*.exe|所有文件(*.*)|*.*");
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[0].name, "图片(*.png;*.jpg;*.ico)");
    EXPECT_EQ(filters[0].patterns, (std::vector<std::string>{"*.png", "*.jpg", "*.ico", "*.svg"}));
    EXPECT_EQ(filters[1].patterns, (std::vector<std::string>{"*.exe", "*.dll"}));
    EXPECT_EQ(filters[2].patterns, (std::vector<std::string>{"*"}));
    EXPECT_EQ(CustomIconFilters("").size(), 3u);  // a missing caption still offers every kind
}

}  // namespace
}  // namespace tovo::icons
