#include "store/quit_sequence.h"

#include <memory>
#include <set>

#include "platform/files.h"
#include "platform/web_engine.h"
#include "store/json_document.h"
#include "store/stored_text.h"

namespace tovo::store {
namespace {

std::string CacheDir(const std::string& dataDir) {
    const char sep = sys::PathSeparator();
    std::string dir = dataDir;
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += sep;
    return dir + "cache" + sep;
}

}  // namespace

std::string MemoryCacheFile(const std::string& dataDir) {
    return CacheDir(dataDir) + "MemoryCache.dat";
}

std::string MemoryCacheKeyFile(const std::string& dataDir) {
    return CacheDir(dataDir) + "MemoryCacheKey.json";
}

bool LoadMemoryCache(const std::string& dataDir, MemoryCache& cache) {
    cache.Clear();
    const std::string path = MemoryCacheFile(dataDir);
    std::optional<unsigned long long> size = sys::FileSize(path);
    if (!size || *size > MemoryCache::kMaxFileBytes) return false;
    std::optional<std::string> bytes = sys::ReadFile(path);
    return bytes && cache.Load(*bytes);
}

bool SaveMemoryCache(const std::string& dataDir, MemoryCache& cache,
                     const std::optional<std::string>& keysJson) {
    if (!sys::MakeDirectories(CacheDir(dataDir))) return false;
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
    bool ok = sys::WriteFileAtomic(MemoryCacheFile(dataDir), cache.Serialize());
    if (haveKeys)
        ok = sys::WriteFileAtomic(MemoryCacheKeyFile(dataDir), EncodeStoredText(*keysJson)) && ok;
    return ok;
}

void QuitSequence::Run() {
    if (running_) return;
    running_ = true;
    if (p_.hidePanel) p_.hidePanel();
    const bool save = p_.cache != nullptr && p_.memoryCacheOn && p_.memoryCacheOn();
    if (!save) {
        Finish(std::nullopt);
        return;
    }
    // The cache itself is written now, so nothing is lost if the page never answers.
    SaveMemoryCache(p_.dataDir, *p_.cache, std::nullopt);
    if (p_.view == nullptr) {
        Finish(std::nullopt);
        return;
    }
    p_.view->EvaluateToString("getCacheKey()", [this](std::optional<std::string> keys) {
        if (finished_) return;
        if (keys) SaveMemoryCache(p_.dataDir, *p_.cache, keys);
        Finish(keys);
    });
    if (p_.after) p_.after(kKeysTimeoutMs, [this] { Finish(std::nullopt); });
}

void QuitSequence::SaveIfChanged() {
    if (running_ || p_.cache == nullptr || !p_.memoryCacheOn || !p_.memoryCacheOn()) return;
    if (p_.cache->changes() == savedChanges_) return;
    savedChanges_ = p_.cache->changes();
    SaveMemoryCache(p_.dataDir, *p_.cache, std::nullopt);
    if (p_.view == nullptr) return;
    p_.view->EvaluateToString("getCacheKey()", [this](std::optional<std::string> keys) {
        if (running_ || !keys) return;  // quitting writes them itself
        SaveMemoryCache(p_.dataDir, *p_.cache, keys);
        savedChanges_ = p_.cache->changes();
    });
}

void QuitSequence::Finish(const std::optional<std::string>&) {
    if (finished_) return;
    finished_ = true;
    if (p_.removeTray) p_.removeTray();
    if (p_.endLoop) p_.endLoop();
}

}  // namespace tovo::store
