#include "platform/linux/instance_channel_linux.h"

#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <string.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>

namespace tovo::platform::linux_os {

namespace {

constexpr size_t kMaxRequest = UnixInstanceChannel::kMaxRequestBytes;
constexpr int kPeerTimeoutMs = UnixInstanceChannel::kPeerTimeoutMs;
// Requests served at the same time.
constexpr size_t kMaxPeers = 64;

// False when the path does not fit the address.
bool AddressFor(const std::string& path, sockaddr_un* addr) {
    memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr->sun_path) return false;
    memcpy(addr->sun_path, path.data(), path.size());
    return true;
}

bool PeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == getuid();
}

UniqueFd Connect(const std::string& path) {
    sockaddr_un addr;
    if (!AddressFor(path, &addr)) return UniqueFd();
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return fd;
    if (connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return UniqueFd();
    return fd;
}

// A private folder of this user, checked without creating it.
bool FolderIsPrivate(const std::string& folder) {
    struct stat st;
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}

// How often, and how long apart, a start looks for the socket of an owner that is still
// starting (it holds the lock but does not listen yet).
constexpr int kOwnerAttempts = 100;
constexpr int kOwnerPauseMs = 20;

}  // namespace

std::string UnixInstanceChannel::DefaultFolder() {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime && runtime[0] == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        return std::string(runtime) + "/tovo";
    return "/tmp/tovo-" + std::to_string(getuid());
}

bool UnixInstanceChannel::PrepareFolder(const std::string& folder) {
    if (folder.empty()) return false;
    // A folder someone else made in our place (in /tmp anyone can) fails the checks below.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return FolderIsPrivate(folder);
}

std::string UnixInstanceChannel::SocketPath(std::string_view instanceKey) const {
    return folder_ + "/" + std::string(instanceKey);
}

struct UnixInstanceChannel::Peer {
    UnixInstanceChannel* owner = nullptr;
    unsigned long long number = 0;  // finds the peer again when a deferred answer comes
    UniqueFd fd;
    RequestFrame frame{kMaxRequest};  // the request as it arrives
    std::string out;                  // the answer still to send, with its terminating zero
    size_t sent = 0;
    guint io = 0;
    guint timer = 0;
};

UnixInstanceChannel::UnixInstanceChannel(std::string folder)
    : folder_(folder.empty() ? DefaultFolder() : std::move(folder)) {}

UnixInstanceChannel::~UnixInstanceChannel() {
    if (source_) g_source_remove(source_);
    for (auto& peer : peers_) {
        if (peer->io) g_source_remove(peer->io);
        if (peer->timer) g_source_remove(peer->timer);
    }
    // Still holding the lock, so the file is ours; the lock file stays for the next owner.
    if (listener_) unlink(socketPath_.c_str());
}

InstanceRole UnixInstanceChannel::Claim(std::string_view instanceKey) {
    if (!PrepareFolder(folder_)) return InstanceRole::Failed;
    const std::string path = SocketPath(instanceKey);
    sockaddr_un addr;
    if (!AddressFor(path, &addr)) return InstanceRole::Failed;
    UniqueFd lock(open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) return InstanceRole::Failed;
    for (int attempt = 0; attempt < kOwnerAttempts; ++attempt) {
        if (flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            // The owner's lock is ours: a socket file still there is left from a copy that
            // crashed, and nobody listens on it.
            unlink(path.c_str());
            UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            if (!fd || bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
                listen(fd.get(), 16) != 0)
                return InstanceRole::Failed;
            lock_ = std::move(lock);
            listener_ = std::move(fd);
            socketPath_ = path;
            source_ = g_unix_fd_add(listener_.get(), G_IO_IN, OnAccept, this);
            return InstanceRole::First;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return InstanceRole::Failed;
        // A running copy holds the lock. The folder is ours alone, so only our own processes
        // can listen there; the credentials are checked all the same.
        if (UniqueFd peer = Connect(path))
            return PeerIsSameUser(peer.get()) ? InstanceRole::Second : InstanceRole::Failed;
        // It has not started listening yet.
        poll(nullptr, 0, kOwnerPauseMs);
    }
    return InstanceRole::Failed;
}

namespace {

// Sends the whole text and its terminating zero, then ends our half of the connection.
bool SendRequest(int fd, std::string_view text) {
    std::string message(text);
    message.push_back('\0');
    size_t sent = 0;
    while (sent < message.size()) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, kPeerTimeoutMs) <= 0) return false;
        ssize_t n = send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    return true;
}

// Reads up to the first zero byte, the end of the stream or `limit` bytes; each wait for more
// lasts at most `timeoutMs`. Nothing when the peer sent nothing before it closed or timed out.
std::optional<std::string> ReadText(int fd, size_t limit, int timeoutMs) {
    std::string text;
    char buffer[512];
    bool closed = false;
    while (text.size() < limit) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) break;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            closed = n == 0;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
        if (text.find('\0') != std::string::npos) break;
    }
    size_t zero = text.find('\0');
    if (zero != std::string::npos) {
        text.resize(zero);
        return text;
    }
    if (!closed) return std::nullopt;
    text.resize(std::min(text.size(), limit));
    return text;
}

// How long a requesting process waits for the answer of the running copy.
constexpr int kAnswerTimeoutMs = 10000;
// Longest answer read (a report of every hotkey).
constexpr size_t kMaxAnswer = 1 << 20;

}  // namespace

