// System commands against fake logind, screen saver and file manager services on a private bus,
// and the key events on a private X server. Nothing here can reach the machine's own system bus.
#include <gtest/gtest.h>

#include "launch/launch_engine.h"
#include "launch/path_vars.h"
#include "platform/linux/shortcuts_linux.h"
#include "platform/linux/launch_linux.h"
#include "platform/linux/worker_threads_linux.h"
#include "platform/linux/system_linux.h"
#include "platform/linux/system_facts_linux.h"
#include "support/fake_launch_ports.h"
#include "support/launch_linux_fixtures.h"
#include "support/temp_dir.h"

// X11 last: its macros (None, Bool, Status) would clash with names above.
#include <X11/XF86keysym.h>
#include <X11/Xlib.h>

namespace tovo::platform::linux_os {
namespace {

class SystemCommandTest : public ::testing::Test {
protected:
    SystemCommandTest() {
        // A control built without addresses finds the private bus, never the machine's own.
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);
    }

    launch::LaunchEngine& Engine(SystemControlOptions options) {
        control = std::make_unique<LinuxSystemControl>(std::move(options));
        launch::LaunchDeps deps(launcher, *control, clipboard, shortcuts, threads, paths);
        deps.caption = [](std::string_view key) { return std::string(key); };
        deps.notice = [this](const std::string& text, platform::NoticeIcon) {
            notices.push_back(text);
        };
        engine_ = std::make_unique<launch::LaunchEngine>(std::move(deps));
        return *engine_;
    }

    SystemControlOptions OnPrivateBus() const {
        SystemControlOptions options;
        options.systemBusAddress = bus.address();
        options.sessionBusAddress = bus.address();
        options.display = "tovo-no-display:0";
        return options;
    }

