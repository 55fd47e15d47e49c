#pragma once
// The single-instance channel on Linux: an abstract Unix socket named after the user and the
// instance key. Only processes of the same user are heard (SO_PEERCRED on both ends).
#include <glib.h>

#include <string>

#include "platform/instance_channel.h"
#include "platform/linux/gobject_ptr.h"

namespace tovo::platform::gtk {

class UnixInstanceChannel final : public InstanceChannel {
public:
    UnixInstanceChannel() = default;
    ~UnixInstanceChannel() override;

    InstanceRole Claim(std::string_view instanceKey) override;
    bool Send(std::string_view instanceKey, std::string_view text) override;
    std::optional<std::string> Request(std::string_view instanceKey,
                                       std::string_view text) override;
    void SetReceiver(std::function<void(const std::string& text)> receiver) override;
    void SetResponder(std::function<std::string(const std::string& text)> responder) override;

    /// The abstract socket name used for `instanceKey` (without the leading zero byte).
    static std::string SocketName(std::string_view instanceKey);

private:
    static gboolean OnReadable(gint fd, GIOCondition condition, gpointer self);

    UniqueFd listener_;
    guint source_ = 0;
    std::function<void(const std::string&)> receiver_;
    std::function<std::string(const std::string&)> responder_;
};

}  // namespace tovo::platform::gtk
