#pragma once
// The item database file JDB.json and its timed backups in bak/. The launcher page owns the
// document; the host stores the text the page sends and hands it back, and every ten minutes
// (while `autoBack` is on) copies the file into bak/ when it changed since the newest backup,
// keeping about ten copies.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/local_time.h"

namespace tovo::platform {
class TimerPort;
}

namespace tovo::store {

/// What the backups read from the system. The defaults are the real clock and file times.
struct BackupClock {
    std::function<sys::LocalTime()> now = sys::LocalNow;
    /// Age of a backup: creation time in seconds, nothing when unknown.
    std::function<std::optional<std::int64_t>(const std::string&)> fileAge = sys::FileCreationTime;
};

/// "JDB-" + yyyyMMdd + "_" + hhmmss (24-hour, zero-padded) + ".json".
std::string BackupFileName(const sys::LocalTime& time);

class JdbStore {
public:
    static constexpr unsigned kBackupTimerId = 0x4A44;     ///< window timer id of the backups
    static constexpr unsigned kBackupIntervalMs = 600000;  ///< ten minutes
    static constexpr std::size_t kBackupLimit = 10;        ///< entries kept in bak/

    /// `dbPath` is the database file, `backupDir` its backup folder (with or without a trailing
    /// separator).
    JdbStore(std::string dbPath, std::string backupDir, BackupClock clock = {});

    /// "JDB" "load": the text of the file (UTF-8, BOM or GBK storage), or an empty text when it is
    /// missing or unreadable.
    std::string Load() const;

    /// "JDB" "save": replaces the file atomically with `text` (GBK when every character fits,
    /// else UTF-8 with BOM). Returns false, leaving the file as it was, when `text` is not a JSON
    /// object or array text (an absent argument arrives as "undefined") or the write fails. When
    /// the file on disk is not JSON (damaged), it is first moved to bak/ as
    /// "JDB-damaged-yyyyMMdd_hhmmss.json" (kept forever); when that move fails, nothing is written
    /// and the result is false.
    bool Save(std::string_view text);

    /// One backup tick: prunes the oldest entry when bak/ holds ten or more backups, then copies
    /// the database there when its MD5 digest differs from the newest backup's. Silent; a missing
    /// database does nothing (bak/ is not even created).
    void BackupTick();

    /// Arms the backup timer (restarting its ten minutes) when `armed`, else kills it. The store
    /// must outlive the armed timer. Returns false when the timer could not be armed.
    bool SetBackupTimer(platform::TimerPort& timers, bool armed);

    const std::string& dbPath() const { return dbPath_; }
    const std::string& backupDir() const { return backupDir_; }

private:
    std::string BackupPath(std::string_view name) const;
    bool MoveDamagedFileAside();

    std::string dbPath_;
    std::string backupDir_;  // ends in a separator
    BackupClock clock_;
};

}  // namespace tovo::store
