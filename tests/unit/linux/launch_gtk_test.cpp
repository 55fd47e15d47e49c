// The clipboard and the application chooser on a private X server.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "launch/launch_engine.h"
#include "launch/path_vars.h"
#include "platform/files.h"
#include "platform/linux/clipboard_linux.h"
#include "platform/linux/launch_linux.h"
#include "platform/linux/system_facts_linux.h"
#include "support/fake_launch_ports.h"
#include "support/launch_linux_fixtures.h"
#include "support/temp_dir.h"

namespace tovo::platform::linux_os {
namespace {

class GtkLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::GtkOnTestDisplay());
        display = gdk_display_get_default();
        ASSERT_NE(display, nullptr);
    }

    GdkDisplay* display = nullptr;
};

TEST_F(GtkLaunchTest, ClipboardTakesTheText) {
    GtkClipboardPort port(display);
    test::RecordingLauncher launcher;
    test::RecordingSystemControl system;
    test::RecordingShortcutWriter shortcuts;
    test::TestWorkerThreads threads;
    LinuxSystemFacts facts;
    launch::PathVariables paths(facts, "/opt/tovo");
    launch::LaunchDeps deps(launcher, system, port, shortcuts, threads, paths);
    std::vector<std::string> notices;
    deps.notice = [&](const std::string& text, platform::NoticeIcon) { notices.push_back(text); };
    deps.caption = [](std::string_view key) {
        return key == "tips.copyFail" ? std::string("复制失败！") : std::string();
    };
    launch::LaunchEngine engine(std::move(deps));

    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    auto current = [&] {
        gchar* text = gtk_clipboard_wait_for_text(clipboard);
        std::string out = text ? text : "";
        g_free(text);
        return out;
    };
    EXPECT_TRUE(engine.CopyCompletePath("URL:https://example.com/a b"));
    EXPECT_EQ(current(), "https://example.com/a b");
    engine.CopyText("中文 = 42");
    EXPECT_EQ(current(), "中文 = 42");
    engine.CopyText("undefined");
    EXPECT_EQ(current(), "中文 = 42");
    // Text that is not UTF-8 is refused and the user is told.
    EXPECT_FALSE(port.SetText("\xff\xfe"));
    engine.CopyText("\xff\xfe");
    EXPECT_EQ(notices, std::vector<std::string>{"复制失败！"});
    EXPECT_EQ(current(), "中文 = 42");
}

TEST_F(GtkLaunchTest, FreeModeOffersTheApplicationChooser) {
    test::TempDir dir;
    const std::string doc = dir.path() + "a.txt";
    ASSERT_TRUE(sys::WriteFileAtomic(doc, "text"));
    LinuxLauncher launcher;
    auto chooserOpen = [] {
        GList* windows = gtk_window_list_toplevels();
        GtkWidget* found = nullptr;
        for (GList* w = windows; w; w = w->next) {
            if (GTK_IS_APP_CHOOSER_DIALOG(w->data)) found = GTK_WIDGET(w->data);
        }
        g_list_free(windows);
        return found;
    };
    EXPECT_EQ(launcher.ChooseApplication(doc, false).code, 0);
    ASSERT_TRUE(test::WaitFor([&] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return chooserOpen() != nullptr;
    }));
    GtkWidget* dialog = chooserOpen();
    EXPECT_STREQ(gtk_app_chooser_get_content_type(GTK_APP_CHOOSER(dialog)), "text/plain");
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(chooserOpen(), nullptr);

    EXPECT_EQ(launcher.ChooseApplication(dir.path() + "missing.txt", false).code, 2);
}

}  // namespace
}  // namespace tovo::platform::linux_os
