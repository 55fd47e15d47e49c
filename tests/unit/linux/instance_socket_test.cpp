#include "platform/linux/instance_channel_linux.h"

#include <gtest/gtest.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace tovo::platform::linux_os {
namespace {

// A key no other test or running program uses.
std::string UniqueKey(const char* tag) {
    return std::string("T") + tag + std::to_string(getpid());
}

// A folder of its own for each test's socket files.
class SocketFolder {
public:
    SocketFolder() : path_(dir_.path() + "run") {}
    const std::string& path() const { return path_; }
    const std::string& parent() const { return dir_.path(); }

private:
    test::TempDir dir_;
    std::string path_;
};

// Connects to a socket file without the channel's checks; -1 on failure.
int ConnectRaw(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, path.data(), std::min(path.size(), sizeof addr.sun_path - 1));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 07777;
}

// Runs the default main context until `done` or `limit` has passed.
template <typename Pred>
bool PumpUntil(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(InstanceSocket, FirstOwnsSecondDeliversAndAnotherKeyIsIndependent) {
    SocketFolder folder;
    std::string key = UniqueKey("a");
    UnixInstanceChannel first(folder.path());
    ASSERT_EQ(first.Claim(key), InstanceRole::First);
    std::vector<std::string> got;
    first.SetReceiver([&](const std::string& text) { got.push_back(text); });

    UnixInstanceChannel second(folder.path());
    EXPECT_EQ(second.Claim(key), InstanceRole::Second);
    // The sender waits until the owner has read, so it runs beside the owner's loop.
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        EXPECT_TRUE(second.Send(key, "@Tova-IPC:WinShow"));
        sent = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return got.size() == 1 && sent; }));
    sender.join();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "@Tova-IPC:WinShow");

    UnixInstanceChannel other(folder.path());
    EXPECT_EQ(other.Claim(UniqueKey("b")), InstanceRole::First);
}

TEST(InstanceSocket, NameIsFreedWhenTheOwnerEnds) {
    SocketFolder folder;
    std::string key = UniqueKey("c");
    {
        UnixInstanceChannel first(folder.path());
        ASSERT_EQ(first.Claim(key), InstanceRole::First);
    }
    UnixInstanceChannel again(folder.path());
    EXPECT_EQ(again.Claim(key), InstanceRole::First);
    UnixInstanceChannel nobody(folder.path());
    EXPECT_FALSE(nobody.Send(UniqueKey("never-claimed"), "@Tova-IPC:WinShow"));
}

TEST(InstanceSocket, OversizedRequestsAreRefusedAndUnterminatedOnesTaken) {
    SocketFolder folder;
    std::string key = UniqueKey("d");
    UnixInstanceChannel first(folder.path());
    ASSERT_EQ(first.Claim(key), InstanceRole::First);
    std::vector<std::string> got;
    first.SetReceiver([&](const std::string& text) { got.push_back(text); });
    std::atomic<int> done{0};
    std::thread sender([&] {
        UnixInstanceChannel s(folder.path());
        s.Send(key,
               "@Tova-IPC:Hide" + std::string(UnixInstanceChannel::kMaxRequestBytes + 1000, 'x'));
        ++done;
        // Without its zero byte: the end of the stream ends the text.
        int fd = ConnectRaw(first.SocketPath(key));
        if (fd >= 0) {
            const char text[] = "@Tova-IPC:WinShow";
            if (write(fd, text, sizeof text - 1) > 0) shutdown(fd, SHUT_WR);
            char c;
            if (read(fd, &c, 1) < 0) c = 0;
        }
        close(fd);
        ++done;
    });
    EXPECT_TRUE(PumpUntil([&] { return done == 2 && !got.empty(); }));
    sender.join();
    EXPECT_EQ(got, std::vector<std::string>{"@Tova-IPC:WinShow"});
}

