#include "support/fake_host_services.h"

#include <algorithm>

#include "platform/files.h"

namespace tovo::test {

bool FakeIcons::Write(std::string_view itemId) {
    if (!createResult) return false;
    if (!cacheDir.empty()) {
        sys::MakeDirectories(cacheDir);
        sys::WriteFileAtomic(cacheDir + std::string(itemId) + ".png", image);
    }
    return true;
}

bool FakeIcons::CreateIconCache(std::string_view itemId, std::string_view spec) {
    calls.push_back(JoinCall("CreateIconCache", {itemId, spec}));
    return Write(itemId);
}

void FakeIcons::DeleteIconCache(std::string_view itemId) {
    calls.push_back(JoinCall("DeleteIconCache", {itemId}));
    if (!cacheDir.empty()) sys::RemoveFile(cacheDir + std::string(itemId) + ".png");
}

bool FakeIcons::QueueIconCache(std::string_view itemId, std::string_view spec) {
    calls.push_back(JoinCall("QueueIconCache", {itemId, spec}));
    if (spec.starts_with('$')) return true;  // nothing to make
    jobs_.push_back({std::string(itemId), std::string(spec)});
    return true;
}

bool FakeIcons::IsPending(std::string_view itemId) const {
    return std::any_of(jobs_.begin(), jobs_.end(),
                       [&](const Job& j) { return j.itemId == itemId; });
}

void FakeIcons::WhenReady(std::string_view itemId, std::function<void(bool)> done) {
    if (!IsPending(itemId)) {
        done(cacheDir.empty() || sys::FileExists(cacheDir + std::string(itemId) + ".png"));
        return;
    }
    waiters_[std::string(itemId)].push_back(std::move(done));
}

bool FakeIcons::LastAttemptFailed(std::string_view itemId) const {
    auto it = lastWritten_.find(itemId);
    return it != lastWritten_.end() && !it->second;
}

int FakeIcons::FinishJobs() {
    std::vector<Job> jobs = std::move(jobs_);
    jobs_.clear();
    for (const Job& job : jobs) lastWritten_[job.itemId] = Write(job.itemId);
    for (const Job& job : jobs) {
        auto it = waiters_.find(job.itemId);
        if (it == waiters_.end()) continue;
        std::vector<std::function<void(bool)>> waiting = std::move(it->second);
        waiters_.erase(it);
        for (auto& w : waiting) w(lastWritten_[job.itemId]);
    }
    return static_cast<int>(jobs.size());
}

}  // namespace tovo::test
