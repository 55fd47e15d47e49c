// The root button grab on a private X server: presses replayed to the window under the pointer
// or kept from it, other buttons untouched, the grab let go at once when switched off; and what
// lies under the pointer.
#include "platform/linux/mouse_linux.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include "support/launch_linux_fixtures.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace tovo::platform::linux_os {
namespace {

int lastError = 0;
int RecordError(Display*, XErrorEvent* e) {
    lastError = e->error_code;
    return 0;
}

class X11MouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::GtkOnTestDisplay());
        other = XOpenDisplay(gdk_display_get_name(gdk_display_get_default()));
        ASSERT_NE(other, nullptr);
        root = DefaultRootWindow(other);
        previousHandler = XSetErrorHandler(RecordError);
    }
    void TearDown() override {
        XSetErrorHandler(previousHandler);
        if (other) XCloseDisplay(other);
    }

    // A window of another program that counts the presses it gets.
    Window Probe(int x, int y) {
        Window w = XCreateSimpleWindow(other, root, x, y, 100, 100, 0, 0, 0);
        XSelectInput(other, w, ButtonPressMask);
        XMapWindow(other, w);
        XSync(other, False);
        return w;
    }
    int Presses(Window w, unsigned button) {
        XSync(other, False);
        while (XPending(other)) {
            XEvent e;
            XNextEvent(other, &e);
            if (e.type == ButtonPress && e.xbutton.window == w) ++presses[e.xbutton.button];
        }
        return presses[button];
    }
    void Pump() {
        for (int i = 0; i < 40; ++i) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            usleep(5000);
        }
    }
    void Click(int x, int y, unsigned button) {
        XTestFakeMotionEvent(other, -1, x, y, 0);
        XTestFakeButtonEvent(other, button, True, 0);
        XTestFakeButtonEvent(other, button, False, 0);
        XFlush(other);
        Pump();
    }
    // Whether another program can grab `button` on the root window now.
    bool OthersCanGrab(unsigned button) {
        lastError = 0;
        XGrabButton(other, button, AnyModifier, root, False, ButtonPressMask, GrabModeAsync,
                    GrabModeAsync, 0, 0);
        XSync(other, False);
        const bool ok = lastError == 0;
        if (ok) XUngrabButton(other, button, AnyModifier, root);
        XSync(other, False);
        return ok;
    }

    Display* other = nullptr;
    Window root = 0;
    XErrorHandler previousHandler = nullptr;
    std::map<unsigned, int> presses;
};

TEST_F(X11MouseTest, PressesAreReplayedOrKeptAndTheGrabGoesWhenOff) {
    std::unique_ptr<X11ButtonGrab> grab = X11ButtonGrab::Create();
    ASSERT_TRUE(grab);
    std::vector<platform::PointerOver> asked;
    bool keep = false;
    int releases = 0;
    grab->SetHandlers(
        [&](platform::PointerOver over) {
            asked.push_back(over);
            return keep;
        },
        [&] { ++releases; });
    ASSERT_TRUE(grab->Grab(2));
    EXPECT_FALSE(OthersCanGrab(2));
    Window probe = Probe(50, 50);

    Click(100, 100, 2);  // replayed: the window gets it
    EXPECT_EQ(Presses(probe, 2), 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], platform::PointerOver::Other);
    EXPECT_EQ(releases, 0);

    keep = true;  // kept: the window never sees it, the release comes here
    Click(100, 100, 2);
    EXPECT_EQ(Presses(probe, 2), 1);
    EXPECT_EQ(releases, 1);

    Click(400, 400, 2);  // the bare root window is the desktop
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2], platform::PointerOver::Desktop);

    Click(100, 100, 1);  // other buttons are not grabbed
    EXPECT_EQ(Presses(probe, 1), 1);
    EXPECT_EQ(asked.size(), 3u);

    // Switched off: at once another program can have the button, and clicks reach the window.
    ASSERT_TRUE(grab->Grab(0));
    EXPECT_TRUE(OthersCanGrab(2));
    Click(100, 100, 2);
    EXPECT_EQ(Presses(probe, 2), 2);
    EXPECT_EQ(asked.size(), 3u);

    // Another button, then a button another program holds.
    ASSERT_TRUE(grab->Grab(3));
    EXPECT_TRUE(OthersCanGrab(2));
    EXPECT_FALSE(OthersCanGrab(3));
    XGrabButton(other, 9, AnyModifier, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                0, 0);
    XSync(other, False);
    EXPECT_FALSE(grab->Grab(9));
    EXPECT_EQ(grab->grabbed(), 0);
    XDestroyWindow(other, probe);
}

