#pragma once
// The icon cache: one PNG file per item under "icon/" in the cache folder, made from the
// item's icon spec by an extraction that runs in a separate process (so a hanging or crashing
// extraction never takes the panel with it). Cache files are made in the background by a few
// worker threads; the UI thread learns about finished work through `postToUi`.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/icon_port.h"
#include "webhost/host_services.h"

namespace tovo::icons {

struct IconCacheOptions {
    std::string cacheDir;  ///< the program's cache folder; the icons live in cacheDir + "icon/"
    int pixels = 48;       ///< icon size in device pixels (48 at the standard scale)
    int workers = 2;       ///< background extractions running at once
    /// Runs a task on the UI thread (never blocks). Completions of background work go through it.
    std::function<void(std::function<void()>)> postToUi;
};

class IconCache final : public webhost::IconService {
public:
    /// Opens the cache; the unfinished job files that earlier runs left in its folder are removed.
    IconCache(IconCacheOptions options, std::shared_ptr<platform::IconJobRunner> runner);
    ~IconCache() override;
    IconCache(const IconCache&) = delete;
    IconCache& operator=(const IconCache&) = delete;

    /// The cache folder, ending in the separator.
    const std::string& folder() const;
    /// The cache file of an item id (the id must be a plain number).
    std::string CacheFile(std::string_view itemId) const;
    /// Extractions started so far (each one a job of the extraction process).
    int extractions() const;

    // webhost::IconService
    std::string IconImage(std::string_view spec) override;
    bool CreateIconCache(std::string_view itemId, std::string_view spec) override;
    void DeleteIconCache(std::string_view itemId) override;
    bool QueueIconCache(std::string_view itemId, std::string_view spec) override;
    bool IsPending(std::string_view itemId) const override;
    bool LastAttemptFailed(std::string_view itemId) const override;
    void WhenReady(std::string_view itemId, std::function<void(bool written)> done) override;
    bool TargetExists(std::string_view target) const override;

private:
    struct Shared;
    // What a spec asks for before any work: Skip (built-in target, nothing to make), Refuse (no
    // icon obtainable) or Make.
    enum class Plan { Skip, Refuse, Make };
    Plan PlanFor(std::string_view spec) const;
    // Makes every job of the item asked for so far stale; the waiting ones are dropped.
    void DropJobs(std::string_view itemId);
    void StartWorkers();

    std::shared_ptr<Shared> shared_;
};

}  // namespace tovo::icons
