#pragma once
// Helpers for the Linux launch and system-command tests: real child processes, a private D-Bus
// daemon with fake desktop services (logind, screen saver, file manager), a private X server, and
// re-running one test in a fresh process with its own environment. Header-only, for the adapter
// tests (it needs GLib and X11, which the core tests do not link).
#include <fcntl.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"

extern char** environ;

namespace tovo::test {

/// Polls `done` until it holds or `timeoutMs` pass. Returns whether it held.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

/// Writes an executable file.
inline bool WriteScript(const std::string& path, const std::string& text) {
    return sys::WriteFileAtomic(path, text) && ::chmod(path.c_str(), 0755) == 0;
}

/// A child process ended (SIGTERM, then waited for) when the object goes away.
class ChildProcess {
public:
    /// Starts argv[0] (found on PATH) with extra environment entries; stdout goes to `stdoutFd`
    /// when it is not -1.
    ChildProcess(const std::vector<std::string>& argv,
                 const std::vector<std::string>& extraEnv = {}, int stdoutFd = -1,
                 bool quiet = false, int fd3 = -1) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // The extra entries replace inherited ones of the same name.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry(*e);
            std::string name = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const auto& extra : extraEnv) replaced = replaced || extra.rfind(name, 0) == 0;
            if (!replaced) env.push_back(entry);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp;
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdoutFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        } else if (quiet) {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        }
        if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    /// Waits for the end; returns the exit status, or -1 on a signal or failure.
    int Wait() {
        if (pid_ <= 0 || exited_) return -1;
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) return -1;
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = 0;
    bool exited_ = false;
};

/// A D-Bus daemon of its own ("session" configuration), stopped at the end.
class PrivateBus {
public:
    PrivateBus() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        daemon_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                     "--print-address=1"},
            std::vector<std::string>{}, fds[1], true);
        ::close(fds[1]);
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
        ::close(fds[0]);
    }
    const std::string& address() const { return address_; }

private:
    std::unique_ptr<ChildProcess> daemon_;
    std::string address_;
};

/// Fake desktop services on a bus: org.freedesktop.login1 (manager and the "auto" session),
/// org.freedesktop.ScreenSaver, org.freedesktop.FileManager1 and, when asked for, the session
/// managers of GNOME, KDE and Xfce (kRefusing: GNOME's answers every call with an error, as one
/// does when a program inhibits the log-out). Every call is recorded as "Method(arguments)".
class FakeDesktopServices {
public:
    enum : unsigned {
        kLogind = 1,
        kScreenSaver = 2,
        kFileManager = 4,
        kAll = 7,
        kGnomeSession = 8,
        kKdeSession = 16,
        kXfceSession = 32,
        kRefusing = 64,
    };

