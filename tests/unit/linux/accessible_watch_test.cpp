// A window shown and hidden over and over does not collect "destroy" handlers of GTK's accessible
// root, and the root still forgets a window destroyed while it is shown.
#include "platform/linux/accessible_watch_linux.h"

#include <gtest/gtest.h>

#include "support/launch_linux_fixtures.h"

namespace tovo::platform::linux_os {
namespace {

class AccessibleWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::GtkOnTestDisplay());
        root = atk_get_root();
        ASSERT_NE(root, nullptr);
    }

    // The root's "destroy" handlers on `w` (blocked and unblocked again only to count them).
    guint Watches(GtkWidget* w) const {
        const auto match = GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA);
        const guint destroy = g_signal_lookup("destroy", GTK_TYPE_WIDGET);
        guint n = g_signal_handlers_block_matched(w, match, destroy, 0, nullptr, nullptr, root);
        g_signal_handlers_unblock_matched(w, match, destroy, 0, nullptr, nullptr, root);
        return n;
    }

    static void Cycle(GtkWidget* w, int times) {
        for (int i = 0; i < times; ++i) {
            gtk_widget_show(w);
            gtk_widget_hide(w);
        }
    }

    AtkObject* root = nullptr;
};

TEST_F(AccessibleWatchTest, ShowHideCyclesLeaveNoWatchBehind) {
    GtkWidget* plain = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* panel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    const gulong id = DropAccessibleWatchesOnHide(panel);
    Cycle(plain, 40);
    Cycle(panel, 40);
    // GTK itself keeps one per show; the fix is only needed while that holds.
    if (Watches(plain) < 40u) GTEST_SKIP() << "this GTK lets go of its watches on hide";
    EXPECT_EQ(Watches(panel), 0u);
    gtk_widget_show(panel);
    EXPECT_EQ(Watches(panel), 1u);
    g_signal_handler_disconnect(panel, id);
    gtk_widget_destroy(plain);
    gtk_widget_destroy(panel);
}

TEST_F(AccessibleWatchTest, WindowDestroyedWhileShownLeavesTheRoot) {
    const int before = atk_object_get_n_accessible_children(root);
    GtkWidget* panel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    DropAccessibleWatchesOnHide(panel);
    Cycle(panel, 3);
    gtk_widget_show(panel);
    EXPECT_EQ(atk_object_get_n_accessible_children(root), before + 1);
    gtk_widget_destroy(panel);
    EXPECT_EQ(atk_object_get_n_accessible_children(root), before);
}

}  // namespace
}  // namespace tovo::platform::linux_os
