#include "store/jdb_store.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/hash.h"
#include "platform/timer_port.h"
#include "store/data_watch.h"
#include "store/jdb_merge.h"
#include "store/stored_text.h"

namespace tovo::store {
namespace {

constexpr std::string_view kDamagedPrefix = "jdb-damaged-";

std::string ToLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string Stamp(const sys::LocalTime& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return buf;
}

bool IsJsonText(std::string_view text) {
    return nlohmann::json::accept(text.begin(), text.end());
}

// A database document: a JSON object (or array) text. Plain values such as "null" or
// "undefined" (an absent argument) are never stored over the user's items.
bool IsDocument(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || (text[first] != '{' && text[first] != '[')) return false;
    return IsJsonText(text);
}

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The backup set: plain files ending in ".json" (any letter case), set-aside damaged databases
// excepted. Sorted by name so that ties in age resolve the same way everywhere.
std::vector<std::string> BackupSet(const std::string& dir) {
    std::vector<std::string> names;
    for (std::string& name : sys::ListFiles(dir)) {
        const std::string lower = ToLower(name);
        if (lower.ends_with(".json") && !lower.starts_with(kDamagedPrefix))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "yyyy-MM-dd hh:mm:ss" from a timed backup's name ("JDB-20240315_201502.json", also with a
// "-n" after the stamp), else "".
std::string DateOfName(std::string_view name) {
    if (name.size() < 24 || !name.starts_with("JDB-") || name[12] != '_') return {};
    const std::string_view day = name.substr(4, 8), time = name.substr(13, 6);
    if (!IsDigits(day) || !IsDigits(time)) return {};
    std::string out;
    out.append(day.substr(0, 4)).append("-").append(day.substr(4, 2)).append("-");
    out.append(day.substr(6, 2)).append(" ").append(time.substr(0, 2)).append(":");
    out.append(time.substr(2, 2)).append(":").append(time.substr(4, 2));
    return out;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string BackupFileName(const sys::LocalTime& time) {
    return "JDB-" + Stamp(time) + ".json";
}

bool IsPlainBackupName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.find("..") != std::string_view::npos)
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return ToLower(name).ends_with(".json");
}

std::string BackupListJson(const std::vector<BackupEntry>& backups) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const BackupEntry& e : backups) {
        const auto count = [&](std::size_t n) {
            return e.usable ? static_cast<std::int64_t>(n) : std::int64_t{-1};
        };
        list.push_back({{"name", e.name},
                        {"date", e.date},
                        {"groups", count(e.groups)},
                        {"items", count(e.items)}});
    }
    return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

JdbStore::JdbStore(std::string dbPath, std::string backupDir, BackupClock clock)
    : dbPath_(std::move(dbPath)), backupDir_(std::move(backupDir)), clock_(std::move(clock)) {
    if (!backupDir_.empty() && backupDir_.back() != '/' && backupDir_.back() != '\\')
        backupDir_ += sys::PathSeparator();
}

std::string JdbStore::BackupPath(std::string_view name) const {
    return backupDir_ + std::string(name);
}

std::string JdbStore::Load() const {
    auto bytes = sys::ReadFile(dbPath_);
    if (!bytes) return {};
    return DecodeStoredText(*bytes);
}

std::string JdbStore::LoadForPage() {
    auto bytes = sys::ReadFile(dbPath_);
    pageBytes_ = bytes.value_or(std::string());
    pageText_ = DecodeStoredText(*pageBytes_);
    pageStale_ = false;
    return pageText_;
}

std::string JdbStore::FreeName(const std::string& dir, const std::string& stem) const {
    for (int n = 0; n < 1000; ++n) {
        std::string path =
            dir + stem + (n == 0 ? std::string() : "-" + std::to_string(n)) + ".json";
        if (!sys::FileExists(path) && !sys::DirectoryExists(path)) return path;
    }
    return {};
}

bool JdbStore::MoveDamagedFileAside() {
    if (!sys::MakeDirectories(backupDir_)) return false;
    const std::string target = FreeName(backupDir_, "JDB-damaged-" + Stamp(clock_.now()));
    return !target.empty() && sys::RenameFile(dbPath_, target);
}

bool JdbStore::Save(std::string_view text) {
    if (!IsDocument(text)) return false;
    // Another program may replace the file while this save merges and flushes: the swap then
    // waits for a fresh look (the last attempt writes regardless, so a busy writer cannot stall
    // us; what it swaps out is folded in afterwards).
    constexpr int kAttempts = 4;
    for (int attempt = 1;; ++attempt) {
        std::string written(text);
        std::optional<SaveMerge> merge;
        std::optional<std::string> old = sys::ReadFile(dbPath_);
        if (old) {
            const std::string oldText = DecodeStoredText(*old);
            const bool changedMeanwhile = pageBytes_ && (pageStale_ || *old != *pageBytes_);
            std::optional<JdbMerge> merged;
            if (!IsBlank(oldText) && IsJsonText(oldText) && changedMeanwhile)
                merged = MergeJdb(pageText_, text, oldText);
            if (IsBlank(oldText) || (IsJsonText(oldText) && !changedMeanwhile)) {
                // nothing to keep
            } else if (!merged) {
                // Not JSON, or JSON but no item database: kept aside.
                if (!MoveDamagedFileAside()) return false;
                old.reset();
            } else {
                merge = SaveMerge{merged->conflicts, {}};
                if (merged->conflicts > 0) {
                    merge->conflictCopy =
                        FreeName(FolderOf(dbPath_), "JDB.conflict-" + Stamp(clock_.now()));
                    if (merge->conflictCopy.empty() ||
                        !sys::WriteFileAtomic(merge->conflictCopy, *old))
                        return false;
                }
                written = std::move(merged->text);
            }
        }
        std::string bytes = EncodeStoredText(written);
        bool replaced = false;
        const auto unchanged = [&] {
            replaced = attempt < kAttempts && sys::ReadFile(dbPath_) != old;
            return !replaced;
        };
        std::optional<sys::Displaced> displaced = replace_(dbPath_, bytes, unchanged);
        if (!displaced) {
            if (merge && !merge->conflictCopy.empty()) sys::RemoveFile(merge->conflictCopy);
            if (replaced) continue;
            return false;
        }
        bytes = FoldInDisplaced(std::move(*displaced), std::move(old), std::move(bytes),
                                std::move(written), merge);
        if (pageBytes_) {
            pageBytes_ = std::move(bytes);
            // After a merge the page still holds its own text until it loads the merged one: its
            // next save merges again, from that text.
            pageText_ = std::string(text);
            pageStale_ = pageStale_ || merge.has_value();
        }
        if (merge && mergeListener_) mergeListener_(*merge);
        return true;
    }
}

std::string JdbStore::FoldInDisplaced(sys::Displaced displaced, std::optional<std::string> expected,
                                      std::string placed, std::string placedText,
                                      std::optional<SaveMerge>& merge) {
    // Each round puts a merge in place and takes out whatever another program wrote meanwhile;
    // a writer that keeps replacing the file faster than we merge gets its last version kept
    // beside the file instead.
    constexpr int kRounds = 8;
    for (int round = 0; displaced.exact && displaced.bytes != expected; ++round) {
        // A file removed at the last instant: the save stands in its place, as it would a moment
        // later.
        if (!displaced.bytes) break;
        const std::string theirs = DecodeStoredText(*displaced.bytes);
        const std::string base = expected ? DecodeStoredText(*expected) : std::string();
        std::optional<JdbMerge> merged;
        if (round < kRounds && CountJdb(theirs)) merged = MergeJdb(base, placedText, theirs);
        if (!merged) {
            const std::string copy = KeepVersion(*displaced.bytes);
            if (!copy.empty()) {
                if (!merge) merge = SaveMerge{};
                merge->conflicts += 1;
                if (merge->conflictCopy.empty()) merge->conflictCopy = copy;
            }
            break;
        }
        if (!merge) merge = SaveMerge{};
        if (merged->conflicts > 0) {
            const std::string copy = KeepVersion(*displaced.bytes);
            merge->conflicts += merged->conflicts;
            if (merge->conflictCopy.empty()) merge->conflictCopy = copy;
        }
        std::string bytes = EncodeStoredText(merged->text);
        std::optional<sys::Displaced> next = replace_(dbPath_, bytes, {});
        if (!next) {
            // Ours stays in place; theirs must not vanish with the failed write.
            KeepVersion(*displaced.bytes);
            break;
        }
        expected = std::move(placed);
        placed = std::move(bytes);
        placedText = std::move(merged->text);
        displaced = std::move(*next);
    }
    return placed;
}

std::string JdbStore::KeepVersion(const std::string& bytes) {
    if (CountJdb(DecodeStoredText(bytes))) {
        const std::string copy = FreeName(FolderOf(dbPath_), "JDB.conflict-" + Stamp(clock_.now()));
        if (!copy.empty() && sys::WriteFileAtomic(copy, bytes)) return copy;
    }
    if (sys::MakeDirectories(backupDir_)) {
        const std::string aside = FreeName(backupDir_, "JDB-damaged-" + Stamp(clock_.now()));
        if (!aside.empty()) sys::WriteFileAtomic(aside, bytes);
    }
    return {};
}

JdbStore::DiskState JdbStore::CheckDisk() const {
    if (!pageBytes_) return DiskState::Known;
    auto bytes = sys::ReadFile(dbPath_);
    if (!bytes) return DiskState::Missing;
    if (*bytes == *pageBytes_) return DiskState::Known;
    return CountJdb(DecodeStoredText(*bytes)) ? DiskState::Changed : DiskState::Damaged;
}

bool JdbStore::MergeCopy(std::string_view name) {
    if (!IsSyncConflictName(name) || !IsPlainBackupName(name)) return false;
    const std::string copyPath = FolderOf(dbPath_) + std::string(name);
    auto copy = sys::ReadFile(copyPath);
    if (!copy) return false;
    const std::string theirs = DecodeStoredText(*copy);
    if (!CountJdb(theirs)) return false;
    const std::string ours = Load();
    std::string merged = theirs;
    if (CountJdb(ours)) {
        std::optional<JdbMerge> m = MergeJdb({}, ours, theirs);
        if (!m) return false;
        merged = std::move(m->text);
    }
    if (!sys::WriteFileAtomic(dbPath_, EncodeStoredText(merged))) return false;
    // Out of the way, so it is not offered again, yet still at hand among the backups.
    if (sys::MakeDirectories(backupDir_)) {
        std::string stem(name.substr(0, name.size() - 5));
        const std::string target = FreeName(backupDir_, stem);
        if (!target.empty()) sys::RenameFile(copyPath, target);
    }
    return true;
}

std::vector<BackupEntry> JdbStore::Backups() const {
    std::vector<BackupEntry> out;
    for (std::string& name : BackupSet(backupDir_)) {
        if (name.starts_with('.')) continue;
        BackupEntry e;
        e.date = DateOfName(name);
        e.age = clock_.fileAge(BackupPath(name)).value_or(0);
        if (auto bytes = sys::ReadFile(BackupPath(name))) {
            if (auto counts = CountJdb(DecodeStoredText(*bytes))) {
                e.usable = true;
                e.groups = counts->groups;
                e.items = counts->items;
            }
        }
        e.name = std::move(name);
        out.push_back(std::move(e));
    }
    std::stable_sort(out.begin(), out.end(), [](const BackupEntry& a, const BackupEntry& b) {
        return a.age != b.age ? a.age > b.age : a.name > b.name;
    });
    return out;
}

RestoreResult JdbStore::Restore(std::string_view name) {
    if (!IsPlainBackupName(name)) return RestoreResult::BadName;
    auto bytes = sys::ReadFile(BackupPath(name));
    if (!bytes) return RestoreResult::Missing;
    if (!CountJdb(DecodeStoredText(*bytes))) return RestoreResult::NotDatabase;
    if (auto current = sys::ReadFile(dbPath_)) {
        if (!sys::MakeDirectories(backupDir_)) return RestoreResult::KeepFailed;
        const std::string keep = FreeName(backupDir_, "JDB-" + Stamp(clock_.now()));
        if (keep.empty() || !sys::WriteFileAtomic(keep, *current)) return RestoreResult::KeepFailed;
    }
    return sys::WriteFileAtomic(dbPath_, *bytes) ? RestoreResult::Done : RestoreResult::WriteFailed;
}

void JdbStore::BackupTick() {
    if (!sys::FileExists(dbPath_)) return;
    sys::MakeDirectories(backupDir_);

    struct Entry {
        std::string name;
        std::optional<std::int64_t> age;
    };
    std::vector<Entry> entries;
    for (std::string& name : BackupSet(backupDir_)) {
        auto age = clock_.fileAge(BackupPath(name));
        entries.push_back({std::move(name), age});
    }
    // The first entry (in name order) with the smallest or largest age; names beginning with "."
    // count toward the limit but are never chosen.
    auto pick = [&](bool newest) -> std::vector<Entry>::iterator {
        auto best = entries.end();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->name.starts_with('.') || !it->age) continue;
            if (best == entries.end() || (newest ? *it->age > *best->age : *it->age < *best->age))
                best = it;
        }
        return best;
    };

    if (entries.size() >= kBackupLimit) {
        auto oldest = pick(false);
        if (oldest != entries.end() && sys::RemoveFile(BackupPath(oldest->name)))
            entries.erase(oldest);
    }

    auto newest = pick(true);
    std::string last;
    if (newest != entries.end())
        last = sys::ReadFile(BackupPath(newest->name)).value_or(std::string());
    auto current = sys::ReadFile(dbPath_);
    if (!current) return;

    const std::string a = sys::Md5Hex(*current);
    const std::string b = sys::Md5Hex(last);
    // Without a digest service the bytes themselves decide.
    const bool changed = (!a.empty() && !b.empty()) ? a != b : *current != last;
    if (changed) sys::WriteFileAtomic(BackupPath(BackupFileName(clock_.now())), *current);
}

bool JdbStore::SetBackupTimer(platform::TimerPort& timers, bool armed) {
    if (!armed) {
        timers.Kill(kBackupTimerId);
        return true;
    }
    return timers.Arm(kBackupTimerId, backupIntervalMs_, [this] { BackupTick(); });
}

}  // namespace tovo::store
