/*
 * Brings files into the shown group by two paths. A drop target on the panel window feeds dropped
 * entries to the shared import routine, and OnInstanceRequest parses a request from another
 * process into file entries and takes the same route. SendImportRequest is the sending side: it
 * makes the paths full, builds and size-checks the request, sends it over the instance channel,
 * and turns the answer into an exit code.
 */
#include "app/win32_import.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "app/win32_console.h"
#include "import/drop_import.h"
#include "import/import_request.h"
#include "platform/files.h"
#include "platform/web_engine.h"
#include "platform/win32/drop_win32.h"
#include "platform/win32/instance_win32.h"
#include "platform/win32/wide.h"
#include "shell/config.h"

namespace tovo::app {
namespace {

// `path` made full against the current folder ("." and ".." resolved); unchanged when the system
// cannot tell.
std::string FullPath(const std::string& path) {
    const std::wstring wide = sys::Wide(path);
    // The first call returns the buffer size including the terminator. The second returns the
    // length without it, so a result that does not fit means the path changed between the two
    // calls. Example: "a\..\b" in C:\work becomes "C:\work\b".
    DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    n = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    if (n == 0 || n >= full.size()) return path;
    full.resize(n);
    return sys::Narrow(full);
}

}  // namespace

Win32Import::Win32Import(HWND window, platform::WebView& view, const shell::Config& config,
                         const webhost::PathService& paths)
    : view_(view), config_(config), paths_(paths) {
    target_ = platform::win32::Win32DropTarget::Attach(
        window, [this](const std::vector<import::DroppedEntry>& entries) { Import(entries); });
    // Without a target the panel takes no drops, but instance requests still import.
    if (!target_) PrintErr("tovo: the panel takes no dropped files\n");
}

Win32Import::~Win32Import() = default;

std::size_t Win32Import::Import(const std::vector<import::DroppedEntry>& entries) {
    import::ImportContext ctx;
    // Relative paths are encoded only when the setting is exactly 1, using backslash separators.
    ctx.encodePaths = config_.priorityRelativePath == 1;
    ctx.paths = &paths_;
    ctx.separator = '\\';
    ctx.isDirectory = [](const std::string& path) { return sys::DirectoryExists(path); };
    return import::ImportDroppedFiles(
        entries, ctx, [this](const std::string& script) { view_.RunScript(script); });
}

bool Win32Import::OnInstanceRequest(const std::string& text) {
    auto paths = import::ParseImportRequest(text);
    // A null result means the text is not an import request, so the caller can try other handlers.
    // An empty list still returns true.
    if (!paths) return false;
    std::vector<import::DroppedEntry> entries;
    for (auto& path : *paths) entries.push_back(import::DroppedEntry::File(std::move(path)));
    Import(entries);
    return true;
}

int SendImportRequest(std::uint32_t instanceCode, const std::string& className,
                      const std::string& title, const std::vector<std::string>& paths) {
    std::vector<std::string> full;
    for (const std::string& path : paths) full.push_back(FullPath(path));
    const std::string request = import::BuildImportRequest(full);
    // An oversized request is refused before anything is sent.
    if (request.size() > import::kMaxImportRequestBytes) {
        PrintErr("tovo: too many paths for one import; import them in parts\n");
        return 1;
    }
    // Sent with a reply window: the running copy acts only on requests of this user's processes.
    platform::win32::EventInstanceChannel channel(instanceCode, className, title);
    std::optional<std::string> answer = channel.Request({}, request);
    if (!answer) {
        PrintErr("tovo: no running copy of Tovo uses this data folder; start it first\n");
        return 1;
    }
    // Any answer that does not start with "error: " counts as success.
    if (answer->starts_with("error: ")) {
        PrintErr("tovo: " + *answer + "\n");
        return 1;
    }
    return 0;
}

}  // namespace tovo::app
