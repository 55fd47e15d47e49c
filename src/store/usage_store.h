#pragma once
// What search has learned: the usage file `usage.json` of the cache folder, kept apart from the
// item database so that stays as it always was. The page owns the records; the host checks
// what it is given, caps it and writes it whole and atomically.
#include <cstddef>
#include <string>
#include <string_view>

namespace tovo::store {

class UsageStore {
public:
    /// The only version written and read.
    static constexpr int kVersion = 1;
    /// Records kept; past this the oldest picks are dropped.
    static constexpr std::size_t kMaxRecords = 5000;
    /// Largest file read or written; a larger one was not written by us.
    static constexpr unsigned long long kMaxBytes = 2ull << 20;

    /// `cacheDir` (the program's cache folder) ends in the folder separator.
    explicit UsageStore(std::string cacheDir);

    /// The usage document as JSON text, or "" when there is none. A file that is damaged, too
    /// large or of another version is moved aside (to "usage.json.bad") and reads as "".
    std::string Load() const;
    /// Checks `json` ({"version":1,"records":[{q, id, n, s, t}, …]}), keeps the kMaxRecords
    /// most recent valid records and replaces the file. Returns false, writing nothing, when the
    /// text is not such a document or the file cannot be written.
    bool Save(std::string_view json) const;
    /// Forgets everything: removes the file. Returns true when it is gone.
    bool Clear() const;
    /// Takes the usage file of another cache folder (ending in the separator) when this store has
    /// none yet; the other file is left in place, and one that Save would refuse is not taken.
    /// Returns true when a file was taken.
    bool CopyFrom(const std::string& otherCacheDir) const;

    const std::string& path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

}  // namespace tovo::store
