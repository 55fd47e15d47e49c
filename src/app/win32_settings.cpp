#include "app/win32_settings.h"

#include <memory>
#include <string>

#include "desktop/hotkeys.h"
#include "platform/win32/hotkeys_win32.h"
#include "platform/win32/shell_win32.h"
#include "platform/win32/ui_thread_win32.h"
#include "platform/win32/window_win32.h"
#include "shell/app_state.h"
#include "webhost/settings_themes.h"

namespace tovo::app {

namespace win32 = platform::win32;

namespace {

// Key capture of the settings page's hotkey field: while it has the focus a low-level keyboard
// hook takes every key, so combinations other programs registered reach the field too.
void ConnectKeyCapture(webhost::SettingsWindow& settings) {
    struct Capture {
        std::unique_ptr<win32::Win32KeyboardGrab> keyboard;
        std::unique_ptr<desktop::KeyCapture> capture;
    };
    auto state = std::make_shared<Capture>();
    settings.SetKeyCaptureHandler([&settings, state](bool on) {
        state->capture.reset();
        state->keyboard.reset();
        if (!on) return;
        std::weak_ptr<Capture> weak = state;
        // Each key is handled after the hook has returned, and only while this capture lasts.
        state->keyboard =
            std::make_unique<win32::Win32KeyboardGrab>([weak](unsigned key, unsigned mods) {
                win32::PostToUiThread([weak, key, mods] {
                    if (auto held = weak.lock(); held && held->capture)
                        held->capture->OnKeyDown(key, mods);
                });
            });
        state->capture = desktop::StartSettingsKeyCapture(settings, state->keyboard.get());
    });
}

}  // namespace

Win32Settings::Win32Settings(Win32SettingsParts parts)
    : p_(std::move(parts)), reload_(p_.timers, p_.app, p_.config) {
    webhost::PrepareSkinFolder(p_.app.dataDir + "skin");

    webhost::SettingsWindowParts w(p_.app, p_.config, p_.language, p_.engine);
    const std::string name = p_.app.productName + "Setting";
    w.makeWindow = [name]() -> std::unique_ptr<platform::HostWindow> {
        return win32::Win32HostWindow::Create(name, name, webhost::kSettingsWidth,
                                              webhost::kSettingsHeight);
    };
    // Posted tasks run at the UI thread's next message, after the current one is handled.
    w.post = [](std::function<void()> task) { win32::PostToUiThread(std::move(task)); };
    w.menus = p_.menus;
    w.resources = p_.resources;
    w.launch = p_.launcher;
    w.scheduleReload = [this] { reload_.Schedule(); };
    window_ = std::make_unique<webhost::SettingsWindow>(std::move(w));
    ConnectKeyCapture(*window_);

    webhost::SettingsWindow* settings = window_.get();
    p_.panel.SetSettingsOpener([settings] {
        if (!settings->Open()) return;
        if (auto* window = dynamic_cast<win32::Win32HostWindow*>(settings->window())) {
            // Alt+F4 closes it like the page's close button.
            window->SetCloseHandler([settings] { settings->Close(); });
        }
    });
    if (p_.menus) p_.panel.SetMenus(p_.menus);
    p_.settingsPort.SetSettingsRaiser([settings] { settings->Raise(); });
}

Win32Settings::~Win32Settings() {
    p_.settingsPort.SetSettingsRaiser(nullptr);
    p_.panel.SetSettingsOpener(nullptr);
}

}  // namespace tovo::app
