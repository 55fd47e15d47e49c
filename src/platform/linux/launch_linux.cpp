#include "platform/linux/launch_linux.h"

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/arguments.h"
#include "platform/files.h"
#include "platform/linux/start_minimized_linux.h"

extern char** environ;

namespace tovo::platform::linux_os {
namespace {

using platform::LaunchOutcome;

bool HasNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

bool LooksLikeProgram(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char head[4] = {};
    ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    if (n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
        return true;
    return n >= 2 && head[0] == '#' && head[1] == '!';
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Frees what g_* calls hand over.
struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFreeDeleter>;

struct GErrorOwner {
    GError* error = nullptr;
    ~GErrorOwner() {
        if (error) g_error_free(error);
    }
};

int CodeForGError(const GError* error) {
    if (!error) return 31;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_NOT_FOUND: return 2;
            case G_IO_ERROR_PERMISSION_DENIED: return 5;
            default: return 31;
        }
    }
    if (error->domain == G_SPAWN_ERROR) return 27;  // the handler is registered but cannot start
    return 31;
}

std::string HomeFolder() {
    const char* home = g_get_home_dir();
    return home ? home : "/";
}

void ReapWhenDone(pid_t pid) {
    // The default main context reaps the child when it ends, so no zombie stays behind.
    g_child_watch_add_full(
        G_PRIORITY_DEFAULT, pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); },
        nullptr, nullptr);
}

}  // namespace

LinuxLauncher::LinuxLauncher(LauncherOptions options) : options_(std::move(options)) {}

int LinuxLauncher::CodeForErrno(int error) {
    switch (error) {
        case ENOENT: return 2;
        case ENOTDIR: return 3;
        case EACCES:
        case EPERM: return 5;
        case ENOMEM:
        case E2BIG: return 8;
        case ENOEXEC: return 31;
        default: return 2;
    }
}

std::string LinuxLauncher::FindOnPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || HasNul(name)) return {};
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return {};
}

platform::TargetInfo LinuxLauncher::Inspect(const std::string& target) const {
    using platform::TargetKind;
    if (target.empty() || HasNul(target)) return {};
    if (target.find('/') == std::string::npos) {
        std::string found = FindOnPath(target);
        if (!found.empty()) return {TargetKind::Executable, found};
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return {};
    if (S_ISDIR(st.st_mode)) return {TargetKind::Directory, target};
    if (S_ISREG(st.st_mode) && ::access(target.c_str(), X_OK) == 0 && LooksLikeProgram(target)) {
        return {TargetKind::Executable, target};
    }
    return {TargetKind::Document, target};
}

LaunchOutcome LinuxLauncher::Spawn(const std::string& file, const std::vector<std::string>& argv,
                                   const std::string& directory) {
    LaunchOutcome outcome;
    if (HasNul(file) || HasNul(directory)) {
        outcome.code = HasNul(file) ? 2 : 3;
        return outcome;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return {8, 0};
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return {8, 0};
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, file.c_str(), &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        outcome.code = CodeForErrno(rc);
        return outcome;
    }
    ReapWhenDone(pid);
    outcome.pid = pid;
    return outcome;
}

LaunchOutcome LinuxLauncher::StartProcess(const platform::ProcessStart& start) {
    std::vector<std::string> argv;
    std::string file = start.file;
    if (start.elevated) {
        file = FindOnPath("pkexec");
        if (file.empty()) return {5, 0};
        argv.push_back(file);
    }
    argv.push_back(start.file);
    argv.insert(argv.end(), start.arguments.begin(), start.arguments.end());
    LaunchOutcome outcome = Spawn(file, argv, start.directory);
    // With pkexec the window belongs to a grandchild of another id: it shows normally.
    if (outcome.pid > 0 && start.show == platform::ShowCommand::Minimized && !start.elevated)
        MinimizeFirstWindow(outcome.pid);
    return outcome;
}

namespace {

bool EndsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

LaunchOutcome LinuxLauncher::OpenDefault(const std::string& target, bool isAddress,
                                         platform::ShowCommand show) {
    if (HasNul(target)) return {2, 0};
    if (!isAddress && EndsWith(target, ".desktop")) {
        // A desktop entry is this desktop's shortcut: start what it points to, as a file
        // manager would, instead of opening the entry's text.
        platform::linux_os::GObjectPtr<GDesktopAppInfo> app(
            g_desktop_app_info_new_from_filename(target.c_str()));
        if (app) {
            GErrorOwner err;
            if (!g_app_info_launch(G_APP_INFO(app.get()), nullptr, nullptr, &err.error)) {
                return {CodeForGError(err.error), 0};
            }
            return {};
        }
        GKeyFile* entry = g_key_file_new();
        gchar* url = nullptr;
        if (g_key_file_load_from_file(entry, target.c_str(), G_KEY_FILE_NONE, nullptr)) {
            gchar* type = g_key_file_get_string(entry, G_KEY_FILE_DESKTOP_GROUP,
                                                G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr);
            if (type && std::string_view(type) == G_KEY_FILE_DESKTOP_TYPE_LINK) {
                url = g_key_file_get_string(entry, G_KEY_FILE_DESKTOP_GROUP,
                                            G_KEY_FILE_DESKTOP_KEY_URL, nullptr);
            }
            g_free(type);
        }
        g_key_file_free(entry);
        if (url) {
            std::string address = url;
            g_free(url);
            return OpenDefault(address, true, show);
        }
    }
    std::string uri;
    if (isAddress) {
        uri = target;
    } else {
        GString_ absolute(g_canonicalize_filename(target.c_str(), nullptr));
        GString_ fileUri(g_filename_to_uri(absolute.get(), nullptr, nullptr));
        if (!fileUri) return {2, 0};
        uri = fileUri.get();
    }
    GErrorOwner err;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &err.error)) {
        return {CodeForGError(err.error), 0};
    }
    return {};
}

