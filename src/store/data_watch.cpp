#include "store/data_watch.h"

#include <utility>

#include "platform/file_watch_port.h"
#include "platform/timer_port.h"

namespace tovo::store {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool SameName(std::string_view a, std::string_view b) {
    return Lower(a) == Lower(b);
}

}  // namespace

bool IsSyncConflictName(std::string_view name) {
    const std::string lower = Lower(name);
    if (!lower.starts_with("jdb") || !lower.ends_with(".json")) return false;
    return lower.starts_with("jdb.sync-conflict-") ||
           (lower.starts_with("jdb (") && lower.find("conflicted copy") != std::string::npos);
}

DataWatch::DataWatch(platform::FileWatchPort& files, platform::TimerPort& timers, unsigned timerId,
                     DataWatchHandlers handlers)
    : files_(files), timers_(timers), timerId_(timerId), handlers_(std::move(handlers)) {}

DataWatch::~DataWatch() {
    files_.Stop();
    if (armed_) timers_.Kill(timerId_);
}

bool DataWatch::Start(const std::string& dataDir, const std::string& dbName,
                      const std::string& cfgName) {
    dbName_ = dbName;
    cfgName_ = cfgName;
    return files_.Watch(dataDir, [this](const std::string& name) { OnChanged(name); });
}

void DataWatch::OnChanged(const std::string& name) {
    // Names compare without letter case: Windows folders do, and a sync tool may change it.
    if (SameName(name, dbName_))
        database_ = true;
    else if (SameName(name, cfgName_))
        settings_ = true;
    else if (IsSyncConflictName(name))
        conflicts_.insert(name);
    else
        return;  // temporary files of atomic saves, backups, caches
    if (armed_) {
        moreSinceTick_ = true;
        return;
    }
    armed_ = timers_.Arm(timerId_, kPeriodMs, [this] { OnTimer(); });
    moreSinceTick_ = false;
    waited_ = 0;
    if (!armed_) OnTimer();  // no timer: handed on at once rather than never
}

void DataWatch::OnTimer() {
    if (moreSinceTick_ && waited_ < kMaxWaitPeriods) {
        // Still being written: wait for a quiet period, but not for ever.
        moreSinceTick_ = false;
        ++waited_;
        return;
    }
    if (armed_) timers_.Kill(timerId_);
    armed_ = false;
    const bool database = std::exchange(database_, false);
    const bool settings = std::exchange(settings_, false);
    const std::set<std::string> conflicts = std::exchange(conflicts_, {});
    if (database && handlers_.database) handlers_.database();
    if (settings && handlers_.settings) handlers_.settings();
    if (handlers_.syncConflict)
        for (const std::string& name : conflicts) handlers_.syncConflict(name);
}

}  // namespace tovo::store
