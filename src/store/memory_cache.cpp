#include "store/memory_cache.h"

#include <cstdint>
#include <set>
#include <vector>

#include "platform/files.h"
#include "store/json_document.h"
#include "store/stored_text.h"

namespace tovo::store {
namespace {

constexpr std::uint32_t kInteger = 3;
constexpr std::uint32_t kText = 10;
constexpr std::uint32_t kBytes = 11;

void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

bool Get32(std::string_view file, std::size_t at, std::uint32_t& v) {
    if (at > file.size() || file.size() - at < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + i])) << (8 * i);
    return true;
}

// One item of the table: the word itself for an integer, the data at its offset otherwise.
bool ReadItem(std::string_view file, std::uint32_t kind, std::uint32_t word, std::string& out) {
    switch (kind) {
        case kInteger: out = std::to_string(static_cast<std::int32_t>(word)); return true;
        case kText: {
            if (word >= file.size()) return false;
            std::size_t end = file.find('\0', word);
            if (end == std::string_view::npos) return false;
            out.assign(file.substr(word, end - word));
            return true;
        }
        case kBytes: {
            std::uint32_t one = 0, length = 0;
            if (!Get32(file, word, one) || one != 1 || !Get32(file, std::size_t(word) + 4, length))
                return false;
            std::size_t start = std::size_t(word) + 8;
            if (start > file.size() || file.size() - start < length) return false;
            out.assign(file.substr(start, length));
            return true;
        }
        default: return false;
    }
}

std::string CacheDir(const std::string& cacheDir) {
    std::string dir = cacheDir;
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += sys::PathSeparator();
    return dir;
}

}  // namespace

std::optional<std::string_view> MemoryCache::Find(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return std::string_view(it->second);
}

void MemoryCache::Store(std::string_view key, std::string_view bytes) {
    ++changes_;
    auto it = entries_.find(key);
    if (it != entries_.end())
        it->second.assign(bytes);
    else
        entries_.emplace(std::string(key), std::string(bytes));
}

std::string MemoryCache::Serialize() const {
    std::string head = "hash";
    Put32(head, kText);
    Put32(head, kBytes);
    Put32(head, static_cast<std::uint32_t>(entries_.size()));
    std::string data;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> table;
    table.reserve(entries_.size());
    const std::size_t base = 16 + 8 * entries_.size();
    for (const auto& [key, value] : entries_) {
        std::uint32_t keyAt = static_cast<std::uint32_t>(base + data.size());
        // A key holding a zero byte could not be read back; the page's keys never do.
        data.append(key.substr(0, key.find('\0')));
        data += '\0';
        std::uint32_t valueAt = static_cast<std::uint32_t>(base + data.size());
        Put32(data, 1);
        Put32(data, static_cast<std::uint32_t>(value.size()));
        data += value;
        table.emplace_back(keyAt, valueAt);
    }
    for (auto [k, v] : table) {
        Put32(head, k);
        Put32(head, v);
    }
    return head + data;
}

bool MemoryCache::Load(std::string_view file) {
    entries_.clear();
    std::uint32_t keyKind = 0, valueKind = 0, count = 0;
    if (file.size() < 16 || file.size() > kMaxFileBytes || !file.starts_with("hash") ||
        !Get32(file, 4, keyKind) || !Get32(file, 8, valueKind) || !Get32(file, 12, count))
        return false;
    auto known = [](std::uint32_t k) { return k == kInteger || k == kText || k == kBytes; };
    if (!known(keyKind) || !known(valueKind) || count > kMaxEntries ||
        count > (file.size() - 16) / 8)
        return false;
    decltype(entries_) loaded;
    loaded.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t keyWord = 0, valueWord = 0;
        std::string key, value;
        if (!Get32(file, 16 + std::size_t(i) * 8, keyWord) ||
            !Get32(file, 20 + std::size_t(i) * 8, valueWord) ||
            !ReadItem(file, keyKind, keyWord, key) || !ReadItem(file, valueKind, valueWord, value))
            return false;
        loaded[std::move(key)] = std::move(value);
    }
    entries_ = std::move(loaded);
    return true;
}

std::string MemoryCacheFile(const std::string& cacheDir) {
    return CacheDir(cacheDir) + "MemoryCache.dat";
}

std::string MemoryCacheKeyFile(const std::string& cacheDir) {
    return CacheDir(cacheDir) + "MemoryCacheKey.json";
}

bool LoadMemoryCache(const std::string& cacheDir, MemoryCache& cache) {
    cache.Clear();
    const std::string path = MemoryCacheFile(cacheDir);
    std::optional<unsigned long long> size = sys::FileSize(path);
    if (!size || *size > MemoryCache::kMaxFileBytes) return false;
    std::optional<std::string> bytes = sys::ReadFile(path);
    return bytes && cache.Load(*bytes);
}

bool SaveMemoryCache(const std::string& cacheDir, MemoryCache& cache,
                     const std::optional<std::string>& keysJson) {
    if (!sys::MakeDirectories(CacheDir(cacheDir))) return false;
    // Keys that are not a JSON object (a page that did not answer sensibly) are not written.
    JsonDocument doc;
    const bool haveKeys = keysJson && doc.Parse(*keysJson) && doc.Type() == JsonType::Object;
    if (haveKeys) {
        // Entries under keys the page no longer uses would otherwise pile up from run to run.
        std::set<std::string, std::less<>> live;
        for (std::size_t i = 0; i < doc.Count(); ++i) {
            if (auto child = doc.Child({}, i)) live.insert(child->Text());
        }
        MemoryCache kept;
        for (const std::string& key : live) {
            if (auto bytes = cache.Find(key)) kept.Store(key, *bytes);
        }
        cache = std::move(kept);
    }
    bool ok = sys::WriteFileAtomic(MemoryCacheFile(cacheDir), cache.Serialize());
    if (haveKeys)
        ok = sys::WriteFileAtomic(MemoryCacheKeyFile(cacheDir), EncodeStoredText(*keysJson)) && ok;
    return ok;
}

}  // namespace tovo::store