LaunchOutcome LinuxLauncher::OpenShellFolder(platform::ShellFolder folder,
                                             platform::ShowCommand show) {
    using platform::ShellFolder;
    auto openPath = [&](const std::string& path) { return OpenDefault(path, false, show); };
    auto openUriOr = [&](const char* uri, const std::string& fallback) {
        LaunchOutcome o = OpenDefault(uri, true, show);
        if (o.code != 0 && !fallback.empty()) o = openPath(fallback);
        return o;
    };
    auto firstProgram =
        [&](std::initializer_list<std::vector<std::string>> choices) -> LaunchOutcome {
        for (const auto& argv : choices) {
            std::string program = FindOnPath(argv[0]);
            if (program.empty()) continue;
            std::vector<std::string> args = argv;
            args[0] = program;
            return Spawn(program, args, HomeFolder());
        }
        return {31, 0};
    };
    switch (folder) {
        case ShellFolder::Desktop: {
            const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
            std::string path = desktop ? desktop : HomeFolder();
            if (!sys::DirectoryExists(path)) path = HomeFolder();
            return openPath(path);
        }
        case ShellFolder::Computer: return openUriOr("computer:///", "/");
        case ShellFolder::RecycleBin:
            return openUriOr("trash:///", std::string(g_get_user_data_dir()) + "/Trash/files");
        case ShellFolder::Network: return OpenDefault("network:///", true, show);
        case ShellFolder::ControlPanel:
            return firstProgram({{"gnome-control-center"},
                                 {"systemsettings"},
                                 {"xfce4-settings-manager"},
                                 {"mate-control-center"},
                                 {"cinnamon-settings"},
                                 {"lxqt-config"}});
        case ShellFolder::NetworkConnections:
            return firstProgram({{"nm-connection-editor"},
                                 {"gnome-control-center", "network"},
                                 {"systemsettings", "kcm_networkmanagement"}});
        case ShellFolder::Printers:
            return firstProgram({{"system-config-printer"},
                                 {"gnome-control-center", "printers"},
                                 {"systemsettings", "kcm_printer_manager"}});
        case ShellFolder::Startup: {
            std::string path = std::string(g_get_user_config_dir()) + "/autostart";
            sys::MakeDirectories(path);
            return openPath(path);
        }
        case ShellFolder::CommonStartup: return openPath("/etc/xdg/autostart");
    }
    return {31, 0};
}

namespace {

struct ChooserRequest {
    std::string uri;
    std::string contentType;
};

void ShowChooser(ChooserRequest* request) {
    GtkWidget* dialog = gtk_app_chooser_dialog_new_for_content_type(nullptr, GtkDialogFlags(0),
                                                                    request->contentType.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
            auto* req = static_cast<ChooserRequest*>(data);
            if (response == GTK_RESPONSE_OK) {
                GAppInfo* app = gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(d));
                if (app) {
                    GList uris{};
                    uris.data = const_cast<char*>(req->uri.c_str());
                    g_app_info_launch_uris(app, &uris, nullptr, nullptr);
                    g_object_unref(app);
                }
            }
            gtk_widget_destroy(GTK_WIDGET(d));
        }),
        request, [](gpointer data, GClosure*) { delete static_cast<ChooserRequest*>(data); },
        GConnectFlags(0));
    gtk_widget_show(dialog);
}

}  // namespace

LaunchOutcome LinuxLauncher::ChooseApplication(const std::string& target, bool isAddress) {
    if (HasNul(target)) return {2, 0};
    auto request = std::make_unique<ChooserRequest>();
    if (isAddress) {
        request->uri = target;
        request->contentType = "x-scheme-handler/" + target.substr(0, target.find(':'));
    } else {
        GString_ absolute(g_canonicalize_filename(target.c_str(), nullptr));
        GString_ uri(g_filename_to_uri(absolute.get(), nullptr, nullptr));
        if (!uri) return {2, 0};
        request->uri = uri.get();
        platform::linux_os::GObjectPtr<GFile> file(g_file_new_for_path(absolute.get()));
        platform::linux_os::GObjectPtr<GFileInfo> info(
            g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                              G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
        const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
        if (!type) return {2, 0};
        request->contentType = type;
    }
    ChooserRequest* raw = request.release();
    if (options_.postToUiThread) {
        options_.postToUiThread([raw] { ShowChooser(raw); });
    } else {
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                ShowChooser(static_cast<ChooserRequest*>(data));
                return G_SOURCE_REMOVE;
            },
            raw, nullptr);
    }
    return {};
}

