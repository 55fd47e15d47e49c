#pragma once
// Ending the program: the icon memory cache and the page's icon cache keys are written under
// "cache/" first, whichever way the program is asked to quit (page, tray, window close, SIGTERM,
// end of the session). Runs on the UI thread; never waits inside a page call: the page's keys are
// asked for with a script that answers later, and a page that does not answer within
// kKeysTimeoutMs does not hold the quit up.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "store/memory_cache.h"

namespace tovo::platform {
class WebView;
}

namespace tovo::desktop {

struct QuitParts {
    std::string cacheDir;                 ///< where the memory cache files go
    std::function<bool()> memoryCacheOn;  ///< the `MemoryCache` setting as read at start-up
    store::MemoryCache* cache = nullptr;
    platform::WebView* view = nullptr;  ///< the launcher page, asked for "getCacheKey()"
    std::function<void()> hidePanel;    ///< hides the panel at once (may be empty)
    std::function<void()> removeTray;   ///< removes the tray icon (may be empty)
    /// Calls a function once after `ms` milliseconds on the UI thread.
    std::function<void(unsigned ms, std::function<void()>)> after;
    std::function<void()> endLoop;  ///< ends the program's main loop
};

class QuitSequence {
public:
    static constexpr unsigned kKeysTimeoutMs = 1500;

    explicit QuitSequence(QuitParts parts) : p_(std::move(parts)) {}

    /// Starts quitting; later calls while it runs do nothing. The loop ends once the files are
    /// written (or the page did not answer in time).
    void Run();
    /// Writes the files without quitting when the cache changed since they were last written
    /// (the cache now, the page's keys when it answers), so an end that never reaches Run (the
    /// display going away with the session) loses little.
    void SaveIfChanged();
    bool running() const { return running_; }

private:
    void Finish(const std::optional<std::string>& keys);

    QuitParts p_;
    bool running_ = false;
    bool finished_ = false;
    unsigned long long savedChanges_ = 0;
};

}  // namespace tovo::desktop
