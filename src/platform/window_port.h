#pragma once
// A borderless top-level window that hosts one web view, and the message boxes owned by it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovo::platform {

/// A rectangle in screen pixels.
struct WindowRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

enum class NoticeIcon { None, Information, Warning, Error };

class HostWindow {
public:
    virtual ~HostWindow() = default;

    /// Moves and sizes the window (outer frame, screen pixels).
    virtual void SetFrame(const WindowRect& rect) = 0;
    /// Moves the window without sizing it.
    virtual void Move(int left, int top) = 0;
    /// The window's position and size as last placed or reported by the window manager.
    virtual WindowRect Frame() const = 0;
    /// The full areas of the monitors, the primary one first; empty when none is known.
    virtual std::vector<WindowRect> Monitors() const = 0;
    /// Size of the primary monitor.
    virtual WindowRect PrimaryScreen() const = 0;

    /// Shows the window; with `activate` it also takes the keyboard focus.
    virtual void Show(bool activate) = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;

    /// Whether the border offers resizing (5-pixel bands, 10 × 10 bottom-right corner).
    virtual void SetResizable(bool resizable) = 0;
    /// Keeps the window above others, or not.
    virtual void SetTopmost(bool topmost) = 0;
    /// Starts a move of the window by the pointer, as a drag of a title bar would; `ended` is
    /// called once the button is released. Returns false (and never calls `ended`) when no button
    /// is held or the window system refuses.
    virtual bool BeginMoveDrag(std::function<void()> ended) = 0;

    /// True when the display composites windows, so transparent pixels show what lies behind.
    virtual bool SupportsTransparency() const = 0;
    /// Paints transparent pixels of the window as such (only where supported). Returns false when
    /// the window stays opaque.
    virtual bool SetTransparent(bool transparent) = 0;

    /// Native handle of the window (X11 window id); the native window is made (not shown) when it
    /// does not exist yet, so its look must be chosen before. 0 when it cannot be made.
    virtual unsigned long NativeId() const = 0;

    /// Modal message box above everything, owned by the window; `caption` " " when empty.
    virtual void ShowNotice(const std::string& text, const std::string& caption,
                            NoticeIcon icon) = 0;
    /// Yes/No box; true for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    /// Called when the user or the window system asks to close the window (the window stays
    /// until the handler acts); none: the request is ignored.
    virtual void SetCloseHandler(std::function<void()> handler) = 0;
    /// Input box with a message, a title and an initial text; nothing when cancelled.
    virtual std::optional<std::string> AskText(const std::string& message, const std::string& title,
                                               const std::string& initial) = 0;
};

}  // namespace tovo::platform