    test::PrivateBus bus;
    LinuxSystemFacts facts;
    launch::PathVariables paths{facts, "/opt/tovo"};
    test::RecordingLauncher launcher;
    test::RecordingClipboard clipboard;
    test::RecordingShortcutWriter shortcuts;
    test::TestWorkerThreads threads;
    std::unique_ptr<LinuxSystemControl> control;
    std::vector<std::string> notices;
    std::unique_ptr<launch::LaunchEngine> engine_;
};

TEST_F(SystemCommandTest, EachTokenCallsItsMethodOnce) {
    ASSERT_FALSE(bus.address().empty());
    test::FakeDesktopServices services(bus.address());
    ASSERT_TRUE(services.ok());
    auto& engine = Engine(OnPrivateBus());
    struct Case {
        const char* token;
        const char* call;
    };
    const std::vector<Case> cases = {
        {"$$shutdown", "PowerOff(true,)"},  {"$$reboot", "Reboot(true,)"},
        {"$$dormancy", "Hibernate(true,)"}, {"$$sleep", "Suspend(true,)"},
        {"$$lockscreen", "Lock()"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        engine.Run("null", c.token, "ignored", "/ignored");
        expected.push_back(c.call);
        ASSERT_TRUE(test::WaitFor([&] { return services.Calls().size() == expected.size(); }))
            << c.token;
        EXPECT_EQ(services.Calls(), expected) << c.token;
    }
    // Unknown and differently spelled tokens do nothing.
    for (const char* token : {"$$Shutdown", "$$shutdown ", "$$foo", "$$"})
        engine.Run("null", token, "", "");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(services.Calls(), expected);
    EXPECT_TRUE(notices.empty());
}

// Log-out is orderly: the desktop's session manager is asked (programs may save or object);
// logind's Terminate, which kills every program of the session, only with the user's consent
// when no manager takes the request.
TEST_F(SystemCommandTest, LogOutGoesToTheSessionManager) {
    using S = test::FakeDesktopServices;
    struct Case {
        unsigned managers;
        const char* call;
    };
    const Case cases[] = {
        {S::kGnomeSession, "Logout(1,)"},
        {S::kKdeSession, "logout(0, 0, 0)"},
        {S::kXfceSession, "Logout(false, true)"},
        {S::kXfceSession | S::kGnomeSession, "Logout(1,)"},  // one manager only, GNOME's first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        test::FakeDesktopServices services(bus.address(), S::kLogind | c.managers);
        ASSERT_TRUE(services.ok());
        int asked = 0;
        SystemControlOptions options = OnPrivateBus();
        options.confirmForcedLogOut = [&] { return ++asked, true; };
        auto& engine = Engine(options);
        engine.Run("null", "$$cancellation", "", "");
        ASSERT_TRUE(test::WaitFor([&] { return !services.Calls().empty(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        EXPECT_EQ(services.Calls(), std::vector<std::string>{c.call});
        EXPECT_EQ(asked, 0);
        control.reset();  // before the services go: an answer still on its way is dropped
    }
}

TEST_F(SystemCommandTest, ForcedLogOutOnlyWithConsent) {
    using S = test::FakeDesktopServices;
    const auto spinUntil = [](const std::function<bool()>& done) {
        return test::WaitFor([&] {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            return done();
        });
    };
    struct Case {
        const char* name;
        unsigned services;
        bool consent;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"no manager, refused", S::kLogind, false, {}},
        {"no manager, agreed", S::kLogind, true, {"Terminate()"}},
        {"manager refuses, refused",
         S::kLogind | S::kGnomeSession | S::kRefusing,
         false,
         {"Logout(1,)"}},
        {"manager refuses, agreed",
         S::kLogind | S::kGnomeSession | S::kRefusing,
         true,
         {"Logout(1,)", "Terminate()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeDesktopServices services(bus.address(), c.services);
        ASSERT_TRUE(services.ok());
        int asked = 0;
        SystemControlOptions options = OnPrivateBus();
        options.confirmForcedLogOut = [&] { return ++asked, c.consent; };
        LinuxSystemControl system(options);
        const bool requested = system.Perform(platform::SystemAction::LogOut);
        EXPECT_EQ(requested, c.consent || c.services != S::kLogind);
        EXPECT_TRUE(spinUntil([&] { return asked == 1; }));
        ASSERT_TRUE(spinUntil([&] { return services.Calls().size() >= c.calls.size(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(services.Calls(), c.calls);
    }
    // Without a question to ask, the session is never ended by force.
    test::FakeDesktopServices services(bus.address(), S::kLogind);
    LinuxSystemControl system(OnPrivateBus());
    EXPECT_FALSE(system.Perform(platform::SystemAction::LogOut));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(services.Calls().empty());
}

TEST_F(SystemCommandTest, KeepAwakeHoldsItsInhibitionUntilEnabledAgain) {
    test::FakeDesktopServices services(bus.address());
    ASSERT_TRUE(services.ok());
    auto& engine = Engine(OnPrivateBus());
    engine.Run("null", "$$disableCloseScreen", "", "");
    EXPECT_EQ(services.ActiveInhibitions(), 1);
    EXPECT_TRUE(control->KeepingAwake());
    engine.Run("null", "$$disableCloseScreen", "", "");
    engine.Run("null", "$$volumeUp", "", "");  // no X display here: fails silently
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(services.ActiveInhibitions(), 1);
    engine.Run("null", "$$enableCloseScreen", "", "");
    EXPECT_EQ(services.ActiveInhibitions(), 0);
    engine.Run("null", "$$enableCloseScreen", "", "");
    EXPECT_EQ(
        services.Calls(),
        (std::vector<std::string>{"Inhibit('Tovo', 'Keeping the screen on')", "UnInhibit(4711,)"}));
    EXPECT_TRUE(notices.empty());
}

TEST_F(SystemCommandTest, KeepAwakeWithoutScreenSaverShowsExecFail) {
    test::FakeDesktopServices services(bus.address(), test::FakeDesktopServices::kLogind);
    ASSERT_TRUE(services.ok());
    auto& engine = Engine(OnPrivateBus());
    engine.Run("null", "$$disableCloseScreen", "", "");
    EXPECT_EQ(notices, std::vector<std::string>{"tips.ExecFail"});
    engine.Run("null", "$$enableCloseScreen", "", "");
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(SystemCommandTest, SystemBusIsTheOneTheEnvironmentNames) {
    test::FakeDesktopServices services(bus.address());
    SystemControlOptions options;
    options.sessionBusAddress = bus.address();
    // A system bus that cannot be reached: requests fail and nothing arrives anywhere.
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tovo-no-bus", 1);
    auto& engine = Engine(options);
    EXPECT_FALSE(control->Perform(platform::SystemAction::PowerOff));
    engine.Run("null", "$$lockscreen", "", "");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(services.Calls().empty());

    // The standard variable is all a test needs to put logind on a bus of its own.
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);
    LinuxSystemControl fromEnv;
    EXPECT_TRUE(fromEnv.Perform(platform::SystemAction::Suspend));
    EXPECT_TRUE(test::WaitFor(
        [&] { return services.Calls() == std::vector<std::string>{"Suspend(true,)"}; }));
}

TEST_F(SystemCommandTest, FileLocationAsksTheFileManager) {
    test::FakeDesktopServices services(bus.address(), test::FakeDesktopServices::kFileManager);
    ASSERT_TRUE(services.ok());
    test::TempDir dir;
    const std::string file = dir.path() + "a b.txt";
    ASSERT_TRUE(sys::WriteFileAtomic(file, "x"));
    LauncherOptions options;
    options.sessionBusAddress = bus.address();
    LinuxLauncher real(options);
    PosixWorkerThreads posixThreads;
    LinuxSystemControl system(OnPrivateBus());
    launch::LaunchDeps deps(real, system, clipboard, shortcuts, posixThreads, paths);
    {
        launch::LaunchEngine locator(std::move(deps));
        locator.OpenFileLocation(file);
        locator.OpenFileLocation(dir.path() + "deleted.txt");
    }  // waits for its workers
    EXPECT_EQ(services.Calls(),
              std::vector<std::string>{"ShowItems(['file://" + dir.path() + "a%20b.txt'], '')"});
}

// Reads key events grabbed on the root window of a private X server.
class KeyWatcher {
public:
    explicit KeyWatcher(const std::string& display) : d_(XOpenDisplay(display.c_str())) {}
    ~KeyWatcher() {
        if (d_) XCloseDisplay(d_);
    }
    KeyWatcher(const KeyWatcher&) = delete;
    KeyWatcher& operator=(const KeyWatcher&) = delete;
    bool ok() const { return d_ != nullptr; }
    void Grab(unsigned long keysym) {
        XGrabKey(d_, XKeysymToKeycode(d_, keysym), AnyModifier, DefaultRootWindow(d_), True,
                 GrabModeAsync, GrabModeAsync);
        XSync(d_, False);
    }
    // "press:<keysym>" / "release:<keysym>" for each event, in order.
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        test::WaitFor(
            [&] {
                while (XPending(d_)) {
                    XEvent e;
                    XNextEvent(d_, &e);
                    if (e.type == KeyPress || e.type == KeyRelease) {
                        KeySym sym = XkbKeycodeToKeysymShim(e.xkey.keycode);
                        out.push_back(std::string(e.type == KeyPress ? "press:" : "release:") +
                                      std::to_string(sym));
                    }
                }
                return false;
            },
            300);
        return out;
    }

private:
    KeySym XkbKeycodeToKeysymShim(unsigned code) {
        int per = 0;
        KeySym* syms = XGetKeyboardMapping(d_, static_cast<KeyCode>(code), 1, &per);
        KeySym sym = syms && per > 0 ? syms[0] : 0;
        if (syms) XFree(syms);
        return sym;
    }
    Display* d_;
};

TEST_F(SystemCommandTest, MediaAndVolumeKeysArePressedAndReleased) {
    test::XvfbServer x;
    ASSERT_FALSE(x.name().empty());
    KeyWatcher watcher(x.name());
    ASSERT_TRUE(watcher.ok());
    const std::vector<std::pair<const char*, unsigned long>> keys = {
        {"$$volumeUp", XF86XK_AudioRaiseVolume}, {"$$volumeDown", XF86XK_AudioLowerVolume},
        {"$$volumeMute", XF86XK_AudioMute},      {"$$mediaLast", XF86XK_AudioPrev},
        {"$$mediaPlay", XF86XK_AudioPlay},       {"$$mediaNext", XF86XK_AudioNext},
    };
    for (const auto& key : keys) watcher.Grab(key.second);
    SystemControlOptions options = OnPrivateBus();
    options.display = x.name();
    auto& engine = Engine(options);
    for (const auto& [token, sym] : keys) {
        engine.Run("null", token, "", "");
        EXPECT_EQ(watcher.Events(), (std::vector<std::string>{"press:" + std::to_string(sym),
                                                              "release:" + std::to_string(sym)}))
            << token;
    }
    // Xvfb has no DPMS: turning the screen off fails quietly.
    EXPECT_FALSE(control->Perform(platform::SystemAction::ScreenOff));
    EXPECT_TRUE(notices.empty());
}

}  // namespace
}  // namespace tovo::platform::linux_os
