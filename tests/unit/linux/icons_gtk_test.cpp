#include "platform/linux/icons_linux.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "icons/icon_image.h"
#include "platform/files.h"
#include "platform/linux/icon_jobs_linux.h"
#include "support/temp_dir.h"

// The test build always makes the Windows program read below (tests/fixtures/Tests.cmake).
#ifndef TOVO_TWO_ICONS_EXE
#error "TOVO_TWO_ICONS_EXE is not defined: the icon fixture was not built"
#endif

namespace tovo::platform::linux_os {
namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

void WritePng(const std::string& path, int w, int h, Rgb c) {
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h);
    gdk_pixbuf_fill(p, (guint32(c.r) << 24) | (guint32(c.g) << 16) | (guint32(c.b) << 8) | 0xff);
    sys::MakeDirectories(path.substr(0, path.rfind('/')));
    ASSERT_TRUE(gdk_pixbuf_save(p, path.c_str(), "png", nullptr, nullptr));
    g_object_unref(p);
}

// Size and middle pixel of a PNG; width -1 when it does not decode.
struct Decoded {
    int width = -1, height = -1;
    Rgb middle{-1, -1, -1};
};
Decoded Decode(const std::string& png) {
    Decoded d;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                                nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(loader);
        d.width = gdk_pixbuf_get_width(p);
        d.height = gdk_pixbuf_get_height(p);
        const guchar* px = gdk_pixbuf_get_pixels(p) + (d.height / 2) * gdk_pixbuf_get_rowstride(p) +
                           (d.width / 2) * gdk_pixbuf_get_n_channels(p);
        d.middle = {px[0], px[1], px[2]};
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return d;
}

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kGrey{128, 128, 128},
    kYellow{255, 255, 0}, kMagenta{255, 0, 255}, kCyan{0, 255, 255};

// A private icon theme, XDG data folder and PATH folder holding one of each kind of item.
class IconsGtkTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string theme = root() + "icons/TestTheme/";
        sys::MakeDirectories(theme);
        sys::WriteFileAtomic(theme + "index.theme",
                             "[Icon Theme]\nName=TestTheme\nDirectories=apps,mimetypes,places\n"
                             "[apps]\nSize=48\nType=Scalable\nMinSize=8\nMaxSize=512\n"
                             "[mimetypes]\nSize=48\nType=Scalable\nMinSize=8\nMaxSize=512\n"
                             "[places]\nSize=48\nType=Scalable\nMinSize=8\nMaxSize=512\n");
        WritePng(theme + "apps/tovo-editor.png", 48, 48, kRed);
        WritePng(theme + "apps/tovo-tool.png", 48, 48, kGreen);
        WritePng(theme + "apps/application-x-executable.png", 48, 48, kGrey);
        WritePng(theme + "places/folder.png", 48, 48, kBlue);
        WritePng(theme + "mimetypes/text-plain.png", 48, 48, kYellow);
        WritePng(theme + "mimetypes/text-x-generic.png", 48, 48, kYellow);
        WritePng(root() + "pictures/own.png", 20, 10, kMagenta);
        WritePng(root() + "pictures/custom.png", 64, 64, kCyan);

        sys::MakeDirectories(root() + "applications");
        sys::MakeDirectories(root() + "items/folder");
        sys::WriteFileAtomic(root() + "applications/tool.desktop",
                             "[Desktop Entry]\nType=Application\nName=Tool\n"
                             "Exec=env LANG=C tovo-tool-bin %U\nIcon=tovo-tool\n");
        sys::WriteFileAtomic(root() + "items/editor.desktop",
                             "[Desktop Entry]\nType=Application\nName=Editor\n"
                             "Icon[de]=other\nIcon=tovo-editor\nExec=editor\n");
        sys::MakeDirectories(root() + "bin");
        for (const char* prog : {"bin/tovo-tool-bin", "bin/plain-program"}) {
            sys::WriteFileAtomic(root() + prog, "#!/bin/sh\n");
            chmod((root() + prog).c_str(), 0755);
        }
        sys::WriteFileAtomic(root() + "items/notes.txt", "some text\n");
        sys::MakeDirectories(root() + "items/folder");

        const char* path = getenv("PATH");
        savedPath_ = path ? path : "";
        setenv("PATH", (root() + "bin:" + savedPath_).c_str(), 1);
        renderer_ = std::make_unique<GtkIconRenderer>(
            IconRendererOptions{"TestTheme", {root() + "icons"}, {root() + "applications"}});
    }
    void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }

    std::string root() const { return dir_.path(); }
    Decoded Icon(const std::string& spec, int pixels = 48) {
        return Decode(icons::MakeIconImage(spec, *renderer_, pixels));
    }

    test::TempDir dir_;
    std::string savedPath_;
    std::unique_ptr<GtkIconRenderer> renderer_;
};