// The UI thread is busy (here: nobody runs its loop) while the button is armed: a press is
// answered by the grab's own thread within kAnswerMs, replayed untouched, and the pointer is
// never frozen for the clicks that follow; the late UI thread decides nothing afterwards.
TEST_F(X11MouseTest, ABusyUiThreadNeverFreezesThePointer) {
    std::unique_ptr<X11ButtonGrab> grab = X11ButtonGrab::Create();
    ASSERT_TRUE(grab);
    int asked = 0, releases = 0;
    grab->SetHandlers(
        [&](platform::PointerOver) {
            ++asked;
            return true;
        },
        [&] { ++releases; });
    ASSERT_TRUE(grab->Grab(2));
    Window probe = Probe(50, 50);
    const auto start = std::chrono::steady_clock::now();
    XTestFakeMotionEvent(other, -1, 100, 100, 0);
    XTestFakeButtonEvent(other, 2, True, 0);
    XTestFakeButtonEvent(other, 2, False, 0);
    XTestFakeButtonEvent(other, 1, True, 0);
    XTestFakeButtonEvent(other, 1, False, 0);
    XFlush(other);
    // No loop runs here: only the grab's thread can let the pointer go.
    ASSERT_TRUE(test::WaitFor([&] { return Presses(probe, 1) == 1; }, 3000));
    const auto frozenMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
    EXPECT_LT(frozenMs, X11ButtonGrab::kAnswerMs + 600);
    EXPECT_EQ(Presses(probe, 2), 1);  // replayed to the window
    Pump();                           // the UI thread wakes up late: the press is gone
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(releases, 0);
    // With the loop running again, the same press is the UI thread's to decide.
    Click(100, 100, 2);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(Presses(probe, 2), 1);
    XDestroyWindow(other, probe);
}

TEST_F(X11MouseTest, PointerWatchWakesTheLoopOnlyForMoves) {
    X11Screen screen([] { return 0ul; });
    int moves = 0;
    ASSERT_TRUE(screen.WatchPointer(20, [&] { ++moves; }));
    Pump();
    const int first = moves;  // the first reading counts as a move
    Pump();
    EXPECT_EQ(moves, first);  // a still pointer: nothing
    XTestFakeMotionEvent(other, -1, 123, 45, 0);
    XFlush(other);
    Pump();
    EXPECT_GT(moves, first);
    std::optional<PointerPosition> at = screen.Pointer();
    ASSERT_TRUE(at);
    EXPECT_EQ(at->x, 123);
    EXPECT_EQ(at->y, 45);
    screen.StopWatchingPointer();
    const int stopped = moves;
    XTestFakeMotionEvent(other, -1, 300, 200, 0);
    XFlush(other);
    Pump();
    EXPECT_EQ(moves, stopped);
}

TEST_F(X11MouseTest, WhatLiesUnderThePointer) {
    using O = platform::PointerOver;
    auto typed = [&](const char* type) {
        Window w = XCreateSimpleWindow(other, root, 0, 0, 10, 10, 0, 0, 0);
        long state[2] = {1, 0};
        Atom wmState = XInternAtom(other, "WM_STATE", False);
        XChangeProperty(other, w, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(state), 2);
        if (type) {
            Atom t = XInternAtom(other, type, False);
            XChangeProperty(other, w, XInternAtom(other, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<unsigned char*>(&t), 1);
        }
        XSync(other, False);
        return w;
    };
    EXPECT_EQ(ClassifyTopLevel(0), O::Desktop);
    EXPECT_EQ(ClassifyTopLevel(typed("_NET_WM_WINDOW_TYPE_DESKTOP")), O::Desktop);
    EXPECT_EQ(ClassifyTopLevel(typed("_NET_WM_WINDOW_TYPE_DOCK")), O::TaskList);
    EXPECT_EQ(ClassifyTopLevel(typed("_NET_WM_WINDOW_TYPE_NORMAL")), O::Other);
    EXPECT_EQ(ClassifyTopLevel(typed(nullptr)), O::Other);
    // A frame around a client, as a window manager makes one.
    Window frame = XCreateSimpleWindow(other, root, 0, 0, 10, 10, 0, 0, 0);
    Window client = typed("_NET_WM_WINDOW_TYPE_DOCK");
    XReparentWindow(other, client, frame, 0, 0);
    XSync(other, False);
    EXPECT_EQ(ClassifyTopLevel(frame), O::TaskList);
    // The program's own window.
    GtkWidget* own = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_realize(own);
    EXPECT_EQ(ClassifyTopLevel(GDK_WINDOW_XID(gtk_widget_get_window(own))), O::OwnWindow);
    gtk_widget_destroy(own);
}

}  // namespace
}  // namespace tovo::platform::linux_os
