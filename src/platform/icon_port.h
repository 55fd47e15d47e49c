#pragma once
// What the icon service needs from the desktop: pictures decoded and scaled, the icon theme, the
// desktop's icon of a file, the installed programs, and a separate process to run extractions in.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovo::platform {

/// Largest custom image copied as it is, and largest program file read for its icons.
inline constexpr unsigned long long kMaxIconSourceBytes = 50ull * 1048576ull;

/// An installed program as its desktop entry describes it.
struct InstalledApp {
    std::string exec;     ///< the "Exec" key as written
    std::string tryExec;  ///< the "TryExec" key, or empty
    std::string icon;     ///< the "Icon" key: a theme icon name or an absolute path
};

/// Image decoding and the desktop's icons. Every picture returned is a PNG file of at most
/// `pixels` × `pixels`; an empty text means nothing could be made.
class IconRenderer {
public:
    virtual ~IconRenderer() = default;
    /// Decodes image bytes (PNG, JPEG, BMP, GIF, ICO, SVG, ...) fitted into the square.
    virtual std::string RenderImage(std::string_view bytes, int pixels) = 0;
    /// Decodes the image file at `path` fitted into the square (vector files are drawn at size).
    virtual std::string RenderImageFile(const std::string& path, int pixels) = 0;
    /// The icon named `name` in the current icon theme, at size.
    virtual std::string ThemeIcon(const std::string& name, int pixels) = 0;
    /// The desktop's icon for a file or folder (special folders included), at size.
    virtual std::string FileIcon(const std::string& path, int pixels) = 0;
    /// The content type of a file ("image/png", "inode/directory", ...), or empty.
    virtual std::string ContentType(const std::string& path) = 0;
    /// True for a regular file the user may execute.
    virtual bool IsProgram(const std::string& path) = 0;
    /// The desktop entries of the installed programs.
    virtual std::vector<InstalledApp> InstalledApps() = 0;
};

/// How an extraction run in a separate process ended.
enum class IconJobResult { Written, Failed, TimedOut };

/// Runs one extraction in a separate process that is ended when it takes too long. Safe to call
/// from several threads at once.
class IconJobRunner {
public:
    virtual ~IconJobRunner() = default;
    /// Makes the icon image of `spec` at `pixels` and writes it to `outPath` (replacing it
    /// atomically). Written when the file was made, Failed when no icon could be obtained,
    /// TimedOut when the process was ended for taking too long (nothing is written then).
    virtual IconJobResult Run(const std::string& spec, const std::string& outPath, int pixels) = 0;
    /// Ends the helpers that have no work (they come back with the next job); may do nothing.
    virtual void EndIdleHelpers() {}
};

}  // namespace tovo::platform

namespace tovo::platform {

/// One filter of the file-open dialog: a caption and file name patterns ("*.png").
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

/// What the icon picker shows: the icons of one file, each a PNG picture (made outside this
/// process), by index.
struct IconPickRequest {
    std::string title;
    std::string file;  ///< may be empty: the picker then starts with no icons
    int index = 0;     ///< the icon marked at first
    /// The icons of a file (empty when it holds none); called again when the user picks
    /// another file in the picker.
    std::function<std::vector<std::string>(const std::string& file)> iconsOf;
};

struct PickedIcon {
    std::string file;
    int index = 0;
};

/// The dialogs of the custom item icons, modal to the launcher panel.
class IconDialogs {
public:
    virtual ~IconDialogs() = default;
    /// The file-open dialog with a preview of pictures. `preview` gives the picture of a file as
    /// PNG bytes made outside this process ("" for none); the dialog never decodes the file
    /// itself, and may go without a preview when `preview` is empty. Returns the chosen path, or
    /// an empty text when cancelled.
    virtual std::string ChooseFile(
        const std::string& title, const std::vector<FileFilter>& filters,
        const std::function<std::string(const std::string& file)>& preview) = 0;
    /// The icon picker. Returns the file and index chosen, or nothing when cancelled.
    virtual std::optional<PickedIcon> PickIcon(const IconPickRequest& request) = 0;
};

}  // namespace tovo::platform
