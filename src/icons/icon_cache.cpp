#include "icons/icon_cache.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "icons/icon_image.h"
#include "icons/icon_spec.h"
#include "platform/files.h"
#include "webhost/item_id.h"

namespace tovo::icons {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// A job writes "<id>.png.job" beside the cache file and renames it when done; a helper that died
// or a program that quit halfway leaves it behind. Only files older than any job may run (five
// seconds) go, so one that a job of another copy of the program still writes is left alone.
void RemoveLeftoverJobFiles(const std::string& folder) {
    constexpr std::string_view kSuffix = ".png.job";
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const std::string& name : sys::ListFiles(folder)) {
        if (!name.ends_with(kSuffix) ||
            !webhost::IsItemId(std::string_view(name).substr(0, name.size() - kSuffix.size())))
            continue;
        const std::string path = folder + name;
        std::error_code error;
        const auto written = std::filesystem::last_write_time(
            std::filesystem::path(std::u8string(path.begin(), path.end())), error);
        if (!error && now - written > std::chrono::minutes(1)) sys::RemoveFile(path);
    }
}

}  // namespace

// State the worker threads share with the cache; it outlives the cache while a worker runs.
struct IconCache::Shared {
    IconCacheOptions options;
    std::shared_ptr<platform::IconJobRunner> runner;
    std::string folder;

    struct Job {
        std::string itemId;
        std::string spec;
        unsigned long long generation = 0;  // the item's generation when the job was asked for
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    std::set<std::string, std::less<>>
        running;  // items whose job runs now: one job per item at a time
    // Per item, the number of the latest request that may write its cache file (a queued job, a
    // file made at once, a deletion). A job finishing under an older number is stale: what it
    // made is thrown away, so it never replaces a newer picture or brings back a deleted file.
    std::map<std::string, unsigned long long, std::less<>> generations;
    unsigned long long nextGeneration = 0;
    bool stopping = false;
    int workersStarted = 0;
    std::atomic<int> extractions{0};

    // UI thread only: jobs not yet finished per item, and who waits for them.
    struct Pending {
        int jobs = 0;
        bool lastWritten = false;
        std::vector<std::function<void(bool)>> waiters;
    };
    std::map<std::string, Pending, std::less<>> pending;
    std::set<std::string, std::less<>> failed;  // items whose last background attempt wrote nothing
    bool alive = true;

    platform::IconJobResult RunJob(const std::string& spec, const std::string& out) {
        extractions.fetch_add(1);
        return runner->Run(spec, out, options.pixels);
    }

    // A new generation for an item (mutex held): every job asked for before it becomes stale.
    unsigned long long Supersede(std::string_view itemId) {
        const unsigned long long g = ++nextGeneration;
        generations[std::string(itemId)] = g;
        return g;
    }
    bool Current(const Job& job) const {
        auto it = generations.find(job.itemId);
        return it != generations.end() && it->second == job.generation;
    }

    // UI thread: one job of the item has ended (made, failed, dropped or stale). Answers the
    // waiters once none is left; `written` is nothing for a job whose result no longer counts.
    void JobEnded(const std::string& id, std::optional<bool> written, const std::string& file) {
        auto it = pending.find(id);
        if (it == pending.end()) return;
        Pending& p = it->second;
        if (written) {
            p.lastWritten = *written;
            if (*written)
                failed.erase(id);
            else
                failed.insert(id);
        } else {
            p.lastWritten = sys::FileExists(file);
        }
        if (--p.jobs > 0) return;
        const bool result = p.lastWritten;
        std::vector<std::function<void(bool)>> waiters = std::move(p.waiters);
        pending.erase(it);
        for (auto& w : waiters) w(result);
    }
};

IconCache::IconCache(IconCacheOptions options, std::shared_ptr<platform::IconJobRunner> runner)
    : shared_(std::make_shared<Shared>()) {
    const char sep = sys::PathSeparator();
    std::string folder = options.cacheDir;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += sep;
    folder += std::string("icon") + sep;
    if (options.pixels <= 0) options.pixels = 48;
    if (options.workers <= 0) options.workers = 1;
    shared_->options = std::move(options);
    shared_->runner = std::move(runner);
    shared_->folder = std::move(folder);
    RemoveLeftoverJobFiles(shared_->folder);
}

IconCache::~IconCache() {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stopping = true;
        shared_->queue.clear();
    }
    shared_->wake.notify_all();
    shared_->alive = false;
}

const std::string& IconCache::folder() const {
    return shared_->folder;
}

std::string IconCache::CacheFile(std::string_view itemId) const {
    return shared_->folder + std::string(itemId) + ".png";
}

int IconCache::extractions() const {
    return shared_->extractions.load();
}

IconCache::Plan IconCache::PlanFor(std::string_view spec) const {
    if (spec.starts_with('$')) return Plan::Skip;
    if (EqualsNoCase(spec, "URL:|")) return Plan::Refuse;
    const IconSpec s = SplitIconSpec(spec);
    const std::string& source = s.file.empty() ? s.target : s.file;
    if (source.empty() || StartsWithNoCase(source, "URL:")) return Plan::Refuse;
    return TargetExists(source) ? Plan::Make : Plan::Refuse;
}

bool IconCache::TargetExists(std::string_view target) const {
    std::string path = ResolveOnPath(std::string(target));
    return !path.empty() && (sys::FileExists(path) || sys::DirectoryExists(path));
}

