#include "platform/linux/instance_socket.h"

#include <gtest/gtest.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tovo::platform::gtk {
namespace {

// A key no other test or running program uses.
std::string UniqueKey(const char* tag) {
    return std::string("T") + tag + std::to_string(getpid());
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
    std::string key = UniqueKey("a");
    UnixInstanceChannel first;
    ASSERT_EQ(first.Claim(key), InstanceRole::First);
    std::vector<std::string> got;
    first.SetReceiver([&](const std::string& text) { got.push_back(text); });

    UnixInstanceChannel second;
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

    UnixInstanceChannel other;
    EXPECT_EQ(other.Claim(UniqueKey("b")), InstanceRole::First);
}

TEST(InstanceSocket, NameIsFreedWhenTheOwnerEnds) {
    std::string key = UniqueKey("c");
    {
        UnixInstanceChannel first;
        ASSERT_EQ(first.Claim(key), InstanceRole::First);
    }
    UnixInstanceChannel again;
    EXPECT_EQ(again.Claim(key), InstanceRole::First);
    UnixInstanceChannel nobody;
    EXPECT_FALSE(nobody.Send(UniqueKey("never-claimed"), "@Tova-IPC:WinShow"));
}

TEST(InstanceSocket, OversizedRequestsAreRefusedAndUnterminatedOnesTaken) {
    std::string key = UniqueKey("d");
    UnixInstanceChannel first;
    ASSERT_EQ(first.Claim(key), InstanceRole::First);
    std::vector<std::string> got;
    first.SetReceiver([&](const std::string& text) { got.push_back(text); });
    std::atomic<int> done{0};
    std::thread sender([&] {
        UnixInstanceChannel s;
        s.Send(key,
               "@Tova-IPC:Hide" + std::string(UnixInstanceChannel::kMaxRequestBytes + 1000, 'x'));
        ++done;
        // Without its zero byte: the end of the stream ends the text.
        std::string name = UnixInstanceChannel::SocketName(key);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        memcpy(addr.sun_path + 1, name.data(), name.size());
        socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) {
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
    std::string key = UniqueKey("g");
    UnixInstanceChannel first;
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
        std::string name = UnixInstanceChannel::SocketName(key);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        memcpy(addr.sun_path + 1, name.data(), name.size());
        socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) {
            ++done;
            char c;
            if (read(fd, &c, 1) <= 0) note("silent peer dropped");
        }
        close(fd);
        ++done;
    });
    std::thread talker([&] {
        while (done.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        UnixInstanceChannel s;
        if (s.Send(key, "@Tova-IPC:WinShow")) ++done;
    });
    EXPECT_TRUE(PumpUntil([&] { return done == 3; }));
    silent.join();
    talker.join();
    // The request behind the silent peer was carried out before the silent peer's time ran out.
    EXPECT_EQ(events, (std::vector<std::string>{"@Tova-IPC:WinShow", "silent peer dropped"}));
}

TEST(InstanceSocket, RequestsGetTheOwnersAnswer) {
    std::string key = UniqueKey("f");
    UnixInstanceChannel first;
    ASSERT_EQ(first.Claim(key), InstanceRole::First);
    first.SetResponder([](const std::string& text) { return "answer to " + text; });
    std::optional<std::string> plain, oversized, nobody;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        UnixInstanceChannel s;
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

TEST(InstanceSocket, RequestsOfAnotherUserAreIgnored) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    std::string key = UniqueKey("e");
    UnixInstanceChannel first;
    ASSERT_EQ(first.Claim(key), InstanceRole::First);
    std::vector<std::string> got;
    first.SetReceiver([&](const std::string& text) { got.push_back(text); });
    std::string name = UnixInstanceChannel::SocketName(key);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another user connecting straight to the owner's socket name.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        memcpy(addr.sun_path + 1, name.data(), name.size());
        socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) _exit(4);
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

}  // namespace
}  // namespace tovo::platform::gtk
