#pragma once
// Watching the data folder for changes made by other programs (a sync tool, a second machine, an
// editor): the item database, the configuration file and the conflict copies sync tools leave.
// Bursts of events are gathered: a single change is handed on after one quiet period, and a file
// rewritten without pause is handed on at most once per kMaxWaitPeriods periods.
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace tovo::platform {
class FileWatchPort;
class TimerPort;
}  // namespace tovo::platform

namespace tovo::store {

/// A sync tool's copy of the database beside it, made when two machines changed it at once:
/// "JDB (conflicted copy ...).json", "JDB (... conflicted copy ...).json" or
/// "JDB.sync-conflict-....json" (any letter case).
bool IsSyncConflictName(std::string_view name);

/// What the watch hands on. Each may be empty.
struct DataWatchHandlers {
    /// JDB.json was created, replaced or removed (the receiver compares it with what it knows).
    std::function<void()> database;
    /// cfg.ini was created, replaced or removed.
    std::function<void()> settings;
    /// A sync tool's conflict copy of the database appeared or changed: its file name.
    std::function<void(const std::string& name)> syncConflict;
};

class DataWatch {
public:
    static constexpr unsigned kPeriodMs = 200;
    static constexpr unsigned kMaxWaitPeriods = 4;

    /// `files` and `timers` must outlive the watch; `timerId` is a timer id of the watch's own.
    DataWatch(platform::FileWatchPort& files, platform::TimerPort& timers, unsigned timerId,
              DataWatchHandlers handlers);
    ~DataWatch();
    DataWatch(const DataWatch&) = delete;
    DataWatch& operator=(const DataWatch&) = delete;

    /// Starts watching `dataDir` for `dbName` and `cfgName`. Returns false when it cannot be
    /// watched (the program then works as before, without live reload).
    bool Start(const std::string& dataDir, const std::string& dbName = "JDB.json",
               const std::string& cfgName = "cfg.ini");

    /// One file name reported by the folder watch.
    void OnChanged(const std::string& name);

private:
    void OnTimer();

    platform::FileWatchPort& files_;
    platform::TimerPort& timers_;
    unsigned timerId_;
    DataWatchHandlers handlers_;
    std::string dbName_, cfgName_;
    bool armed_ = false;
    bool moreSinceTick_ = false;
    unsigned waited_ = 0;
    bool database_ = false, settings_ = false;
    std::set<std::string> conflicts_;
};

}  // namespace tovo::store
