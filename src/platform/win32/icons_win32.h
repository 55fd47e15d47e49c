#pragma once
// Icons on Windows: pictures decoded, scaled and encoded as PNG through GDI+, icon images turned
// into icon handles by the system, and the shell's own icon of any file, folder or program from
// its extra-large (48 px) or jumbo image list.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/icon_port.h"

namespace tovo::platform::win32 {

/// Starts GDI+ for the process (once; later calls only report whether it runs).
bool StartGdiplus();

/// A PNG file of the icon handle's image at its own size, fitted into `pixels` × `pixels` when it
/// is larger; empty when the icon cannot be read. The icon stays the caller's.
std::string IconHandleToPng(HICON icon, int pixels);

/// The icon stored in an icon file (".ico" bytes; its first image), made by the system at
/// `pixels`; null when the bytes hold no readable icon. The caller destroys it.
HICON IconFromIcoBytes(std::string_view ico, int pixels);

/// A 32-bit top-down DIB section with premultiplied alpha (for GdiAlphaBlend) holding the picture
/// `bytes` (PNG or any kind GDI+ reads); null when it cannot be decoded. The caller deletes it.
HBITMAP PictureToBitmap(std::string_view bytes, int* width, int* height);

class Win32IconRenderer final : public IconRenderer {
public:
    Win32IconRenderer();
    /// False when GDI+ could not be started (no picture can then be made).
    bool ok() const { return ok_; }

    /// Icon files through the system's icon loader, at `pixels` (their best image, enlarged when
    /// it is smaller, as the shell extracts icons); every other picture kind GDI+ reads (PNG, JPEG,
    /// BMP, GIF, TIFF) through GDI+, fitted into the square. Vector pictures are not read.
    std::string RenderImage(std::string_view bytes, int pixels) override;
    std::string RenderImageFile(const std::string& path, int pixels) override;
    /// Windows has no icon themes: the names the icon service asks for map to the shell's stock
    /// icons ("application-x-executable", "folder", "text-x-generic"); others give nothing.
    std::string ThemeIcon(const std::string& name, int pixels) override;
    /// The shell's icon of the path (SHGetFileInfo and the system image list).
    std::string FileIcon(const std::string& path, int pixels) override;
    /// "inode/directory" for folders, empty otherwise: pictures show their type's icon as the
    /// shell shows it, not a preview of themselves.
    std::string ContentType(const std::string& path) override;
    /// Always false: the shell's icon of a program is the program's own icon.
    bool IsProgram(const std::string&) override { return false; }
    std::vector<InstalledApp> InstalledApps() override { return {}; }

private:
    bool ok_ = false;
};

}  // namespace tovo::platform::win32
