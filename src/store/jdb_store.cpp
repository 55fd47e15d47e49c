#include "store/jdb_store.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/hash.h"
#include "platform/timer_port.h"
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

}  // namespace

std::string BackupFileName(const sys::LocalTime& time) {
    return "JDB-" + Stamp(time) + ".json";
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

bool JdbStore::MoveDamagedFileAside() {
    if (!sys::MakeDirectories(backupDir_)) return false;
    const std::string base = "JDB-damaged-" + Stamp(clock_.now());
    for (int n = 0; n < 1000; ++n) {
        std::string name = base + (n == 0 ? std::string() : "-" + std::to_string(n)) + ".json";
        const std::string target = BackupPath(name);
        if (sys::FileExists(target) || sys::DirectoryExists(target)) continue;
        return sys::RenameFile(dbPath_, target);
    }
    return false;
}

bool JdbStore::Save(std::string_view text) {
    if (!IsDocument(text)) return false;
    if (auto old = sys::ReadFile(dbPath_)) {
        const std::string oldText = DecodeStoredText(*old);
        if (!IsBlank(oldText) && !IsJsonText(oldText) && !MoveDamagedFileAside()) return false;
    }
    return sys::WriteFileAtomic(dbPath_, EncodeStoredText(text));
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
    return timers.Arm(kBackupTimerId, kBackupIntervalMs, [this] { BackupTick(); });
}

}  // namespace tovo::store