TEST(InstanceSocket, ASilentPeerHoldsUpNobody) {
    SocketFolder folder;
    std::string key = UniqueKey("g");
    UnixInstanceChannel first(folder.path());
    ASSERT_EQ(first.Claim(key), InstanceRole::First);
    std::vector<std::string> events;
    std::mutex lock;
    auto note = [&](std::string e) {
        std::lock_guard<std::mutex> hold(lock);
        events.push_back(std::move(e));
    };
    first.SetReceiver([&](const std::string& text) { note(text); });
    std::atomic<int> done{0};
    std::thread silent([&] {
        // Connects and says nothing until the owner gives up on it.
        int fd = ConnectRaw(first.SocketPath(key));
        if (fd >= 0) {
            ++done;
            char c;
            if (read(fd, &c, 1) <= 0) note("silent peer dropped");
        }
        close(fd);
        ++done;
    });
    std::thread talker([&] {
        while (done.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        UnixInstanceChannel s(folder.path());
        if (s.Send(key, "@Tova-IPC:WinShow")) ++done;
    });
    EXPECT_TRUE(PumpUntil([&] { return done == 3; }));
    silent.join();
    talker.join();
    // The request behind the silent peer was carried out before the silent peer's time ran out.
    EXPECT_EQ(events, (std::vector<std::string>{"@Tova-IPC:WinShow", "silent peer dropped"}));
}

TEST(InstanceSocket, RequestsGetTheOwnersAnswer) {
    SocketFolder folder;
    std::string key = UniqueKey("f");
    UnixInstanceChannel first(folder.path());
    ASSERT_EQ(first.Claim(key), InstanceRole::First);
    first.SetResponder([](const std::string& text) { return "answer to " + text; });
    std::optional<std::string> plain, oversized, nobody;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        UnixInstanceChannel s(folder.path());
        plain = s.Request(key, "@Tova-IPC:HotKeys");
        oversized = s.Request(key, std::string(UnixInstanceChannel::kMaxRequestBytes + 1, 'x'));
        nobody = s.Request(UniqueKey("never-claimed"), "@Tova-IPC:HotKeys");
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    sender.join();
    EXPECT_EQ(plain, "answer to @Tova-IPC:HotKeys");
    EXPECT_EQ(oversized, "error: the request is too long");
    EXPECT_EQ(nobody, std::nullopt);
}

TEST(InstanceSocket, AnAnswerGivenLaterReachesItsOwnRequester) {
    SocketFolder folder;
    std::string key = UniqueKey("d");
    UnixInstanceChannel first(folder.path());
    ASSERT_EQ(first.Claim(key), InstanceRole::First);
    // Answers arrive in the opposite order of the requests, after the loop has turned; a request
    // never answered is dropped when its time is up, and the answer given after that goes nowhere.
    std::vector<std::pair<std::string, InstanceChannel::Reply>> held;
    first.SetDeferredResponder([&](const std::string& text, InstanceChannel::Reply reply) {
        if (text.ends_with("now")) return reply("at once");
        held.emplace_back(text, std::move(reply));
    });
    std::optional<std::string> a, b, now;
    std::atomic<int> done{0};
    std::thread ta([&] {
        a = UnixInstanceChannel(folder.path()).Request(key, "@Tova-IPC:a");
        ++done;
    });
    EXPECT_TRUE(PumpUntil([&] { return held.size() == 1; }));
    std::thread tb([&] {
        b = UnixInstanceChannel(folder.path()).Request(key, "@Tova-IPC:b");
        ++done;
    });
    std::thread tn([&] {
        now = UnixInstanceChannel(folder.path()).Request(key, "@Tova-IPC:now");
        ++done;
    });
    EXPECT_TRUE(PumpUntil([&] { return held.size() == 2; }));
    // Past the time a request may take to arrive: the answer still has its own time.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(UnixInstanceChannel::kPeerTimeoutMs + 200));
    held[1].second("to " + held[1].first);
    held[0].second("to " + held[0].first);
    held[0].second("twice");
    EXPECT_TRUE(PumpUntil([&] { return done.load() == 3; }));
    ta.join();
    tb.join();
    tn.join();
    EXPECT_EQ(a, "to @Tova-IPC:a");
    EXPECT_EQ(b, "to @Tova-IPC:b");
    EXPECT_EQ(now, "at once");
}

TEST(InstanceSocket, RequestsOfAnotherUserAreIgnored) {
    SocketFolder folder;
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    std::string key = UniqueKey("e");
    UnixInstanceChannel first(folder.path());
    ASSERT_EQ(first.Claim(key), InstanceRole::First);
    std::vector<std::string> got;
    first.SetReceiver([&](const std::string& text) { got.push_back(text); });
    const std::string path = first.SocketPath(key);
    // The private folder keeps others out; opened up, the credentials check still does.
    ASSERT_EQ(chmod(folder.parent().c_str(), 0711), 0);
    ASSERT_EQ(chmod(folder.path().c_str(), 0711), 0);
    ASSERT_EQ(chmod(path.c_str(), 0777), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another user connecting straight to the owner's socket.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        int fd = ConnectRaw(path);
        if (fd < 0) _exit(4);
        const char text[] = "@Tova-IPC:WinShow";
        if (write(fd, text, sizeof text) < 0) _exit(5);
        close(fd);
        _exit(0);
    }
    int status = 0;
    PumpUntil([&] { return waitpid(child, &status, WNOHANG) == child; });
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    PumpUntil([] { return false; }, std::chrono::milliseconds(500));  // time to (wrongly) take it
    EXPECT_TRUE(got.empty());
}

TEST(InstanceSocket, TheFolderIsMadePrivateAndAnOpenOrForeignOneIsRefused) {
    SocketFolder folder;
    const std::string key = UniqueKey("h");
    {
        UnixInstanceChannel first(folder.path());
        ASSERT_EQ(first.Claim(key), InstanceRole::First);
        EXPECT_EQ(ModeOf(folder.path()), 0700u);
        struct stat st {};
        ASSERT_EQ(lstat(first.SocketPath(key).c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
    }
    EXPECT_EQ(access((folder.path() + "/" + key).c_str(), F_OK), -1) << "removed at the end";

    // Group or others may look in: refused, and left as it is.
    for (mode_t open : {0750u, 0705u, 0701u}) {
        ASSERT_EQ(chmod(folder.path().c_str(), open), 0);
        UnixInstanceChannel channel(folder.path());
        EXPECT_EQ(channel.Claim(key), InstanceRole::Failed) << std::oct << open;
        EXPECT_FALSE(channel.Send(key, "@Tova-IPC:WinShow"));
        EXPECT_EQ(ModeOf(folder.path()), open);
    }
    ASSERT_EQ(chmod(folder.path().c_str(), 0700), 0);

    // A link in the folder's place, even to a private folder of ours.
    const std::string link = folder.path() + "-link";
    ASSERT_EQ(symlink(folder.path().c_str(), link.c_str()), 0);
    UnixInstanceChannel linked(link);
    EXPECT_EQ(linked.Claim(key), InstanceRole::Failed);
    unlink(link.c_str());

    if (getuid() == 0) {
        // Another user's folder, private to them.
        ASSERT_EQ(chown(folder.path().c_str(), 65534, 65534), 0);
        UnixInstanceChannel foreign(folder.path());
        EXPECT_EQ(foreign.Claim(key), InstanceRole::Failed);
        ASSERT_EQ(chown(folder.path().c_str(), 0, 0), 0);
    }

    // Where the folder goes: the session's runtime folder, else a folder of the user in /tmp.
    const char* saved = getenv("XDG_RUNTIME_DIR");
    const std::string restore = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    EXPECT_EQ(UnixInstanceChannel::DefaultFolder(), folder.path() + "/tovo");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(UnixInstanceChannel::DefaultFolder(), "/tmp/tovo-" + std::to_string(getuid()));
    setenv("XDG_RUNTIME_DIR", "relative/run", 1);
    EXPECT_EQ(UnixInstanceChannel::DefaultFolder(), "/tmp/tovo-" + std::to_string(getuid()));
    if (saved)
        setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST(InstanceSocket, ASocketFileLeftByACrashIsReplaced) {
    SocketFolder folder;
    const std::string key = UniqueKey("i");
    ASSERT_TRUE(UnixInstanceChannel::PrepareFolder(folder.path()));
    UnixInstanceChannel probe(folder.path());
    const std::string path = probe.SocketPath(key);
    // A copy that crashed: its socket file stays, nobody listens.
    int dead = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, path.data(), path.size());
    ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(dead);
    EXPECT_FALSE(probe.Send(key, "@Tova-IPC:WinShow"));

    UnixInstanceChannel first(folder.path());
    ASSERT_EQ(first.Claim(key), InstanceRole::First);
    std::vector<std::string> got;
    first.SetReceiver([&](const std::string& text) { got.push_back(text); });
    UnixInstanceChannel second(folder.path());
    EXPECT_EQ(second.Claim(key), InstanceRole::Second);
    std::atomic<bool> sent{false};
    std::thread sender([&] { sent = second.Send(key, "@Tova-IPC:WinShow"); });
    EXPECT_TRUE(PumpUntil([&] { return !got.empty(); }));
    sender.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(got, std::vector<std::string>{"@Tova-IPC:WinShow"});
}

}  // namespace
}  // namespace tovo::platform::linux_os
