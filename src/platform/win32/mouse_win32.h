#pragma once
// The mouse on Windows: a low-level mouse hook on a thread of its own that feeds the mouse-trigger
// decisions (desktop/mouse_triggers.h) and keeps a claimed click from the window under the cursor;
// what lies under the cursor (the desktop, the taskbar's task list, our own windows); the cursor
// and the window in front as the panel's visibility rules read them.
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/mouse_port.h"
#include "platform/screen_port.h"

namespace tovo::platform::win32 {

/// What lies under screen point `at`: a window of this process, the desktop's icon view (or the
/// desktop itself), the main taskbar's task list, or anything else.
PointerOver ClassifyPoint(POINT at);

/// The decisions of the hook for one stream of button events; no system calls.
class MouseHookRules {
public:
    /// One button event of the hook (its message and mouse data). `over` and `quiet` are asked
    /// only when the event can count. Returns true when the event is to be kept from the window
    /// under the cursor; `toggle` is set when the panel is to be toggled.
    bool OnButton(const MouseTriggerSettings& settings, UINT message, DWORD mouseData,
                  long long nowMs, const std::function<PointerOver()>& over,
                  const std::function<bool()>& quiet, bool* toggle);

private:
    bool claimed_ = false;
    TaskListDoubleClick doubleClick_;
};

class Win32MouseHook final : public MouseTriggerPort {
public:
    Win32MouseHook() = default;
    ~Win32MouseHook() override;
    Win32MouseHook(const Win32MouseHook&) = delete;
    Win32MouseHook& operator=(const Win32MouseHook&) = delete;

    /// The settings the hook reads; may be changed at any time from the UI thread.
    void SetSettings(const MouseTriggerSettings& settings);
    /// Asked on the hook thread for a click that would count: true keeps the triggers quiet.
    /// Set before Start.
    void SetQuietTest(std::function<bool()> quiet) { quiet_ = std::move(quiet); }
    /// Called on the hook thread for each trigger; hand it to the UI thread. Set before Start.
    void SetToggleHandler(std::function<void()> toggle) { toggle_ = std::move(toggle); }

    /// Starts the hook thread (once; later calls return the first result). False when the hook
    /// could not be installed; `error` then holds the system's error code.
    bool Start(DWORD* error);
    bool running() const { return hook_ != nullptr; }

    // MouseTriggerPort
    void SetHandlers(std::function<void()> toggle, std::function<bool()> quiet) override {
        SetToggleHandler(std::move(toggle));
        SetQuietTest(std::move(quiet));
    }
    void Apply(const MouseTriggerSettings& settings) override { SetSettings(settings); }
    unsigned long Start() override {
        DWORD error = 0;
        return Start(&error) ? 0 : error;
    }

private:
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam);
    void Run(HANDLE ready);

    std::mutex mutex_;
    MouseTriggerSettings settings_;
    MouseHookRules rules_;
    std::function<bool()> quiet_;
    std::function<void()> toggle_;
    std::thread thread_;
    DWORD threadId_ = 0;
    std::atomic<HHOOK> hook_{nullptr};
    bool started_ = false;
    bool startResult_ = false;
    DWORD error_ = 0;
};

/// The cursor and the window in front. Safe to ask from any thread.
class Win32Screen final : public ScreenPort {
public:
    std::optional<PointerPosition> Pointer() const override;
    /// The foreground window, not ours and not the desktop, covers its whole monitor.
    bool FrontWindowFullScreen() const override;
};

}  // namespace tovo::platform::win32