    FakeDesktopServices(const std::string& address, unsigned services = kAll)
        : services_(services) {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        std::mutex readyLock;
        std::unique_lock lock(readyLock);
        bool ready = false;
        std::condition_variable readyCv;
        thread_ = std::thread([&, address] {
            g_main_context_push_thread_default(context_);
            Setup(address);
            {
                std::lock_guard g(readyLock);
                ready = true;
            }
            readyCv.notify_all();
            g_main_loop_run(loop_);
            if (connection_) {
                g_dbus_connection_close_sync(connection_, nullptr, nullptr);
                g_object_unref(connection_);
            }
            g_main_context_pop_thread_default(context_);
        });
        readyCv.wait(lock, [&] { return ready; });
    }
    ~FakeDesktopServices() {
        g_main_context_invoke(
            context_,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    FakeDesktopServices(const FakeDesktopServices&) = delete;
    FakeDesktopServices& operator=(const FakeDesktopServices&) = delete;

    bool ok() const { return ok_; }
    std::vector<std::string> Calls() const {
        std::lock_guard g(lock_);
        return calls_;
    }
    int ActiveInhibitions() const {
        std::lock_guard g(lock_);
        return active_;
    }

private:
    static constexpr const char* kXml =
        "<node>"
        "<interface name='org.freedesktop.login1.Manager'>"
        "<method name='PowerOff'><arg type='b' direction='in'/></method>"
        "<method name='Reboot'><arg type='b' direction='in'/></method>"
        "<method name='Hibernate'><arg type='b' direction='in'/></method>"
        "<method name='Suspend'><arg type='b' direction='in'/></method>"
        "</interface>"
        "<interface name='org.freedesktop.login1.Session'>"
        "<method name='Lock'/><method name='Terminate'/>"
        "</interface>"
        "<interface name='org.freedesktop.ScreenSaver'>"
        "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='u' direction='out'/></method>"
        "<method name='UnInhibit'><arg type='u' direction='in'/></method>"
        "</interface>"
        "<interface name='org.gnome.SessionManager'>"
        "<method name='Logout'><arg type='u' direction='in'/></method>"
        "</interface>"
        "<interface name='org.kde.KSMServerInterface'>"
        "<method name='logout'><arg type='i' direction='in'/><arg type='i' direction='in'/>"
        "<arg type='i' direction='in'/></method>"
        "</interface>"
        "<interface name='org.xfce.Session.Manager'>"
        "<method name='Logout'><arg type='b' direction='in'/><arg type='b' direction='in'/>"
        "</method>"
        "</interface>"
        "<interface name='org.freedesktop.FileManager1'>"
        "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' "
        "direction='in'/></method>"
        "</interface>"
        "</node>";

    static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                       gpointer self) {
        auto* me = static_cast<FakeDesktopServices*>(self);
        gchar* printed = g_variant_print(params, FALSE);
        std::string call = std::string(method) + printed;
        g_free(printed);
        std::lock_guard g(me->lock_);
        me->calls_.push_back(call);
        if (std::string(method) == "Inhibit") {
            ++me->active_;
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 4711u));
            return;
        }
        if (std::string(method) == "UnInhibit") --me->active_;
        if (std::string(method) == "Logout" && (me->services_ & kRefusing)) {
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.gnome.SessionManager.NotInInitialization", "refused");
            return;
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    void Register(GDBusNodeInfo* node, const char* path, const char* interface) {
        static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
        GDBusInterfaceInfo* info = g_dbus_node_info_lookup_interface(node, interface);
        g_dbus_connection_register_object(connection_, path, info, &vtable, this, nullptr, nullptr);
    }

    bool Own(const char* name) {
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", name, 4u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (!reply) return false;
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
        return result == 1;
    }

    void Setup(const std::string& address) {
        connection_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (!connection_) return;
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
        bool owned = true;
        if (services_ & kLogind) {
            Register(node, "/org/freedesktop/login1", "org.freedesktop.login1.Manager");
            Register(node, "/org/freedesktop/login1/session/auto",
                     "org.freedesktop.login1.Session");
            owned = owned && Own("org.freedesktop.login1");
        }
        if (services_ & kScreenSaver) {
            Register(node, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver");
            owned = owned && Own("org.freedesktop.ScreenSaver");
        }
        const struct {
            unsigned flag;
            const char* name;
            const char* path;
            const char* interface;
        } managers[] = {
            {kGnomeSession, "org.gnome.SessionManager", "/org/gnome/SessionManager",
             "org.gnome.SessionManager"},
            {kKdeSession, "org.kde.ksmserver", "/KSMServer", "org.kde.KSMServerInterface"},
            {kXfceSession, "org.xfce.SessionManager", "/org/xfce/SessionManager",
             "org.xfce.Session.Manager"},
        };
        for (const auto& m : managers) {
            if (!(services_ & m.flag)) continue;
            Register(node, m.path, m.interface);
            owned = owned && Own(m.name);
        }
        if (services_ & kFileManager) {
            Register(node, "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1");
            owned = owned && Own("org.freedesktop.FileManager1");
        }
        g_dbus_node_info_unref(node);
        ok_ = owned;
    }

    unsigned services_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    std::thread thread_;
    bool ok_ = false;
    mutable std::mutex lock_;
    std::vector<std::string> calls_;
    int active_ = 0;
};

/// An X server of its own (Xvfb); the server picks a free display number itself.
class XvfbServer {
public:
    XvfbServer() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        // The write end goes to the server as descriptor 3 (dup2 clears close-on-exec).
        std::vector<std::string> argv{"Xvfb", "-displayfd", "3",         "-screen",
                                      "0",    "640x480x24", "-nolisten", "tcp"};
        server_ =
            std::make_unique<ChildProcess>(argv, std::vector<std::string>{}, -1, true, fds[1]);
        ::close(fds[1]);
        std::string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) {
            server_.reset();
            return;
        }
        name_ = ":" + number;
    }
    /// The display name (":41"), empty when no server could be started.
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::unique_ptr<ChildProcess> server_;
};

/// Opens GTK's default display on a private X server unless one is open already. GTK keeps that
/// display for the life of the process, so the server lives as long (it is stopped when the
/// process ends) and every test of the binary shares it. False when no display could be opened.
inline bool GtkOnTestDisplay() {
    if (gdk_display_get_default()) return true;
    static XvfbServer server;
    if (server.name().empty()) return false;
    ::setenv("DISPLAY", server.name().c_str(), 1);
    return gtk_init_check(nullptr, nullptr);
}

/// True inside a process started by RunIsolated.
inline bool InIsolatedChild() {
    return std::getenv("TOVO_ISOLATED_CHILD") != nullptr;
}

/// Runs the tests matching `filter` of this binary again in a new process with `env` added, so
/// GLib reads its XDG folders and buses afresh. Returns the child's exit status (0 = passed).
inline int RunIsolated(const std::string& filter, std::vector<std::string> env) {
    env.push_back("TOVO_ISOLATED_CHILD=1");
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    ChildProcess child({"/proc/self/exe", "--gtest_filter=" + filter}, env);
    return child.Wait();
}

}  // namespace tovo::test
