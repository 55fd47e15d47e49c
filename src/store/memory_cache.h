#pragma once
// The icon memory cache: icon image bytes by the page's cache key, kept across restarts in
// "MemoryCache.dat" of the cache folder (the page's keys themselves go to "MemoryCacheKey.json").
//
// File layout (32-bit little-endian integers, offsets from the start of the file):
//   "hash", key kind, value kind (3 integer, 10 text, 11 byte string), entry count N,
//   N pairs of words (key, value: the integer itself, or the offset of its data), then the data:
//   a text is its bytes and one zero byte; a byte string is 1, its length L and L bytes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tovo::store {

class MemoryCache {
public:
    /// Files larger than this are not read (they were not written by us).
    static constexpr std::size_t kMaxFileBytes = 512u * 1024u * 1024u;
    /// More entries than any panel has items many times over.
    static constexpr std::size_t kMaxEntries = 1u << 20;

    /// The bytes stored under `key`, or nothing.
    std::optional<std::string_view> Find(std::string_view key) const;
    /// Stores `bytes` under `key`, replacing an existing entry.
    void Store(std::string_view key, std::string_view bytes);
    std::size_t size() const { return entries_.size(); }
    void Clear() { entries_.clear(); }
    /// Counts the stores so far: tells whether the cache changed since it was last written.
    unsigned long long changes() const { return changes_; }

    /// The file content for the current entries (16 bytes and N = 0 when empty).
    std::string Serialize() const;
    /// Replaces the entries by those of a file's content. A content that is not a well-formed
    /// file (wrong magic or kinds, an offset or length past the end, too large) leaves the cache
    /// empty and returns false; nothing of it is trusted.
    bool Load(std::string_view file);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> entries_;
    unsigned long long changes_ = 0;
};

/// The two files of the memory cache in the cache folder `cacheDir`.
std::string MemoryCacheFile(const std::string& cacheDir);
std::string MemoryCacheKeyFile(const std::string& cacheDir);

/// Loads "MemoryCache.dat" of `cacheDir` into `cache`; a missing, unreadable or damaged file
/// leaves it empty. Returns false then.
bool LoadMemoryCache(const std::string& cacheDir, MemoryCache& cache);

/// Writes `cache` to "MemoryCache.dat" of `cacheDir`, keeping only entries whose key is one of the
/// values of `keysJson` (the page's map from item id to cache key), and writes `keysJson` to
/// "MemoryCacheKey.json" in the stored-text encoding; keys that are not a JSON object are
/// neither used nor written.
/// Both files are replaced atomically; the folder is made when missing. Returns false when a
/// write failed.
bool SaveMemoryCache(const std::string& cacheDir, MemoryCache& cache,
                     const std::optional<std::string>& keysJson);

}  // namespace tovo::store
