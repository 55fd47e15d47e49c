#pragma once
// The custom icon dialogs on GTK: the file chooser with a preview of pictures, and our own icon
// picker showing every icon of a file with its index. Both show pictures drawn by the caller
// outside this process; no file the user points at is decoded here.
#include <gtk/gtk.h>

#include "platform/icon_port.h"

namespace tovo::platform::linux_os {

class GtkIconDialogs final : public platform::IconDialogs {
public:
    /// `parent` is the launcher panel; the dialogs are modal to it.
    explicit GtkIconDialogs(GtkWindow* parent) : parent_(parent) {}

    std::string ChooseFile(
        const std::string& title, const std::vector<platform::FileFilter>& filters,
        const std::function<std::string(const std::string& file)>& preview) override;
    std::optional<platform::PickedIcon> PickIcon(const platform::IconPickRequest& request) override;

private:
    GtkWindow* parent_;
};

}  // namespace tovo::platform::linux_os
