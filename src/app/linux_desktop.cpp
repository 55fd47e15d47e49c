#include "app/linux_desktop.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "desktop/hotkeys.h"
#include "desktop/panel_commands.h"
#include "desktop/panel_requests.h"
#include "platform/linux/launch_threads.h"
#include "platform/linux/window_gtk.h"
#include "platform/linux/portal_shortcuts.h"
#include "platform/linux/popup_menu_gtk.h"
#include "platform/linux/tray_gtk.h"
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
    std::unique_ptr<gtk::PortalShortcuts> portal;
    std::unique_ptr<gtk::GtkKeyboardGrab> keyboard;
    gtk::DbusNotifier notifier;
    std::unique_ptr<desktop::Hotkeys> hotkeys;
    desktop::PanelRequestHandlers requests;
    std::unique_ptr<desktop::PanelCommands> commands;
    gtk::LinuxTray tray;
    gtk::GtkPopupMenus menus;
    guint hoverTimer = 0;
    int hoverX = 0, hoverY = 0;
    std::unique_ptr<gtk::KeyCaptureHook> keys;

    void Command(int id) {
        if (commands) commands->Run(id);
    }

    static bool Pointer(int* x, int* y) {
        GdkDisplay* display = gdk_display_get_default();
        GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (!pointer) return false;
        gdk_device_get_position(pointer, nullptr, x, y);
        return true;
    }

    // The cursor rests on the tray icon: with the option on, a hidden panel shows when the cursor
    // has not moved for the set delay.
    void OnTrayHover() {
        const shell::Config& cfg = parts.config.config();
        if (cfg.mouseNotifyIconShow != 1 || parts.panel.IsVisible() || hoverTimer) return;
        if (!Pointer(&hoverX, &hoverY)) return;
        hoverTimer = g_timeout_add(
            static_cast<guint>(std::max(cfg.mouseNotifyIconShowDelay, 0)),
            [](gpointer data) -> gboolean {
                auto* self = static_cast<State*>(data);
                self->hoverTimer = 0;
                int x = 0, y = 0;
                if (Pointer(&x, &y) && x == self->hoverX && y == self->hoverY &&
                    !self->parts.panel.IsVisible())
                    self->parts.panel.TogglePanel(true);
                return G_SOURCE_REMOVE;
            },
            this);
    }

    void RunPageScript(const std::string& script) {
        if (platform::WebView* view = parts.panel.view()) view->RunScript(script);
    }
};

LinuxDesktop::LinuxDesktop(LinuxDesktopParts parts) : s_(std::make_unique<State>(parts)) {
    State& s = *s_;
    // On a Wayland session key grabs see only the keys meant for X programs: the desktop
    // portal binds the panel hotkey there.
    const char* session = g_getenv("XDG_SESSION_TYPE");
    const bool wayland = session && g_strcmp0(session, "wayland") == 0;
    platform::HotkeyPort* hotkeyPort = nullptr;
    if (!wayland) s.x11 = gtk::X11Hotkeys::Create();
    if (s.x11) {
        hotkeyPort = s.x11.get();
    } else if ((s.portal = gtk::PortalShortcuts::Create())) {
        hotkeyPort = s.portal.get();
    }
    GtkWidget* window = GTK_WIDGET(parts.window.window());
    s.keyboard = std::make_unique<gtk::GtkKeyboardGrab>(window);

    desktop::HotkeyActions actions;
    actions.togglePanel = [&panel = parts.panel] { panel.TogglePanel(false); };
    actions.runPageScript = [&s](const std::string& script) { s.RunPageScript(script); };
    actions.quiet = [&s] {
        const shell::Config& cfg = s.parts.config.config();
        return cfg.fullScreenMode == 1 &&
               ((s.commands && s.commands->undisturbed()) ||
                gtk::ActiveWindowIsFullScreen(s.parts.window.NativeId()));
    };
    actions.reportTaken = [&s](const std::string& combination) {
        std::string text = s.parts.language.Caption("tips.hotkeyTaken", {{"key", combination}});
        if (text.empty())
            text = "The hotkey " + combination + " cannot be used: another program holds it.";
        s.notifier.Notify(s.parts.app.productName, text);
    };
    if (hotkeyPort) {
        s.hotkeys = std::make_unique<desktop::Hotkeys>(*hotkeyPort, s.keyboard.get(), actions);
        parts.settings.onHotKey = [&s](bool enabled, const std::string& text) {
            s.hotkeys->RegisterPanelHotKey(enabled, text);
        };
        parts.bridge.services().hotkeys = s.hotkeys.get();
    }

    // The page never sees a key while its hotkey field captures.
    s.keys = std::make_unique<gtk::KeyCaptureHook>(
        window, [&s] { return s.hotkeys && s.hotkeys->capturing(); },
        [&s](unsigned keyCode, unsigned modifiers) { s.hotkeys->OnKeyDown(keyCode, modifiers); });
    // Never leave the keyboard held: capture ends when the panel hides.
    parts.panel.SetVisibilityListener([&s](bool visible) {
        if (!visible && s.hotkeys) s.hotkeys->EndCapture();
    });

    // The command dispatcher behind the tray menu and the page's menu buttons.
    webhost::PanelWindow& panel = parts.panel;
    s.commands = std::make_unique<desktop::PanelCommands>(
        desktop::PanelTargets(panel, [&s](const std::string& script) { s.RunPageScript(script); }));

    s.tray.SetHandlers(platform::TrayHandlers{
        [&panel] { panel.TogglePanel(false); },
        [&s] {
            const shell::Config& cfg = s.parts.config.config();
            s.menus.Popup(
                desktop::TrayMenu(s.parts.language, cfg.debug == 1, s.commands->undisturbed()),
                [&s](int id) { s.Command(id); });
        },
        [&s] { s.OnTrayHover(); }});
    parts.settings.onTray = [&s](bool hidden, int colour) {
        if (hidden)
            s.tray.Remove();
        else
            s.tray.Show(desktop::TrayIconImage(colour), s.parts.app.productName);
    };
    panel.SetCoverTest([&s] { return gtk::WindowIsCovered(s.parts.window.NativeId()); });
    panel.SetRaiser([&s] { gtk::RaiseAndActivate(s.parts.window.NativeId()); });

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
        if (!s.hotkeys) return "error: no global hotkeys on this desktop";
        return desktop::FormatHotkeyReport(s.hotkeys->Report());
    };
}

LinuxDesktop::~LinuxDesktop() {
    State& s = *s_;
    if (s.hotkeys) s.hotkeys->EndCapture();
    s.keys.reset();
    s.parts.panel.SetVisibilityListener(nullptr);
    s.parts.bridge.services().hotkeys = nullptr;
    s.parts.settings.onHotKey = nullptr;
    s.parts.settings.onTray = nullptr;
    s.parts.panel.SetCoverTest(nullptr);
    s.parts.panel.SetRaiser(nullptr);
    if (s.hoverTimer) g_source_remove(s.hoverTimer);
}

bool LinuxDesktop::DoNotDisturb() const {
    return s_->commands && s_->commands->undisturbed();
}

std::string LinuxDesktop::AnswerRequest(const std::string& text) {
    return desktop::AnswerPanelRequest(text, s_->requests);
}

}  // namespace tovo::app