std::string IconCache::IconImage(std::string_view spec) {
    if (PlanFor(spec) != Plan::Make || !sys::MakeDirectories(shared_->folder)) return {};
    // The extraction process writes a temporary file of its own beside the cache files.
    static std::atomic<unsigned> counter{0};
    const std::string temp = shared_->folder + "preview-" + std::to_string(counter.fetch_add(1)) +
                             "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".tmp";
    std::string bytes;
    if (shared_->RunJob(std::string(spec), temp) == platform::IconJobResult::Written)
        bytes = sys::ReadFile(temp).value_or(std::string());
    sys::RemoveFile(temp);
    return bytes;
}

bool IconCache::CreateIconCache(std::string_view itemId, std::string_view spec) {
    if (!webhost::IsItemId(itemId)) return false;
    switch (PlanFor(spec)) {
        case Plan::Skip: return true;
        case Plan::Refuse: return false;
        case Plan::Make: break;
    }
    if (!sys::MakeDirectories(shared_->folder)) return false;
    // Made now, so newer than anything still waiting or running for the item.
    DropJobs(itemId);
    return shared_->RunJob(std::string(spec), CacheFile(itemId)) ==
           platform::IconJobResult::Written;
}

void IconCache::DeleteIconCache(std::string_view itemId) {
    if (!webhost::IsItemId(itemId)) return;
    DropJobs(itemId);
    sys::RemoveFile(CacheFile(itemId));
}

void IconCache::DropJobs(std::string_view itemId) {
    int dropped = 0;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->Supersede(itemId);
        const auto end = std::remove_if(shared_->queue.begin(), shared_->queue.end(),
                                        [&](const Shared::Job& j) { return j.itemId == itemId; });
        dropped = static_cast<int>(shared_->queue.end() - end);
        shared_->queue.erase(end, shared_->queue.end());
    }
    const std::string id(itemId);
    for (int i = 0; i < dropped; ++i) shared_->JobEnded(id, std::nullopt, CacheFile(itemId));
}

bool IconCache::QueueIconCache(std::string_view itemId, std::string_view spec) {
    if (!webhost::IsItemId(itemId)) return false;
    switch (PlanFor(spec)) {
        case Plan::Skip: return true;
        case Plan::Refuse: return false;
        case Plan::Make: break;
    }
    if (!shared_->options.postToUi) return CreateIconCache(itemId, spec);
    if (!sys::MakeDirectories(shared_->folder)) return false;
    bool merged = false;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        // The newest request wins: a job of the item still running is stale from now on, and one
        // still waiting takes the newer spec instead of a second job.
        const unsigned long long generation = shared_->Supersede(itemId);
        for (Shared::Job& waiting : shared_->queue) {
            if (waiting.itemId == itemId) {
                waiting.spec = spec;
                waiting.generation = generation;
                merged = true;
                break;
            }
        }
        if (!merged) shared_->queue.push_back({std::string(itemId), std::string(spec), generation});
    }
    if (!merged) shared_->pending[std::string(itemId)].jobs += 1;
    if (auto it = shared_->failed.find(itemId); it != shared_->failed.end())
        shared_->failed.erase(it);
    StartWorkers();
    shared_->wake.notify_one();
    return true;
}

bool IconCache::IsPending(std::string_view itemId) const {
    auto it = shared_->pending.find(itemId);
    return it != shared_->pending.end() && it->second.jobs > 0;
}

bool IconCache::LastAttemptFailed(std::string_view itemId) const {
    return shared_->failed.count(itemId) != 0;
}

void IconCache::WhenReady(std::string_view itemId, std::function<void(bool)> done) {
    auto it = shared_->pending.find(itemId);
    if (it == shared_->pending.end() || it->second.jobs == 0) {
        done(sys::FileExists(CacheFile(itemId)));
        return;
    }
    it->second.waiters.push_back(std::move(done));
}

void IconCache::StartWorkers() {
    std::shared_ptr<Shared> shared = shared_;
    std::lock_guard<std::mutex> lock(shared->mutex);
    while (shared->workersStarted < shared->options.workers) {
        shared->workersStarted += 1;
        std::thread([shared] {
            for (;;) {
                Shared::Job job;
                {
                    std::unique_lock<std::mutex> jobLock(shared->mutex);
                    // The first waiting job whose item has no job running (jobs of one item run
                    // in the order they were asked for, never side by side).
                    auto next = shared->queue.end();
                    shared->wake.wait(jobLock, [&] {
                        if (shared->stopping) return true;
                        next = std::find_if(shared->queue.begin(), shared->queue.end(),
                                            [&](const Shared::Job& j) {
                                                return shared->running.count(j.itemId) == 0;
                                            });
                        return next != shared->queue.end();
                    });
                    if (shared->stopping) return;
                    job = std::move(*next);
                    shared->queue.erase(next);
                    shared->running.insert(job.itemId);
                }
                // Made beside the cache file and put in its place only while the job is still
                // the item's latest request (checked and renamed under the lock, so a deletion
                // or a newer picture made meanwhile always wins).
                const std::string out = shared->folder + job.itemId + ".png";
                const std::string made = out + ".job";
                const bool written =
                    shared->RunJob(job.spec, made) == platform::IconJobResult::Written;
                std::optional<bool> result;
                {
                    std::lock_guard<std::mutex> doneLock(shared->mutex);
                    shared->running.erase(job.itemId);
                    if (shared->Current(job)) result = written && sys::RenameFile(made, out);
                }
                sys::RemoveFile(made);
                shared->wake.notify_all();
                shared->options.postToUi([shared, id = job.itemId, result, out] {
                    if (shared->alive) shared->JobEnded(id, result, out);
                });
            }
        }).detach();
    }
}

}  // namespace tovo::icons
