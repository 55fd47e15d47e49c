#include "platform/linux/instance_socket.h"

#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>

namespace tovo::platform::gtk {

namespace {

// Longest request text accepted; a show request is a few bytes, an import request one line per
// path.
constexpr size_t kMaxRequest = size_t{16} << 20;
// How long a peer may take to send its text or to accept ours.
constexpr int kPeerTimeoutMs = 1000;

socklen_t AddressFor(std::string_view name, sockaddr_un* addr) {
    memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    size_t len = std::min(name.size(), sizeof addr->sun_path - 1);
    memcpy(addr->sun_path + 1, name.data(), len);  // sun_path[0] == 0: abstract namespace
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + len);
}

bool PeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == getuid();
}

UniqueFd Connect(std::string_view name) {
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return fd;
    sockaddr_un addr;
    socklen_t len = AddressFor(name, &addr);
    if (connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), len) != 0) return UniqueFd();
    return fd;
}

}  // namespace

std::string UnixInstanceChannel::SocketName(std::string_view instanceKey) {
    return "tovo-" + std::to_string(getuid()) + "-" + std::string(instanceKey);
}

UnixInstanceChannel::~UnixInstanceChannel() {
    if (source_) g_source_remove(source_);
}

InstanceRole UnixInstanceChannel::Claim(std::string_view instanceKey) {
    std::string name = SocketName(instanceKey);
    for (int attempt = 0; attempt < 3; ++attempt) {
        UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd) return InstanceRole::Failed;
        sockaddr_un addr;
        socklen_t len = AddressFor(name, &addr);
        if (bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), len) == 0) {
            if (listen(fd.get(), 16) != 0) return InstanceRole::Failed;
            listener_ = std::move(fd);
            source_ = g_unix_fd_add(listener_.get(), G_IO_IN, OnReadable, this);
            return InstanceRole::First;
        }
        if (errno != EADDRINUSE) return InstanceRole::Failed;
        // Someone holds the name: a running copy of this user, or a process of another user
        // squatting it, whose requests we must neither send nor obey.
        UniqueFd peer = Connect(name);
        if (peer) return PeerIsSameUser(peer.get()) ? InstanceRole::Second : InstanceRole::Failed;
        // The owner went away between bind and connect: try again.
    }
    return InstanceRole::Failed;
}

bool UnixInstanceChannel::Send(std::string_view instanceKey, std::string_view text) {
    UniqueFd fd = Connect(SocketName(instanceKey));
    if (!fd || !PeerIsSameUser(fd.get())) return false;
    std::string message(text);
    message.push_back('\0');
    size_t sent = 0;
    while (sent < message.size()) {
        pollfd p{fd.get(), POLLOUT, 0};
        if (poll(&p, 1, kPeerTimeoutMs) <= 0) return false;
        ssize_t n = send(fd.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    shutdown(fd.get(), SHUT_WR);
    // Wait until the owner has read the request (it closes its end), so the caller may exit.
    pollfd p{fd.get(), POLLIN, 0};
    poll(&p, 1, kPeerTimeoutMs);
    return true;
}

void UnixInstanceChannel::SetReceiver(std::function<void(const std::string& text)> receiver) {
    receiver_ = std::move(receiver);
}

gboolean UnixInstanceChannel::OnReadable(gint listenFd, GIOCondition, gpointer data) {
    auto* self = static_cast<UnixInstanceChannel*>(data);
    for (;;) {
        UniqueFd client(accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC));
        if (!client) break;
        if (!PeerIsSameUser(client.get())) continue;
        std::string text;
        char buffer[65536];
        while (text.size() < kMaxRequest) {
            pollfd p{client.get(), POLLIN, 0};
            if (poll(&p, 1, kPeerTimeoutMs) <= 0) break;
            ssize_t n = recv(client.get(), buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
            if (text.find('\0') != std::string::npos) break;
        }
        size_t zero = text.find('\0');
        if (zero != std::string::npos) text.resize(zero);
        client.reset();  // tells the sender its request was taken
        if (self->receiver_ && !text.empty()) self->receiver_(text);
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace tovo::platform::gtk
