#pragma once
// The single-instance channel on Linux: a Unix socket file named after the instance key in a
// folder only this user may enter ($XDG_RUNTIME_DIR/tovo/, else /tmp/tovo-<uid>/), and beside it
// a lock file whose lock the owner holds while it runs. Only processes of the same user are heard
// (SO_PEERCRED on both ends), so another user, or a process that reaches only this user's network
// namespace, cannot command the panel.
#include <glib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/instance_channel.h"
#include "platform/linux/gobject_ptr_linux.h"
#include "platform/request_frame.h"

namespace tovo::platform::linux_os {

class UnixInstanceChannel final : public InstanceChannel {
public:
    /// Longest request text accepted: a show request is a few bytes, an import request one line
    /// per path. A longer one is refused, never acted on cut short.
    static constexpr size_t kMaxRequestBytes = size_t{16} << 20;
    /// How long a peer may take to send its request, or to take our answer.
    static constexpr int kPeerTimeoutMs = 1000;

    /// `folder` holds the socket files; empty means DefaultFolder().
    explicit UnixInstanceChannel(std::string folder = {});
    ~UnixInstanceChannel() override;

    InstanceRole Claim(std::string_view instanceKey) override;
    bool Send(std::string_view instanceKey, std::string_view text) override;
    std::optional<std::string> Request(std::string_view instanceKey,
                                       std::string_view text) override;
    /// The reply may come at any time within kAnswerWaitMs of the request; later, it is dropped.
    void SetDeferredResponder(DeferredResponder responder) override;

    /// How long a deferred answer may take.
    static constexpr int kAnswerWaitMs = 5000;

    /// "$XDG_RUNTIME_DIR/tovo" when the variable names an existing absolute folder, else
    /// "/tmp/tovo-<uid>".
    static std::string DefaultFolder();
    /// Creates `folder` (mode 0700) when it is missing. True when it is a folder, not a link,
    /// owned by this user, that no group or other user may read, write or enter.
    static bool PrepareFolder(const std::string& folder);
    /// The socket file of `instanceKey`.
    std::string SocketPath(std::string_view instanceKey) const;

private:
    // One requesting process, served as its bytes arrive: a slow or silent peer never holds up
    // the loop, it is dropped when its time is up.
    struct Peer;
    static gboolean OnAccept(gint fd, GIOCondition condition, gpointer self);
    // Reading the request, then writing the answer; each returns G_SOURCE_REMOVE when done with
    // the watch it was called for.
    static gboolean OnPeerIo(gint fd, GIOCondition condition, gpointer peer);
    static gboolean OnPeerTimeout(gpointer peer);
    void Serve(Peer& peer, std::string text, bool tooLong);
    void Drop(Peer* peer);

    std::string folder_;
    std::string socketPath_;  // the file we listen on, removed when we end
    UniqueFd lock_;
    UniqueFd listener_;
    guint source_ = 0;
    std::vector<std::unique_ptr<Peer>> peers_;
    unsigned long long nextPeer_ = 0;
};

}  // namespace tovo::platform::linux_os
