#pragma once
// The mouse on X11: a synchronous passive grab of one button on the root window, so each press
// of it can be taken from the window under the pointer or replayed to it untouched; what lies
// under the pointer (the desktop, a dock, one of the program's own windows); the pointer and the
// window in front as the panel's visibility rules read them. The grab lives on a thread with an
// X connection of its own, which answers every frozen press within X11ButtonGrab::kAnswerMs
// whatever the UI thread is doing.
#include <gtk/gtk.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/mouse_port.h"
#include "platform/screen_port.h"

typedef struct _XDisplay Display;

namespace tovo::platform::linux_os {

class X11ButtonGrab {
public:
    /// Longest time the pointer stays frozen on a press of the grabbed button: when the UI thread
    /// has not started to answer by then, the press is replayed to the window under the pointer
    /// untouched (and toggles nothing), so a busy program never holds every click of the button.
    static constexpr int kAnswerMs = 400;

    /// Works on GDK's display with an X connection of its own; nothing when it is not an X11
    /// display or the connection fails.
    static std::unique_ptr<X11ButtonGrab> Create();
    ~X11ButtonGrab();
    X11ButtonGrab(const X11ButtonGrab&) = delete;
    X11ButtonGrab& operator=(const X11ButtonGrab&) = delete;

    /// Asked on the UI thread for every press of the grabbed button with what lies under the
    /// pointer; true keeps the press (and its release) from that window.
    using PressHandler = std::function<bool(PointerOver over)>;
    /// Called on the UI thread for the release of a kept press.
    using ReleaseHandler = std::function<void()>;
    void SetHandlers(PressHandler press, ReleaseHandler release);

    /// Grabs X button `button` (any modifiers), releasing a grab of another button first; 0
    /// releases the grab. Returns false when another program holds that button's grab.
    bool Grab(int button);
    /// The button grabbed now, 0 when none.
    int grabbed() const { return button_; }

    /// The state the grab thread shares with the UI thread (defined with the code).
    struct Shared;

private:
    X11ButtonGrab() = default;

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    int button_ = 0;
};

/// Every left-button release anywhere on the screen, watched through XInput 2 raw events: nothing
/// is grabbed or taken from any window.
class X11LeftReleases {
public:
    /// Nothing when the display has no XInput 2.
    static std::unique_ptr<X11LeftReleases> Create();
    ~X11LeftReleases();
    X11LeftReleases(const X11LeftReleases&) = delete;
    X11LeftReleases& operator=(const X11LeftReleases&) = delete;

    /// Called with what lies under the pointer at each release while watching.
    void SetHandler(std::function<void(PointerOver over)> handler) {
        handler_ = std::move(handler);
    }
    /// Starts or stops watching.
    void Watch(bool on);
    bool watching() const { return watching_; }

private:
    X11LeftReleases() = default;
    static GdkFilterReturn Filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);

    Display* display_ = nullptr;
    unsigned long rootId_ = 0;
    int opcode_ = 0;
    bool watching_ = false;
    std::function<void(PointerOver)> handler_;
};

/// What lies under the pointer at the top-level window `topLevel` (a child of the root window, 0
/// for the root itself): the root or a desktop-type window is the desktop, a dock-type window the
/// task list, a window of this process one of its own.
PointerOver ClassifyTopLevel(unsigned long topLevel);

/// True when the active window (_NET_ACTIVE_WINDOW) belongs to this process.
bool ActiveWindowIsOurs();

/// The mouse triggers on X11: the armed button taken from the desktop by a passive grab on the
/// root window, and the double click on the task list seen in the raw left-button releases.
/// Everything runs on the UI thread; Start has nothing to start (the grab follows Apply).
class X11MouseTriggers final : public MouseTriggerPort {
public:
    X11MouseTriggers();
    void SetHandlers(std::function<void()> toggle, std::function<bool()> quiet) override;
    void Apply(const MouseTriggerSettings& settings) override;
    unsigned long Start() override { return 0; }

private:
    static long long NowMs();
    MouseTriggerSettings settings_;
    std::function<void()> toggle_;
    std::function<bool()> quiet_;
    std::unique_ptr<X11ButtonGrab> grab_;
    std::unique_ptr<X11LeftReleases> releases_;
    TaskListDoubleClick doubleClick_;
};

/// The pointer and the window in front, for the panel's rules.
class X11Screen final : public ScreenPort {
public:
    /// `ownWindow` answers the panel's window id (its own fullness is never asked).
    explicit X11Screen(std::function<unsigned long()> ownWindow)
        : ownWindow_(std::move(ownWindow)) {}
    ~X11Screen() override;
    std::optional<PointerPosition> Pointer() const override;
    bool FrontWindowFullScreen() const override;
    /// A thread with an X connection of its own reads the pointer; the UI hears of moves only.
    bool WatchPointer(unsigned intervalMs, std::function<void()> moved) override;
    void StopWatchingPointer() override;

private:
    struct Watch;
    std::function<unsigned long()> ownWindow_;
    std::shared_ptr<Watch> watch_;
    std::thread thread_;
};

}  // namespace tovo::platform::linux_os