bool LinuxLauncher::OpenTerminal(const std::string& commandLine) {
    if (HasNul(commandLine)) return false;
    std::string shell;
    if (const char* s = std::getenv("SHELL"); s && s[0] == '/' && IsExecutableFile(s)) shell = s;
    if (shell.empty()) shell = "/bin/sh";
    std::vector<std::string> command{shell};
    if (!commandLine.empty()) {
        // The user typed a command line to run: this is the one place where text goes to a shell,
        // inside the terminal the user sees. The shell stays open afterwards.
        command = {shell, "-c", commandLine + "\nexec " + QuoteArgument(shell)};
    }

    struct Terminal {
        std::vector<std::string> program;  // program and its own options
        const char* executeOption;         // option before the command, or "" for none
    };
    std::vector<Terminal> terminals;
    if (const char* t = std::getenv("TERMINAL"); t && *t) {
        terminals.push_back({SplitArguments(t), "-e"});
    }
    for (const Terminal& t : std::initializer_list<Terminal>{{{"x-terminal-emulator"}, "-e"},
                                                             {{"gnome-terminal"}, "--"},
                                                             {{"konsole"}, "-e"},
                                                             {{"xfce4-terminal"}, "-x"},
                                                             {{"mate-terminal"}, "-x"},
                                                             {{"alacritty"}, "-e"},
                                                             {{"kitty"}, ""},
                                                             {{"foot"}, ""},
                                                             {{"urxvt"}, "-e"},
                                                             {{"xterm"}, "-e"}}) {
        terminals.push_back(t);
    }
    for (const auto& terminal : terminals) {
        if (terminal.program.empty()) continue;
        std::string program =
            terminal.program[0].find('/') == std::string::npos
                ? FindOnPath(terminal.program[0])
                : (IsExecutableFile(terminal.program[0]) ? terminal.program[0] : "");
        if (program.empty()) continue;
        std::vector<std::string> argv = terminal.program;
        argv[0] = program;
        if (*terminal.executeOption) argv.push_back(terminal.executeOption);
        argv.insert(argv.end(), command.begin(), command.end());
        return Spawn(program, argv, HomeFolder()).code == 0;
    }
    return false;
}

int NiceValue(platform::PriorityLevel level) {
    switch (level) {
        case platform::PriorityLevel::AboveNormal: return -5;
        case platform::PriorityLevel::High: return -10;
        case platform::PriorityLevel::RealTime: return -20;
        case platform::PriorityLevel::BelowNormal: return 5;
        case platform::PriorityLevel::Idle: return 19;
    }
    return 0;
}

bool LinuxLauncher::SetPriority(long pid, platform::PriorityLevel level) {
    if (pid <= 0) return false;
    const int nice = NiceValue(level);
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), nice) == 0) return true;
    if (level != platform::PriorityLevel::RealTime || (errno != EACCES && errno != EPERM))
        return false;
    // Real-time: the lowest nice value this user may set (RLIMIT_NICE), when that is any gain.
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NICE, &limit) != 0 || limit.rlim_cur == 0) return false;
    const long floor = 20 - static_cast<long>(limit.rlim_cur > 40 ? 40 : limit.rlim_cur);
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
    if (errno != 0 || floor >= current) return false;
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), static_cast<int>(floor)) == 0;
}

GDBusConnection* LinuxLauncher::SessionBus() {
    std::lock_guard lock(busLock_);
    if (bus_ && !g_dbus_connection_is_closed(bus_.get())) return bus_.get();
    bus_.reset();
    GErrorOwner err;
    if (options_.sessionBusAddress.empty()) {
        bus_ = platform::linux_os::GObjectPtr<GDBusConnection>(
            g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err.error));
    } else {
        bus_ =
            platform::linux_os::GObjectPtr<GDBusConnection>(g_dbus_connection_new_for_address_sync(
                options_.sessionBusAddress.c_str(),
                GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &err.error));
    }
    return bus_.get();
}

bool LinuxLauncher::ShowInFolder(const std::string& path) {
    if (path.empty() || HasNul(path)) return false;
    GString_ absolute(g_canonicalize_filename(path.c_str(), nullptr));
    GString_ uri(g_filename_to_uri(absolute.get(), nullptr, nullptr));
    if (!uri) return false;
    if (GDBusConnection* bus = SessionBus()) {
        const char* uris[] = {uri.get(), nullptr};
        GErrorOwner err;
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &err.error);
        if (reply) {
            g_variant_unref(reply);
            return true;
        }
    }
    // No file manager service: open the folder that holds the item.
    std::string parent = absolute.get();
    auto slash = parent.find_last_of('/');
    parent = slash == 0 ? "/" : parent.substr(0, slash);
    return OpenDefault(parent, false, platform::ShowCommand::Normal).code == 0;
}

}  // namespace tovo::platform::linux_os
