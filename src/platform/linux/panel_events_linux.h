#pragma once
// The launcher panel's window events on GTK/X11: the pointer leaving the panel, focus loss (to a
// window that is not one of ours), moves and resizes, clicks during a slide, keys while a hotkey
// field captures, and the window-stack questions (covered, raise) asked of the X server.
#include <gtk/gtk.h>

#include <memory>

#include "platform/linux/window_linux.h"
#include "platform/linux/hotkeys_linux.h"
#include "platform/panel_events.h"

namespace tovo::platform::linux_os {

class GtkPanelEvents final : public PanelEventsPort {
public:
    /// `window` must outlive the object.
    explicit GtkPanelEvents(GtkHostWindow& window);
    ~GtkPanelEvents() override;
    GtkPanelEvents(const GtkPanelEvents&) = delete;
    GtkPanelEvents& operator=(const GtkPanelEvents&) = delete;

    void Connect(PanelEventHandlers handlers) override;
    KeyboardGrabPort& PanelKeyboard() override { return keyboard_; }
    bool PanelCovered() override;
    bool RaisePanel() override;
    std::unique_ptr<KeyboardGrabPort> KeyGrabFor(
        HostWindow& window, std::function<void(unsigned, unsigned)> keyDown) override;

private:
    static gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer self);
    static gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer self);
    /// While the keyboard is grabbed GTK hears of no focus change: the X server's FocusOut
    /// (mode NotifyWhileGrabbed) is read here.
    static GdkFilterReturn FocusWhileGrabbed(GdkXEvent* xevent, GdkEvent*, gpointer self);
    static gboolean SwallowWhileSliding(GtkWidget*, GdkEvent*, gpointer self);
    static void OnAdd(GtkContainer*, GtkWidget* child, gpointer self);
    static gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer self);
    GtkWidget* Widget() const { return GTK_WIDGET(window_.window()); }

    GtkHostWindow& window_;
    GtkKeyboardGrab keyboard_;
    PanelEventHandlers h_;
    std::unique_ptr<KeyCaptureHook> keys_;
    guint focusCheck_ = 0;
    guint grabbedFocusCheck_ = 0;
    bool filtering_ = false;
    int xiOpcode_ = -1;  ///< the XInput extension's major opcode, -1 without it
    gulong leave_ = 0, focusOut_ = 0, configure_ = 0, add_ = 0, hide_ = 0;
};

}  // namespace tovo::platform::linux_os
