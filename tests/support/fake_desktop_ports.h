#pragma once
// The test double of every port the desktop is composed from, once, for both systems: each one
// records what the core asked of it and lets a test inject the system's events.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/desktop_app.h"
#include "support/fake_launch_ports.h"
#include "support/fake_settings_port.h"
#include "support/fake_web_window.h"

namespace tovo::test {

class FakeKeyboardGrab : public platform::KeyboardGrabPort {
public:
    bool held = false;
    bool Grab() override { return held = true; }
    void Release() override { held = false; }
};

class FakePanelEvents : public platform::PanelEventsPort {
public:
    platform::PanelEventHandlers handlers;
    FakeKeyboardGrab keyboard;
    bool covered = false;
    int raises = 0;
    void Connect(platform::PanelEventHandlers h) override { handlers = std::move(h); }
    platform::KeyboardGrabPort& PanelKeyboard() override { return keyboard; }
    bool PanelCovered() override { return covered; }
    bool RaisePanel() override {
        ++raises;
        return true;
    }
    std::unique_ptr<platform::KeyboardGrabPort> KeyGrabFor(
        platform::HostWindow&, std::function<void(unsigned, unsigned)>) override {
        return std::make_unique<FakeKeyboardGrab>();
    }
};

class FakeScreen : public platform::ScreenPort {
public:
    std::optional<platform::PointerPosition> pointer = platform::PointerPosition{10, 1070};
    bool fullScreen = false;
    std::optional<platform::PointerPosition> Pointer() const override { return pointer; }
    bool FrontWindowFullScreen() const override { return fullScreen; }
};

class FakeHotkeyPort : public platform::HotkeyPort {
public:
    std::map<int, std::pair<unsigned, unsigned>> registered;
    std::function<void(int)> press;
    std::function<void(int)> refused;
    platform::HotkeyGrab Register(int id, unsigned modifiers, unsigned keyCode) override {
        registered[id] = {modifiers, keyCode};
        return platform::HotkeyGrab::Registered;
    }
    void Unregister(int id) override { registered.erase(id); }
    void SetPressHandler(std::function<void(int)> handler) override { press = std::move(handler); }
    void SetRefusedHandler(std::function<void(int)> handler) override {
        refused = std::move(handler);
    }
    // The desktop's user declined the combination of `id` after it was reported Registered (as
    // the portal does): nothing stays bound, and the handler is told.
    void Refuse(int id) {
        registered.erase(id);
        if (!refused) return;
        auto handler = refused;  // the handler may replace itself
        handler(id);
    }
};

class FakeNotifier : public platform::NotifierPort {
public:
    std::vector<std::string> notes;
    void Notify(const std::string& title, const std::string& body) override {
        notes.push_back(title + "|" + body);
    }
};

class FakeTray : public platform::TrayPort {
public:
    bool shown = false;
    std::string tooltip;
    platform::TrayHandlers handlers;
    void Show(std::string_view, const std::string& tip) override {
        shown = true;
        tooltip = tip;
    }
    void Remove() override { shown = false; }
    void SetHandlers(platform::TrayHandlers h) override { handlers = std::move(h); }
};

class FakeMouseTriggers : public platform::MouseTriggerPort {
public:
    std::function<void()> toggle;
    std::function<bool()> quiet;
    std::vector<platform::MouseTriggerSettings> applied;
    int starts = 0;
    unsigned long startError = 0;
    void SetHandlers(std::function<void()> t, std::function<bool()> q) override {
        toggle = std::move(t);
        quiet = std::move(q);
    }
    void Apply(const platform::MouseTriggerSettings& s) override { applied.push_back(s); }
    unsigned long Start() override {
        ++starts;
        return startError;
    }
};

class FakeAutoStart : public platform::AutoStartPort {
public:
    std::map<std::string, platform::AutoStartShortcut> files;
    std::string AutoStartShortcutPath(std::string_view name) override {
        return "/autostart/" + std::string(name) + ".desktop";
    }
    bool ShortcutExists(const std::string& path) override { return files.count(path) != 0; }
    bool CreateAutoStartShortcut(const platform::AutoStartShortcut& s) override {
        files[s.path] = s;
        return true;
    }
    bool RemoveAutoStartShortcut(const std::string& path) override {
        files.erase(path);
        return true;
    }
};

class FakeIconDialogs : public platform::IconDialogs {
public:
    std::string ChooseFile(const std::string&, const std::vector<platform::FileFilter>&,
                           const std::function<std::string(const std::string&)>&) override {
        return {};
    }
    std::optional<platform::PickedIcon> PickIcon(const platform::IconPickRequest&) override {
        return std::nullopt;
    }
};

class FakeIconJobs : public platform::IconJobRunner {
public:
    int idleEnds = 0;
    platform::IconJobResult Run(const std::string&, const std::string&, int) override {
        return platform::IconJobResult::Failed;
    }
    void EndIdleHelpers() override { ++idleEnds; }
};

class FakeProcess : public platform::ProcessPort {
public:
    int releases = 0;
    std::function<void()> quit, saveNow;
    void ReleaseMemory() override { ++releases; }
    void WatchEnd(std::function<void()> q, std::function<void()> s) override {
        quit = std::move(q);
        saveNow = std::move(s);
    }
};

/// Every port of the desktop, faked, with a UI-thread queue the test runs by hand.
struct FakeDesktop {
    FakeHostWindow window;
    FakePanelEvents events;
    FakeWebEngine engine;
    FakeTimerPort timers;
    FakeScreen screen;
    FakeHotkeyPort hotkeys;
    FakeNotifier notifier;
    FakeTray tray;
    FakePopupMenus menus;
    FakeMouseTriggers mouse;
    RecordingLauncher launcher;
    RecordingSystemControl systemControl;
    RecordingClipboard clipboard;
    RecordingShortcutWriter shortcuts;
    TestWorkerThreads workers;
    FakeAutoStart autoStart;
    FakeIconDialogs iconDialogs;
    std::shared_ptr<FakeIconJobs> iconJobs = std::make_shared<FakeIconJobs>();
    FakeProcess process;
    std::deque<std::function<void()>> posted;
    int loopEnds = 0;
    std::vector<FakeHostWindow*> settingsWindows;

    desktop::DesktopPorts Ports() {
        desktop::DesktopPorts p{window,    events,        engine,    timers,    screen,
                                &hotkeys,  notifier,      tray,      menus,     mouse,
                                launcher,  systemControl, clipboard, shortcuts, workers,
                                autoStart, iconDialogs,   iconJobs,  process};
        p.postToUi = [this](std::function<void()> task) { posted.push_back(std::move(task)); };
        p.endLoop = [this] { ++loopEnds; };
        p.makeSettingsWindow = [this]() -> std::unique_ptr<platform::HostWindow> {
            auto w = std::make_unique<FakeHostWindow>();
            settingsWindows.push_back(w.get());
            return w;
        };
        p.runNotice = [this](const std::string& text, platform::NoticeIcon icon) {
            window.ShowNotice(text, " ", icon);
        };
        return p;
    }

    /// Runs the tasks handed to the UI thread, as its loop would.
    void RunPosted() {
        while (!posted.empty()) {
            auto task = std::move(posted.front());
            posted.pop_front();
            task();
        }
    }
};

}  // namespace tovo::test
