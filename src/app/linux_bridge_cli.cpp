#include "app/linux_bridge_cli.h"

#include <gtk/gtk.h>
#include <stdio.h>

#include <atomic>
#include <string_view>

#include "launch/launch_engine.h"
#include "launch/launch_rules.h"
#include "launch/path_vars.h"
#include "platform/linux/clipboard_linux.h"
#include "platform/linux/shortcuts_linux.h"
#include "platform/linux/launch_linux.h"
#include "platform/linux/worker_threads_linux.h"
#include "platform/linux/system_linux.h"
#include "shell/app_state.h"
#include "shell/config.h"
#include "shell/language.h"
#include "webhost/bridge_command.h"

namespace tovo::app {
namespace {

// A process that ends right after copying owns the clipboard only until it ends: the text is
// handed to the desktop's clipboard manager, and without one the copy counts as failed.
class LastingClipboard final : public platform::Clipboard {
public:
    bool SetText(std::string_view text) override {
        // The toolkit is started only for a copy, so other requests work without a display.
        if (!gtk_init_check(nullptr, nullptr)) return false;
        GdkDisplay* display = gdk_display_get_default();
        if (!display || !gdk_display_supports_clipboard_persistence(display)) return false;
        if (!gtk_.SetText(text)) return false;
        gtk_clipboard_store(gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD));
        return true;
    }

private:
    platform::linux_os::GtkClipboardPort gtk_;
};

}  // namespace

int RunBridgeCommandLine(const std::vector<std::string>& args, const shell::AppState& app,
                         const launch::PathVariables& paths) {
    // The application chooser is a window of the running panel; without one there is nothing to
    // answer it with.
    if (args.size() >= 3 && args[0] == "listIcon" && args[1] == "RUN" &&
        launch::VerbOfMode(args[2]) == launch::RunVerb::ChooseApplication) {
        puts("null");
        return 0;
    }

    shell::LanguageStore language;
    const shell::ConfigFile file(app.cfgPath);
    language.Select(shell::ConfigInt(file.Snapshot().Read("language", "0")), app.languageCode);

    platform::linux_os::LinuxLauncher launcher;
    platform::linux_os::LinuxSystemControl systemControl;
    LastingClipboard clipboard;
    platform::linux_os::LinuxShortcutWriter shortcuts;
    platform::linux_os::PosixWorkerThreads workers;
    std::atomic<bool> noticeShown{false};
    std::string out;
    int code;
    {
        launch::LaunchDeps deps(launcher, systemControl, clipboard, shortcuts, workers, paths);
        // Runs finish before the reply, so a script learns how they went.
        deps.threadRun = [] { return false; };
        deps.caption = [&language, &app](std::string_view key) {
            return language.Caption(key, {{"name", app.productName}});
        };
        deps.notice = [&noticeShown](const std::string& text, platform::NoticeIcon) {
            fprintf(stderr, "tovo: %s\n", text.c_str());
            noticeShown = true;
        };
        launch::LaunchEngine engine(std::move(deps));
        code = webhost::RunBridgeCommand(args, app, {&paths, &engine}, out);
    }  // the engine waits here for its workers (file locations are shown on one)
    fputs(out.c_str(), code == 0 ? stdout : stderr);
    if (code == 0 && noticeShown) return 1;
    return code;
}

}  // namespace tovo::app
