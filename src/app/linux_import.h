#pragma once
// Wiring of the drop import on Linux: drops on the panel's view, "tovo --import PATH..." handed
// to the running copy, and the desktop facts the import needs (folders, icon theme, locale).
#include <memory>
#include <string>
#include <vector>

#include "import/drop_data.h"

namespace tovo::platform {
class WebView;
}
namespace tovo::platform::gtk {
class GtkHostWindow;
class GtkDropTarget;
}  // namespace tovo::platform::gtk
namespace tovo::shell {
struct Config;
}
namespace tovo::webhost {
class PathService;
}

namespace tovo::app {

class LinuxImport {
public:
    /// Takes drops on the panel's view from now on. Every reference must outlive this object.
    LinuxImport(platform::gtk::GtkHostWindow& window, platform::WebView& view,
                const shell::Config& config, const webhost::PathService& paths);
    ~LinuxImport();

    /// Adds the entries to the shown group as a drop would. Returns the number of items.
    std::size_t Import(const std::vector<import::DroppedEntry>& entries);
    /// Handles an import request of "tovo --import"; false when `text` is not one.
    bool OnInstanceRequest(const std::string& text);

private:
    platform::WebView& view_;
    const shell::Config& config_;
    const webhost::PathService& paths_;
    std::unique_ptr<platform::gtk::GtkDropTarget> target_;
};

/// "tovo --import PATH...": hands the paths (made absolute against the current folder) to the
/// running copy of `instanceKey`. Returns the exit code: 0, or 1 after a message on stderr when no
/// copy runs.
int SendImportRequest(const std::string& instanceKey, const std::vector<std::string>& paths);

}  // namespace tovo::app
