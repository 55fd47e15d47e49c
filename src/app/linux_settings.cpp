#include "app/linux_settings.h"

#include <glib.h>
#include <stdio.h>
#include <stdlib.h>

#include "platform/linux/window_gtk.h"
#include "shell/app_state.h"
#include "webhost/settings_themes.h"

namespace tovo::app {

namespace {

// Runs `task` from the main loop after the current event, even when called on the UI thread.
void PostLater(std::function<void()> task) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// With TOVO_TRACE: what both pages show, for the end-to-end tests.
constexpr const char* kPanelProbe =
    "JSON.stringify({main: document.getElementById('main').className, search: "
    "document.getElementById('searchInput').placeholder, title: "
    "document.getElementById('title').textContent, bar: "
    "getComputedStyle(document.getElementById('top')).backgroundColor})";
constexpr const char* kSettingsProbe =
    "JSON.stringify({title: document.getElementById('title').textContent, themes: "
    "$('select[name=theme] option').map(function () { return this.value; }).get(), theme: "
    "$('select[name=theme]').val(), layoutType: $('select[name=layoutType]').val(), "
    "language: $('select[name=language]').val(), routine: "
    "$('.list-tab-item[data-id=1002]').text()})";

void Probe(platform::WebView* view, const char* what, const char* script) {
    if (!view) return;
    std::string name = what;
    view->EvaluateToString(script, [name](std::optional<std::string> text) {
        fprintf(stderr, "tovo: probe %s %s\n", name.c_str(), text ? text->c_str() : "(none)");
    });
}

}  // namespace

LinuxSettings::LinuxSettings(LinuxSettingsParts parts)
    : p_(std::move(parts)), reload_(p_.timers, p_.app, p_.config) {
    const bool trace = getenv("TOVO_TRACE") != nullptr;
    webhost::PrepareSkinFolder(p_.app.dataDir + "skin");

    webhost::SettingsWindowParts w(p_.app, p_.config, p_.language, p_.engine);
    const std::string title = p_.app.productName + "Setting";
    w.makeWindow = [title]() -> std::unique_ptr<platform::HostWindow> {
        return platform::gtk::GtkHostWindow::Create("TovoSetting", title, webhost::kSettingsWidth,
                                                    webhost::kSettingsHeight);
    };
    w.post = PostLater;
    w.menus = &menus_;
    w.resources = p_.resources;
    w.launch = p_.launcher;
    w.scheduleReload = [this, trace] {
        reload_.Schedule();
        if (!trace) return;
        fputs("tovo: settings saved; reload scheduled\n", stderr);
        // After the reload and the settings page's own language delay; again later for a busy
        // machine.
        for (guint delay : {800u, 2500u})
            g_timeout_add(
                delay,
                [](gpointer data) -> gboolean {
                    auto* self = static_cast<LinuxSettings*>(data);
                    Probe(self->p_.panel.view(), "panel", kPanelProbe);
                    Probe(self->window_->view(), "settings", kSettingsProbe);
                    return G_SOURCE_REMOVE;
                },
                this);
    };
    window_ = std::make_unique<webhost::SettingsWindow>(std::move(w));

    webhost::SettingsWindow* settings = window_.get();
    p_.panel.SetSettingsOpener([settings, trace] {
        const bool wasOpen = settings->IsOpen();
        bool ok = settings->Open();
        if (trace && ok && !wasOpen) {
            // The page builds its controls once its scripts have run; look a little later.
            settings->view()->SetLoadFinishedHandler([settings](const std::string&) {
                g_timeout_add(
                    600,
                    [](gpointer data) -> gboolean {
                        auto* open = static_cast<webhost::SettingsWindow*>(data);
                        if (open->IsOpen()) Probe(open->view(), "settings", kSettingsProbe);
                        return G_SOURCE_REMOVE;
                    },
                    settings);
            });
        }
        if (auto* gtkWindow = dynamic_cast<platform::gtk::GtkHostWindow*>(settings->window())) {
            // The window manager's close button (when it shows one) closes it like the page's.
            gtkWindow->SetCloseHandler([settings] { settings->Close(); });
        }
        if (trace)
            fprintf(stderr, "tovo: settings window %s 0x%lx\n", ok ? "open" : "failed",
                    settings->window() ? settings->window()->NativeId() : 0ul);
    });
    p_.panel.SetMenus(&menus_);
    p_.settingsPort.SetSettingsRaiser([settings] { settings->Raise(); });
}

LinuxSettings::~LinuxSettings() {
    p_.settingsPort.SetSettingsRaiser(nullptr);
    p_.panel.SetSettingsOpener(nullptr);
    p_.panel.SetMenus(nullptr);
}

}  // namespace tovo::app