TEST_F(IconsGtkTest, EachKindOfTargetGetsTheIconADesktopUserExpects) {
    struct Case {
        std::string spec;
        int size;
        Rgb colour;
    };
    const Case cases[] = {
        {root() + "items/editor.desktop", 48, kRed},  // the entry's Icon key
        {root() + "bin/tovo-tool-bin", 48, kGreen},   // the installed entry of the program
        {"tovo-tool-bin", 48, kGreen},                // a bare name found on PATH
        {root() + "bin/plain-program", 48, kGrey},    // a program without an entry
        {root() + "items/folder", 48, kBlue},         // a folder
        {root() + "items/notes.txt", 48, kYellow},    // a document, by its content type
        {root() + "pictures/own.png", 20, kMagenta},  // a picture shows itself, unscaled
        {root() + "items/notes.txt|" + root() + "pictures/custom.png", 64, kCyan},  // copied
        {root() + "items/notes.txt|" + root() + "items/folder", 48, kBlue},
        {root() + "items/editor.desktop", 96, kRed},  // a high-DPI screen: twice as large
    };
    for (const Case& c : cases) {
        const int pixels = c.size == 96 ? 96 : 48;
        Decoded d = Icon(c.spec, pixels);
        EXPECT_EQ(d.width, c.size) << c.spec;
        EXPECT_EQ(d.middle, c.colour) << c.spec;
    }
    EXPECT_EQ(icons::MakeIconImage(root() + "items/missing", *renderer_, 48), "");
}

TEST_F(IconsGtkTest, CustomIconFilesAreDrawnAtTheIconSize) {
    const std::string fixtures = std::string(TOVO_SOURCE_DIR) + "/tests/fixtures/icons/";
    const std::string item = root() + "items/notes.txt|";
    Decoded svg = Icon(item + fixtures + "star.svg", 96);  // vector: drawn at size
    EXPECT_EQ(svg.width, 96);
    EXPECT_EQ(svg.middle, kGreen);
    Decoded ico = Icon(item + fixtures + "red.ico,0");
    EXPECT_EQ(ico.width, 48);
    EXPECT_EQ(ico.middle, kRed);
    // The PNG copy is byte for byte.
    EXPECT_EQ(icons::MakeIconImage(item + root() + "pictures/custom.png", *renderer_, 48),
              sys::ReadFile(root() + "pictures/custom.png"));
    Decoded second = Icon(item + TOVO_TWO_ICONS_EXE + ",1");
    EXPECT_EQ(second.width, 32);
    EXPECT_EQ(second.middle, kBlue);
    Decoded own = Icon(TOVO_TWO_ICONS_EXE);  // a Windows program as target: its first icon
    EXPECT_EQ(own.middle, kRed);
    EXPECT_EQ(icons::MakeIconImage(item + TOVO_TWO_ICONS_EXE + ",5", *renderer_, 48), "");
    const std::string damaged = root() + "damaged.ico";
    sys::WriteFileAtomic(damaged, std::string("\0\0\1\0\1\0garbage", 13));
    EXPECT_EQ(icons::MakeIconImage(item + damaged, *renderer_, 48), "");
}

TEST(IconHelperPoolTest, JobsGoToTheHelperAndAHangingOneIsEnded) {
    test::TempDir dir;
    // A helper that answers like the program does: writes the icon source into the output file.
    const std::string answering = dir.path() + "answering";
    sys::WriteFileAtomic(answering,
                         "#!/usr/bin/env python3\nimport sys,os\nbuf=b''\n"
                         "while True:\n  d=os.read(0,4096)\n  if not d: break\n  buf+=d\n"
                         "  while buf.count(b'\\0')>=3:\n"
                         "    px,spec,out,buf=buf.split(b'\\0',3)\n"
                         "    open(out,'wb').write(px+b':'+spec)\n"
                         "    os.write(1,b'N' if b'bad' in spec else b'Y')\n");
    const std::string hanging = dir.path() + "hanging";
    sys::WriteFileAtomic(hanging, "#!/bin/sh\nexec sleep 30\n");
    chmod(answering.c_str(), 0755);
    chmod(hanging.c_str(), 0755);

    IconHelperPool pool(answering, {}, 5000);
    EXPECT_EQ(pool.Run("/a b|c,1", dir.path() + "1.png", 96), platform::IconJobResult::Written);
    EXPECT_EQ(sys::ReadFile(dir.path() + "1.png"), "96:/a b|c,1");
    EXPECT_EQ(pool.Run("bad", dir.path() + "2.png", 48), platform::IconJobResult::Failed);
    EXPECT_EQ(pool.started(), 1);  // one helper for every job
    pool.EndIdleHelpers();         // trimmed while the panel is hidden ...
    EXPECT_EQ(pool.Run("again", dir.path() + "4.png", 48), platform::IconJobResult::Written);
    EXPECT_EQ(pool.started(), 2);  // ... and back for the next job

    IconHelperPool slow(hanging, {}, 300);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(slow.Run("x", dir.path() + "3.png", 48), platform::IconJobResult::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(slow.Run("x", dir.path() + "3.png", 48), platform::IconJobResult::TimedOut);
    EXPECT_EQ(slow.started(), 2);  // the ended helper was replaced
}

TEST(IconHelperPoolTest, ServedJobsAreAnsweredInOrder) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::string jobs(
        "48\0/x\0/o1\0"
        "96\0/y|/z,2\0/o2\0"
        "0\0/w\0/o3\0",
        35);
    ASSERT_EQ(write(fds[0], jobs.data(), jobs.size()), static_cast<ssize_t>(jobs.size()));
    shutdown(fds[0], SHUT_WR);
    std::vector<std::string> made;
    ServeIconJobs(fds[1], fds[1], [&](const std::string& spec, const std::string& out, int px) {
        made.push_back(std::to_string(px) + " " + spec + " " + out);
        return spec != "/w";
    });
    char answers[4] = {};
    EXPECT_EQ(read(fds[0], answers, sizeof answers), 3);
    EXPECT_EQ(std::string(answers, 3), "YYN");
    EXPECT_EQ(made, (std::vector<std::string>{"48 /x /o1", "96 /y|/z,2 /o2", "48 /w /o3"}));
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
}  // namespace tovo::platform::linux_os
