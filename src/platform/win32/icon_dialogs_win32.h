#pragma once
// The custom icon dialogs on Windows: the system's file-open dialog, and our own icon picker
// showing every icon of a file by its index, with a button to browse for another file; both modal
// to the launcher panel.
#include <windows.h>

#include "platform/icon_port.h"

namespace tovo::platform::win32 {

class Win32IconDialogs final : public IconDialogs {
public:
    /// `owner` is the launcher panel's window.
    explicit Win32IconDialogs(HWND owner) : owner_(owner) {}

    /// The system's file-open dialog; it has no picture preview of ours (`preview` is unused),
    /// so nothing the user points at is decoded in this process.
    std::string ChooseFile(
        const std::string& title, const std::vector<FileFilter>& filters,
        const std::function<std::string(const std::string& file)>& preview) override;
    /// The icon picker on `request.file` with `request.index` marked; the file chosen there and
    /// the index of the icon picked, or nothing when cancelled.
    std::optional<PickedIcon> PickIcon(const IconPickRequest& request) override;

private:
    HWND owner_;
};

/// The text of a file-open dialog's filter list: name, zero, patterns joined by ";", zero, ...,
/// and a closing zero.
std::wstring FilterText(const std::vector<FileFilter>& filters);

}  // namespace tovo::platform::win32
