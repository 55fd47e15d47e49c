#pragma once
// A borderless top-level window for one web view: popup style, no taskbar button (tool window),
// layered when transparent, border resizing by hit-testing, message boxes owned by it, and the
// hand-over of its input and paint messages to the view that fills it.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/window_port.h"

namespace tovo::platform::win32 {

/// Receives the window's messages before the window handles them (the web view).
class MessageSink {
public:
    virtual ~MessageSink() = default;
    /// True when the message was consumed; `result` is then the window procedure's answer.
    virtual bool OnWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 LRESULT* result) = 0;
};

class Win32HostWindow final : public HostWindow {
public:
    /// A hidden popup tool window of class `className` with `title`, centred on the primary
    /// monitor. Returns nothing when the class cannot be registered or the window not created.
    static std::unique_ptr<Win32HostWindow> Create(const std::string& className,
                                                   const std::string& title, int width, int height);
    ~Win32HostWindow() override;
    Win32HostWindow(const Win32HostWindow&) = delete;
    Win32HostWindow& operator=(const Win32HostWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    bool IsLayered() const;
    /// The view that fills the window; null detaches it.
    void SetMessageSink(MessageSink* sink) { sink_ = sink; }
    /// Called for WM_COPYDATA with the sender's number and bytes; returns true when consumed.
    void SetCopyDataHandler(
        std::function<bool(ULONG_PTR number, const void* bytes, DWORD size)> handler) {
        onCopyData_ = std::move(handler);
    }
    void SetCloseHandler(std::function<void()> handler) override { onClose_ = std::move(handler); }
    /// Sees every message before the window and its view do; true consumes it with `result`.
    /// The desktop services use it (hotkeys, the tray icon, key capture, focus and pointer).
    using MessageFilter =
        std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)>;
    void SetMessageFilter(MessageFilter filter) { filter_ = std::move(filter); }
    /// Called with the new DPI when the window moves to a monitor of another scale.
    void SetDpiChangedHandler(std::function<void(int dpi)> handler) {
        onDpiChanged_ = std::move(handler);
    }

    void SetFrame(const WindowRect& rect) override;
    void Move(int left, int top) override;
    WindowRect Frame() const override;
    std::vector<WindowRect> Monitors() const override;
    WindowRect PrimaryScreen() const override;
    void Show(bool activate) override;
    void Hide() override;
    bool IsVisible() const override;
    void SetResizable(bool resizable) override { resizable_ = resizable; }
    void SetTopmost(bool topmost) override;
    bool BeginMoveDrag(std::function<void()> ended) override;
    bool SupportsTransparency() const override { return true; }
    bool SetTransparent(bool transparent) override;
    unsigned long NativeId() const override;
    void ShowNotice(const std::string& text, const std::string& caption, NoticeIcon icon) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    std::optional<std::string> AskText(const std::string& message, const std::string& title,
                                       const std::string& initial) override;

private:
    Win32HostWindow() = default;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HitTest(LPARAM lParam);

    HWND hwnd_ = nullptr;
    std::wstring className_;
    MessageSink* sink_ = nullptr;
    bool resizable_ = false;
    std::function<bool(ULONG_PTR, const void*, DWORD)> onCopyData_;
    std::function<void()> onClose_;
    std::function<void(int)> onDpiChanged_;
    MessageFilter filter_;
};

/// The modal input box behind AskText, owned by `owner` (may be null): a message, an edit field
/// holding `initial`, OK and Cancel. Nothing when cancelled.
std::optional<std::string> InputBox(HWND owner, const std::string& message,
                                    const std::string& title, const std::string& initial);

/// Effective DPI of the primary monitor (96 when the system cannot tell).
int PrimaryMonitorDpi();

/// Makes the process per-monitor DPI aware where the system offers it.
void MakeProcessDpiAware();

}  // namespace tovo::platform::win32
