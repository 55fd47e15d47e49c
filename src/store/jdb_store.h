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
#include <vector>

#include "platform/files.h"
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

/// A name that can only mean a file inside bak/: not empty, ending in ".json", without folder
/// separators, drive or stream colons, control characters or "..".
bool IsPlainBackupName(std::string_view name);

/// One entry of bak/ as the restore list shows it.
struct BackupEntry {
    std::string name;        ///< the file name in bak/
    std::string date;        ///< "yyyy-MM-dd hh:mm:ss" from a timed backup's name, else ""
    std::int64_t age = 0;    ///< creation time in seconds, 0 when unknown
    bool usable = false;     ///< holds an item database
    std::size_t groups = 0;  ///< when usable
    std::size_t items = 0;   ///< when usable
};

/// The backups as a JSON array of {"name", "date", "groups", "items"} objects (the counts are
/// -1 for a file that holds no item database), in the given order.
std::string BackupListJson(const std::vector<BackupEntry>& backups);

/// What a page's save did besides writing its text.
struct SaveMerge {
    std::size_t conflicts = 0;  ///< items changed on both sides; ours were kept
    std::string conflictCopy;   ///< with conflicts: the path of the copy that keeps theirs
};

/// Why a restore failed.
enum class RestoreResult {
    Done,
    BadName,      ///< the name could point outside bak/
    Missing,      ///< no such backup
    NotDatabase,  ///< the backup holds no item database
    KeepFailed,   ///< the current file could not be kept as a backup first (nothing changed)
    WriteFailed,  ///< the database could not be replaced (the kept copy stays)
};

class JdbStore {
public:
    static constexpr unsigned kBackupTimerId = 0x4A44;     ///< window timer id of the backups
    static constexpr unsigned kBackupIntervalMs = 600000;  ///< ten minutes
    static constexpr std::size_t kBackupLimit = 10;        ///< entries kept in bak/

    /// `dbPath` is the database file, `backupDir` its backup folder (with or without a trailing
    /// separator).
    JdbStore(std::string dbPath, std::string backupDir, BackupClock clock = {});

    /// The text of the file (UTF-8, BOM or GBK storage), or an empty text when it is missing or
    /// unreadable.
    std::string Load() const;

    /// "JDB" "load" from the launcher page: as Load, and remembers the file as the version the
    /// page's edits start from, so that a later save can tell whether another program replaced
    /// the file meanwhile.
    std::string LoadForPage();

    /// "JDB" "save": replaces the file atomically with `text` (GBK when every character fits,
    /// else UTF-8 with BOM). Returns false, leaving the file as it was, when `text` is not a JSON
    /// object or array text (an absent argument arrives as "undefined") or the write fails. When
    /// the file on disk is not JSON (damaged), it is first moved to bak/ as
    /// "JDB-damaged-yyyyMMdd_hhmmss.json" (kept forever); when that move fails, nothing is written
    /// and the result is false.
    ///
    /// After LoadForPage, a file that another program changed since the page loaded or last saved
    /// it is merged with `text` (store/jdb_merge.h) and the merge is written; with conflicts the
    /// other program's file is first kept beside the database as
    /// "JDB.conflict-yyyyMMdd_hhmmss.json". The merge listener then hears of it (the page must load
    /// the merged text).
    ///
    /// The new file trades places with the old one (sys::SwapFileAtomic): a version another
    /// program put there after the save read the file comes back out and is merged in the same
    /// way, so none is overwritten unseen.
    bool Save(std::string_view text);

    /// Hears of every save that merged another program's change.
    void SetMergeListener(std::function<void(const SaveMerge&)> listener) {
        mergeListener_ = std::move(listener);
    }

    /// The file on disk compared with what the page last loaded or saved.
    enum class DiskState {
        Known,    ///< the same bytes (or the page has not loaded yet)
        Changed,  ///< another program wrote a database
        Damaged,  ///< another program wrote something that is no database (kept out)
        Missing,  ///< the file is gone
    };
    DiskState CheckDisk() const;

    /// Merges the sync tool's conflict copy `name` (a file beside the database, see
    /// IsSyncConflictName) into the database, with no common version (so nothing counts as
    /// removed; items changed in both keep the database's version), then moves the copy into
    /// bak/. Returns false, changing nothing, for any other name or a copy that holds no item
    /// database. The page must load again.
    bool MergeCopy(std::string_view name);

    /// The backups in bak/, newest first (by creation time, then by name).
    std::vector<BackupEntry> Backups() const;

    /// Puts backup `name` (a file name in bak/) in place of the database: the current file is
    /// first kept as a new timed backup, then replaced atomically. The page must load again.
    RestoreResult Restore(std::string_view name);

    /// One backup tick: prunes the oldest entry when bak/ holds ten or more backups, then copies
    /// the database there when its MD5 digest differs from the newest backup's. Silent; a missing
    /// database does nothing (bak/ is not even created).
    void BackupTick();

    /// Arms the backup timer (restarting its ten minutes) when `armed`, else kills it. The store
    /// must outlive the armed timer. Returns false when the timer could not be armed.
    bool SetBackupTimer(platform::TimerPort& timers, bool armed);

    /// Another period for the backup timer (the end-to-end tests cannot wait ten minutes); takes
    /// effect at the next arming. 0 keeps the ten minutes.
    void SetBackupInterval(unsigned ms) { backupIntervalMs_ = ms != 0 ? ms : kBackupIntervalMs; }

    /// Puts a save's bytes in the file's place and hands back what was there (sys::SwapFileAtomic
    /// by default). Tests stand in their own to act at the last instant or to play a file system
    /// that cannot trade places.
    using Replacer = std::function<std::optional<sys::Displaced>(
        const std::string&, std::string_view, const std::function<bool()>&)>;
    void SetReplacer(Replacer replacer) { replace_ = std::move(replacer); }

    const std::string& dbPath() const { return dbPath_; }
    const std::string& backupDir() const { return backupDir_; }

private:
    std::string BackupPath(std::string_view name) const;
    bool MoveDamagedFileAside();
    // A free name in `dir` from `stem` + ".json", numbered when taken; empty when none is free.
    std::string FreeName(const std::string& dir, const std::string& stem) const;
    // Folds versions that another program put in place after `expected` was read, and that the
    // swap of `placed` (with text `placedText`) took out, into the file. Keeps any version it
    // cannot fold in beside the file or in bak/; records merges and conflicts in `merge`. Returns
    // the bytes left in place.
    std::string FoldInDisplaced(sys::Displaced displaced, std::optional<std::string> expected,
                                std::string placed, std::string placedText,
                                std::optional<SaveMerge>& merge);
    // Keeps a version of the file that could not be merged: a database as a conflict copy beside
    // the file (returns its path), anything else in bak/ as damaged (returns an empty text).
    std::string KeepVersion(const std::string& bytes);

    std::string dbPath_;
    std::string backupDir_;  // ends in a separator
    BackupClock clock_;
    unsigned backupIntervalMs_ = kBackupIntervalMs;
    // The file as the page last loaded or saved it: its bytes (nothing before the first load, an
    // empty text for a missing file) and its text, the common version of the next merge.
    std::optional<std::string> pageBytes_;
    std::string pageText_;
    bool pageStale_ = false;  // a merge was written that the page has not loaded yet
    std::function<void(const SaveMerge&)> mergeListener_;
    Replacer replace_ = [](const std::string& path, std::string_view bytes,
                           const std::function<bool()>& beforeRename) {
        return sys::SwapFileAtomic(path, bytes, beforeRename);
    };
};

}  // namespace tovo::store
