#include "desktop/quit_sequence.h"

#include <memory>

#include "platform/web_engine.h"

namespace tovo::desktop {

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
    store::SaveMemoryCache(p_.cacheDir, *p_.cache, std::nullopt);
    if (p_.view == nullptr) {
        Finish(std::nullopt);
        return;
    }
    p_.view->EvaluateToString("getCacheKey()", [this](std::optional<std::string> keys) {
        if (finished_) return;
        if (keys) store::SaveMemoryCache(p_.cacheDir, *p_.cache, keys);
        Finish(keys);
    });
    if (p_.after) p_.after(kKeysTimeoutMs, [this] { Finish(std::nullopt); });
}

void QuitSequence::SaveIfChanged() {
    if (running_ || p_.cache == nullptr || !p_.memoryCacheOn || !p_.memoryCacheOn()) return;
    if (p_.cache->changes() == savedChanges_) return;
    savedChanges_ = p_.cache->changes();
    store::SaveMemoryCache(p_.cacheDir, *p_.cache, std::nullopt);
    if (p_.view == nullptr) return;
    p_.view->EvaluateToString("getCacheKey()", [this](std::optional<std::string> keys) {
        if (running_ || !keys) return;  // quitting writes them itself
        store::SaveMemoryCache(p_.cacheDir, *p_.cache, keys);
        savedChanges_ = p_.cache->changes();
    });
}

void QuitSequence::Finish(const std::optional<std::string>&) {
    if (finished_) return;
    finished_ = true;
    if (p_.removeTray) p_.removeTray();
    if (p_.endLoop) p_.endLoop();
}

}  // namespace tovo::desktop
