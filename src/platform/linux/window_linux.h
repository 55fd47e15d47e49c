#pragma once
// The launcher panel's window on GTK/X11: a borderless top-level window with no taskbar entry,
// an RGBA visual where a compositing manager runs, and border resizing on top of its content.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/window_port.h"

namespace tovo::platform::linux_os {

class GtkHostWindow final : public HostWindow {
public:
    /// A hidden window with the given WM_CLASS and title. Returns nothing when GTK is not
    /// initialised.
    static std::unique_ptr<GtkHostWindow> Create(const std::string& wmClass,
                                                 const std::string& title, int width, int height);
    ~GtkHostWindow() override;

    GtkWindow* window() const { return window_; }
    /// Puts `content` (the web view) into the window and routes its border events here.
    void SetContent(GtkWidget* content);
    void SetCloseHandler(std::function<void()> handler) override { onClose_ = std::move(handler); }

    void SetFrame(const WindowRect& rect) override;
    void Move(int left, int top) override;
    WindowRect Frame() const override;
    std::vector<WindowRect> Monitors() const override;
    WindowRect PrimaryScreen() const override;
    void Show(bool activate) override;
    void Hide() override;
    bool IsVisible() const override;
    void SetResizable(bool resizable) override;
    void SetTopmost(bool topmost) override;
    bool BeginMoveDrag(std::function<void()> ended) override;
    bool SupportsTransparency() const override;
    bool SetTransparent(bool transparent) override;
    unsigned long NativeId() const override;
    void ShowNotice(const std::string& text, const std::string& caption, NoticeIcon icon) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    std::optional<std::string> AskText(const std::string& message, const std::string& title,
                                       const std::string& initial) override;

private:
    GtkHostWindow() = default;
    static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
    static gboolean OnButton(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
    static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
    void ReturnFocus();
    bool EdgeAt(GtkWidget* widget, double x, double y, GdkWindowEdge* edge) const;

    GtkWindow* window_ = nullptr;  // owned by GTK's toplevel list; destroyed in the destructor
    GtkWidget* content_ = nullptr;
    WindowRect frame_;
    bool resizable_ = false;
    bool transparent_ = false;
    bool cursorSet_ = false;
    std::function<void()> onClose_;
    std::function<void()> moveEnded_;
    guint moveWatch_ = 0;
};

}  // namespace tovo::platform::linux_os
