#pragma once
// The custom icon dialogs on Windows: the system's file-open dialog and its icon picker (the
// shell's "change icon" dialog, which shows every icon of a file and lets the user browse for
// another), both modal to the launcher panel.
#include <windows.h>

#include "platform/icon_port.h"

namespace tovo::platform::win32 {

class Win32IconDialogs final : public IconDialogs {
public:
    /// `owner` is the launcher panel's window.
    explicit Win32IconDialogs(HWND owner) : owner_(owner) {}

    std::string ChooseFile(const std::string& title,
                           const std::vector<FileFilter>& filters) override;
    /// The shell's icon picker on `request.file` (the system's own library when empty) at
    /// `request.index`; the file chosen there and its index, or nothing when cancelled.
    std::optional<PickedIcon> PickIcon(const IconPickRequest& request) override;

private:
    HWND owner_;
};

/// The text of a file-open dialog's filter list: name, zero, patterns joined by ";", zero, ...,
/// and a closing zero.
std::wstring FilterText(const std::vector<FileFilter>& filters);

}  // namespace tovo::platform::win32
