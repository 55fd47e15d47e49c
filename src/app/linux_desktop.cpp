#include "app/linux_desktop.h"

#include <gtk/gtk.h>

#include "desktop/hotkeys.h"
#include "desktop/panel_requests.h"
#include "platform/linux/launch_threads.h"
#include "platform/linux/window_gtk.h"
#include "platform/linux/x11_hotkeys.h"
#include "shell/app_state.h"
#include "shell/config.h"
#include "shell/language.h"
#include "store/jdb_store.h"
#include "webhost/main_bridge.h"
#include "webhost/panel_window.h"

namespace tovo::app {

namespace gtk = platform::gtk;

struct LinuxDesktop::State {
    explicit State(LinuxDesktopParts p) : parts(p) {}
    LinuxDesktopParts parts;
    std::unique_ptr<gtk::X11Hotkeys> x11;
    std::unique_ptr<gtk::GtkKeyboardGrab> keyboard;
    gtk::DbusNotifier notifier;
    std::unique_ptr<desktop::Hotkeys> hotkeys;
    desktop::PanelRequestHandlers requests;
    gulong keyPress = 0, keyRelease = 0;

    void RunPageScript(const std::string& script) {
        if (platform::WebView* view = parts.panel.view()) view->RunScript(script);
    }

    static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
        auto* self = static_cast<State*>(data);
        if (!self->hotkeys || !self->hotkeys->capturing()) return FALSE;
        if (event->type == GDK_KEY_PRESS) {
            auto [keyCode, modifiers] = gtk::VirtualKeyOfEvent(event);
            self->hotkeys->OnKeyDown(keyCode, modifiers);
        }
        return TRUE;  // the page never sees a key while its hotkey field captures
    }
};

LinuxDesktop::LinuxDesktop(LinuxDesktopParts parts) : s_(std::make_unique<State>(parts)) {
    State& s = *s_;
    s.x11 = gtk::X11Hotkeys::Create();
    GtkWidget* window = GTK_WIDGET(parts.window.window());
    s.keyboard = std::make_unique<gtk::GtkKeyboardGrab>(window);

    desktop::HotkeyActions actions;
    actions.togglePanel = [&panel = parts.panel] { panel.TogglePanel(false); };
    actions.runPageScript = [&s](const std::string& script) { s.RunPageScript(script); };
    actions.quiet = [&s] {
        const shell::Config& cfg = s.parts.config.config();
        return cfg.fullScreenMode == 1 && gtk::ActiveWindowIsFullScreen(s.parts.window.NativeId());
    };
    actions.reportTaken = [&s](const std::string& combination) {
        std::string text = s.parts.language.Caption("tips.hotkeyTaken", {{"key", combination}});
        if (text.empty())
            text = "The hotkey " + combination + " cannot be used: another program holds it.";
        s.notifier.Notify(s.parts.app.productName, text);
    };
    if (s.x11) {
        s.hotkeys = std::make_unique<desktop::Hotkeys>(*s.x11, s.keyboard.get(), actions);
        parts.settings.onHotKey = [&s](bool enabled, const std::string& text) {
            s.hotkeys->RegisterPanelHotKey(enabled, text);
        };
        parts.bridge.services().hotkeys = s.hotkeys.get();
    }

    s.keyPress = g_signal_connect(window, "key-press-event", G_CALLBACK(State::OnKey), &s);
    s.keyRelease = g_signal_connect(window, "key-release-event", G_CALLBACK(State::OnKey), &s);
    // Never leave the keyboard held: capture ends when the panel hides.
    parts.panel.SetVisibilityListener([&s](bool visible) {
        if (!visible && s.hotkeys) s.hotkeys->EndCapture();
    });

    s.requests.toggle = [&panel = parts.panel](bool showOnly) { panel.TogglePanel(showOnly); };
    s.requests.hide = [&panel = parts.panel] { panel.Hide(); };
    // Opening a window or quitting happens after the requester has its answer.
    s.requests.openSettings = [&panel = parts.panel] {
        linux_adapter::PostToUiThread([&panel] { panel.OpenSettings(); });
    };
    s.requests.quit = [&panel = parts.panel] {
        linux_adapter::PostToUiThread([&panel] { panel.Quit(false); });
    };
    s.requests.itemDatabase = [&jdb = parts.jdb] { return jdb.Load(); };
    s.requests.runPageScript = [&s](const std::string& script) { s.RunPageScript(script); };
    s.requests.hotkeyReport = [&s]() -> std::string {
        if (!s.hotkeys) return "error: global hotkeys need an X11 display";
        return desktop::FormatHotkeyReport(s.hotkeys->Report());
    };
}

LinuxDesktop::~LinuxDesktop() {
    State& s = *s_;
    if (s.hotkeys) s.hotkeys->EndCapture();
    GtkWidget* window = GTK_WIDGET(s.parts.window.window());
    if (s.keyPress) g_signal_handler_disconnect(window, s.keyPress);
    if (s.keyRelease) g_signal_handler_disconnect(window, s.keyRelease);
    s.parts.panel.SetVisibilityListener(nullptr);
    s.parts.bridge.services().hotkeys = nullptr;
    s.parts.settings.onHotKey = nullptr;
}

std::string LinuxDesktop::AnswerRequest(const std::string& text) {
    return desktop::AnswerPanelRequest(text, s_->requests);
}

}  // namespace tovo::app
