#pragma once
// Wiring of the drop import on Windows: files dropped on the panel from the Explorer, links from a
// browser, and "tovo.exe --import PATH..." handed to the running copy over the instance channel.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/drop_data.h"

namespace tovo::platform {
class WebView;
}
namespace tovo::platform::win32 {
class Win32DropTarget;
}
namespace tovo::shell {
struct Config;
}
namespace tovo::webhost {
class PathService;
}

namespace tovo::app {

class Win32Import {
public:
    /// Takes drops on the panel `window` from now on. Every reference must outlive this object.
    Win32Import(HWND window, platform::WebView& view, const shell::Config& config,
                const webhost::PathService& paths);
    ~Win32Import();

    /// Adds the entries to the shown group as a drop would. Returns the number of items.
    std::size_t Import(const std::vector<import::DroppedEntry>& entries);
    /// Handles an import request of "tovo.exe --import"; false when `text` is not one.
    bool OnInstanceRequest(const std::string& text);

private:
    platform::WebView& view_;
    const shell::Config& config_;
    const webhost::PathService& paths_;
    std::unique_ptr<platform::win32::Win32DropTarget> target_;
};

/// "tovo.exe --import PATH...": hands the paths (made full against the current folder) to the
/// running copy whose panel has `className` and `title` and takes `instanceCode`. Returns the exit
/// code: 0, or 1 after a message on the standard error when no copy took them.
int SendImportRequest(std::uint32_t instanceCode, const std::string& className,
                      const std::string& title, const std::vector<std::string>& paths);

}  // namespace tovo::app