bool UnixInstanceChannel::Send(std::string_view instanceKey, std::string_view text) {
    if (!FolderIsPrivate(folder_)) return false;
    UniqueFd fd = Connect(SocketPath(instanceKey));
    if (!fd || !PeerIsSameUser(fd.get())) return false;
    if (!SendRequest(fd.get(), text)) return false;
    // Wait until the owner has read the request (it closes its end), so the caller may exit.
    pollfd p{fd.get(), POLLIN, 0};
    poll(&p, 1, kPeerTimeoutMs);
    return true;
}

std::optional<std::string> UnixInstanceChannel::Request(std::string_view instanceKey,
                                                        std::string_view text) {
    if (!FolderIsPrivate(folder_)) return std::nullopt;
    UniqueFd fd = Connect(SocketPath(instanceKey));
    if (!fd || !PeerIsSameUser(fd.get())) return std::nullopt;
    if (!SendRequest(fd.get(), text)) return std::nullopt;
    return ReadText(fd.get(), kMaxAnswer, kAnswerTimeoutMs);
}

void UnixInstanceChannel::SetDeferredResponder(DeferredResponder responder) {
    deferred_ = std::move(responder);
    responder_ = nullptr;
}

gboolean UnixInstanceChannel::OnAccept(gint listenFd, GIOCondition, gpointer data) {
    auto* self = static_cast<UnixInstanceChannel*>(data);
    for (;;) {
        UniqueFd client(accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!client) break;
        // Strangers, and a crowd beyond any real use, are turned away at once.
        if (!PeerIsSameUser(client.get()) || self->peers_.size() >= kMaxPeers) continue;
        auto peer = std::make_unique<Peer>();
        peer->owner = self;
        peer->number = ++self->nextPeer_;
        peer->fd = std::move(client);
        peer->io = g_unix_fd_add(peer->fd.get(), GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                 OnPeerIo, peer.get());
        peer->timer = g_timeout_add(kPeerTimeoutMs, OnPeerTimeout, peer.get());
        self->peers_.push_back(std::move(peer));
    }
    return G_SOURCE_CONTINUE;
}

gboolean UnixInstanceChannel::OnPeerIo(gint fd, GIOCondition, gpointer data) {
    auto* peer = static_cast<Peer*>(data);
    UnixInstanceChannel* self = peer->owner;
    if (!peer->out.empty()) {
        // Sending the answer: as much as the socket takes now, the rest when it has room.
        while (peer->sent < peer->out.size()) {
            ssize_t n = send(fd, peer->out.data() + peer->sent, peer->out.size() - peer->sent,
                             MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
            if (n <= 0) break;  // the requester went away: no error
            peer->sent += static_cast<size_t>(n);
        }
        peer->io = 0;
        self->Drop(peer);
        return G_SOURCE_REMOVE;
    }
    char buffer[65536];
    RequestFrame::State state = peer->frame.state();
    while (state == RequestFrame::State::More) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // The end of the stream (or an error) ends the text, too.
        state = n <= 0 ? peer->frame.End()
                       : peer->frame.Add(std::string_view(buffer, static_cast<size_t>(n)));
    }
    switch (state) {
        case RequestFrame::State::More: return G_SOURCE_CONTINUE;
        case RequestFrame::State::Nothing:
            peer->io = 0;
            self->Drop(peer);
            return G_SOURCE_REMOVE;
        case RequestFrame::State::Complete:
        case RequestFrame::State::TooLong: break;
    }
    // Serving may end the peer (a request without answer); its new watch, if any, is a new source.
    self->Serve(*peer, peer->frame.TakeText(), state == RequestFrame::State::TooLong);
    return G_SOURCE_REMOVE;
}

void UnixInstanceChannel::Serve(Peer& peer, std::string text, bool tooLong) {
    if (deferred_ && !tooLong) {
        // The reading watch ends with this call; the answer has its own time from now on.
        peer.io = 0;
        if (peer.timer) g_source_remove(peer.timer);
        peer.timer = g_timeout_add(kAnswerWaitMs, OnPeerTimeout, &peer);
        // The channel outlives what answers through it (the entry point ends the responder
        // first); a peer gone by then (timed out) is simply not found.
        deferred_(text, [this, number = peer.number](std::string answer) {
            for (auto& p : peers_) {
                if (p->number != number || !p->out.empty()) continue;
                p->out = std::move(answer);
                p->out.push_back('\0');
                p->io = g_unix_fd_add(p->fd.get(), GIOCondition(G_IO_OUT | G_IO_HUP | G_IO_ERR),
                                      OnPeerIo, p.get());
                return;
            }
        });
        return;
    }
    if (responder_ || deferred_) {
        // Too long: not acted on, whatever its start says.
        peer.out = tooLong || !responder_ ? std::string("error: the request is too long")
                                          : responder_(text);
        peer.out.push_back('\0');
        peer.io = g_unix_fd_add(peer.fd.get(), GIOCondition(G_IO_OUT | G_IO_HUP | G_IO_ERR),
                                OnPeerIo, &peer);
        return;
    }
    // Closing tells the sender its request was taken; then it is carried out.
    peer.io = 0;
    Drop(&peer);
    if (!tooLong && receiver_) receiver_(text);
}

gboolean UnixInstanceChannel::OnPeerTimeout(gpointer data) {
    auto* peer = static_cast<Peer*>(data);
    peer->timer = 0;
    // A request that never finished is not acted on; an answer not taken in time is dropped.
    peer->owner->Drop(peer);
    return G_SOURCE_REMOVE;
}

void UnixInstanceChannel::Drop(Peer* peer) {
    if (peer->io) g_source_remove(peer->io);
    if (peer->timer) g_source_remove(peer->timer);
    for (auto it = peers_.begin(); it != peers_.end(); ++it) {
        if (it->get() == peer) {
            peers_.erase(it);
            return;
        }
    }
}

}  // namespace tovo::platform::linux_os
