#pragma once
// The clipboard through GTK (the CLIPBOARD selection of the display).
#include <gdk/gdk.h>

#include "platform/clipboard_port.h"

namespace tovo::platform::linux_os {

class GtkClipboardPort final : public platform::Clipboard {
public:
    /// `display` = nullptr: the default display at the time of each call.
    explicit GtkClipboardPort(GdkDisplay* display = nullptr) : display_(display) {}
    /// False without a display or for text that is not UTF-8. Must be called on the GTK thread.
    bool SetText(std::string_view text) override;

private:
    GdkDisplay* display_;
};

}  // namespace tovo::platform::linux_os
