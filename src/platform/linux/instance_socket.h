#pragma once
// The single-instance channel on Linux: an abstract Unix socket named after the user and the
// instance key. Only processes of the same user are heard (SO_PEERCRED on both ends).
#include <glib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/instance_channel.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/request_frame.h"

namespace tovo::platform::gtk {

class UnixInstanceChannel final : public InstanceChannel {
public:
    /// Longest request text accepted: a show request is a few bytes, an import request one line
    /// per path. A longer one is refused, never acted on cut short.
    static constexpr size_t kMaxRequestBytes = size_t{16} << 20;
    /// How long a peer may take to send its request, or to take our answer.
    static constexpr int kPeerTimeoutMs = 1000;

    UnixInstanceChannel();
    ~UnixInstanceChannel() override;
    UnixInstanceChannel(const UnixInstanceChannel&) = delete;
    UnixInstanceChannel& operator=(const UnixInstanceChannel&) = delete;

    InstanceRole Claim(std::string_view instanceKey) override;
    bool Send(std::string_view instanceKey, std::string_view text) override;
    std::optional<std::string> Request(std::string_view instanceKey,
                                       std::string_view text) override;
    void SetReceiver(std::function<void(const std::string& text)> receiver) override;
    void SetResponder(std::function<std::string(const std::string& text)> responder) override;

    /// The abstract socket name used for `instanceKey` (without the leading zero byte).
    static std::string SocketName(std::string_view instanceKey);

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

    UniqueFd listener_;
    guint source_ = 0;
    std::vector<std::unique_ptr<Peer>> peers_;
    std::function<void(const std::string&)> receiver_;
    std::function<std::string(const std::string&)> responder_;
};

}  // namespace tovo::platform::gtk
