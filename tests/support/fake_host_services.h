#pragma once
// Recording doubles of the services the bridge and the resource server hand work to. Each call
// is appended to `calls` as one line ("Run null|/bin/ls|-l|/tmp"), arguments joined by "|".
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webhost/bridge_services.h"
#include "webhost/host_services.h"

namespace tovo::test {

inline std::string JoinCall(std::string_view name, std::initializer_list<std::string_view> args) {
    std::string line(name);
    bool first = true;
    for (std::string_view a : args) {
        line += first ? " " : "|";
        line.append(a);
        first = false;
    }
    return line;
}

/// Expands "%mp%" to `programFolder` and "%md%" to `dataFolder`; encodes "%mp%" back. Paths
/// under `dataFolder` are written relative to it (with "%mp%" when it is the program folder).
class FakePaths : public webhost::PathService {
public:
    std::string programFolder = "/opt/tovo";
    std::string dataFolder = "/home/u/data";
    mutable std::vector<std::string> calls;

    std::string Expand(std::string_view path) const override {
        calls.push_back(JoinCall("Expand", {path}));
        std::string out(path);
        for (size_t pos = out.find("%mp%"); pos != std::string::npos; pos = out.find("%mp%"))
            out.replace(pos, 4, programFolder);
        // As the real expansion: a path that would climb out of the data folder stays as written.
        const size_t md = out.find("%md%");
        if (md != std::string::npos && out.find("/..", md) != std::string::npos) return out;
        for (size_t pos = md; pos != std::string::npos; pos = out.find("%md%"))
            out.replace(pos, 4, dataFolder);
        return out;
    }
    std::optional<std::string> InDataFolder(std::string_view path) const override {
        if (!path.starts_with(dataFolder + "/") || path.find("/..") != std::string_view::npos)
            return std::nullopt;
        return (dataFolder == programFolder ? "%mp%" : "%md%") +
               std::string(path.substr(dataFolder.size()));
    }
    std::string Encode(std::string_view path) const override {
        calls.push_back(JoinCall("Encode", {path}));
        std::string out(path);
        if (out.starts_with(programFolder)) out.replace(0, programFolder.size(), "%mp%");
        return out;
    }
};

class FakeLaunch : public webhost::LaunchService {
public:
    bool result = true;
    std::vector<std::string>* log = nullptr;  ///< when set, calls go here too (order across fakes)
    std::vector<std::string> calls;

    bool Run(std::string_view mode, std::string_view target, std::string_view parameters,
             std::string_view directory) override {
        Record(JoinCall("Run", {mode, target, parameters, directory}));
        return result;
    }
    void Open(std::string_view target) override { Record(JoinCall("Open", {target})); }
    void OpenFileLocation(std::string_view target) override {
        Record(JoinCall("OpenFileLocation", {target}));
    }
    bool CopyCompletePath(std::string_view target) override {
        Record(JoinCall("CopyCompletePath", {target}));
        return result;
    }
    void CopyText(std::string_view text) override { Record(JoinCall("CopyText", {text})); }
    bool CreateDesktopShortcut(std::string_view target, std::string_view name,
                               std::string_view parameters) override {
        Record(JoinCall("CreateDesktopShortcut", {target, name, parameters}));
        return result;
    }

private:
    void Record(std::string line) {
        if (log != nullptr) log->push_back(line);
        calls.push_back(std::move(line));
    }
};

class FakePanel : public webhost::PanelService {
public:
    bool moveResult = true;
    std::vector<std::string>* log = nullptr;
    std::vector<std::string> calls;

    void Hide() override { Record("Hide"); }
    void HideAfterRun(std::string_view mode) override { Record(JoinCall("HideAfterRun", {mode})); }
    bool StartMove() override {
        Record("StartMove");
        return moveResult;
    }
    void Quit(bool ask) override { Record(ask ? "Quit ask" : "Quit"); }
    void OpenSettings() override { Record("OpenSettings"); }
    void ShowTextMenu() override { Record("ShowTextMenu"); }

private:
    void Record(std::string line) {
        if (log != nullptr) log->push_back(line);
        calls.push_back(std::move(line));
    }
};

/// Icon service. CreateIconCache writes `image` to `cacheDir` + id + ".png" at once when
/// `createResult` is true. QueueIconCache works like the real service: it answers at once and
/// the file is made later, when the test calls FinishJobs (the real one makes it on a worker
/// thread), so a page can ask for a file that is not there yet or still holds the old picture.
class FakeIcons : public webhost::IconService {
public:
    std::string cacheDir;  ///< where the files are written; nothing written when empty
    std::string image = "\x89PNG fake";
    bool createResult = true;  ///< what an extraction achieves (at once, or when a job finishes)
    std::vector<std::string> calls;

    std::string IconImage(std::string_view spec) override {
        calls.push_back(JoinCall("IconImage", {spec}));
        return image;
    }
    bool CreateIconCache(std::string_view itemId, std::string_view spec) override;
    void DeleteIconCache(std::string_view itemId) override;
    bool QueueIconCache(std::string_view itemId, std::string_view spec) override;
    bool IsPending(std::string_view itemId) const override;
    void WhenReady(std::string_view itemId, std::function<void(bool written)> done) override;
    bool LastAttemptFailed(std::string_view itemId) const override;

    /// Ends every queued job in the order asked for, each writing `image` when `createResult`
    /// holds, then answers the waiters. Returns the number of jobs ended.
    int FinishJobs();

private:
    struct Job {
        std::string itemId;
        std::string spec;
    };
    std::vector<Job> jobs_;
    std::map<std::string, std::vector<std::function<void(bool)>>, std::less<>> waiters_;
    std::map<std::string, bool, std::less<>> lastWritten_;
    bool Write(std::string_view itemId);
};

class FakeIconMemory : public webhost::IconMemoryCache {
public:
    std::map<std::string, std::string, std::less<>> entries;
    std::optional<std::string> Find(std::string_view key) const override {
        auto it = entries.find(key);
        if (it == entries.end()) return std::nullopt;
        return it->second;
    }
    void Store(std::string_view key, std::string_view bytes) override {
        entries[std::string(key)] = bytes;
    }
};

class FakeCustomIcons : public webhost::CustomIconService {
public:
    std::string answer = "/icons/a.png";
    std::vector<std::string> calls;
    std::string ChooseItemIcon(std::string_view itemId, std::string_view target) override {
        calls.push_back(JoinCall("ChooseItemIcon", {itemId, target}));
        return answer;
    }
    std::string PickIconFromSpec(std::string_view targetAndSpec) override {
        calls.push_back(JoinCall("PickIconFromSpec", {targetAndSpec}));
        return answer;
    }
};

class FakeHotkeys : public webhost::ItemHotkeyService {
public:
    std::vector<std::string> calls;
    void SetKeyCapture(bool on, std::string_view inputId) override {
        calls.push_back(JoinCall("SetKeyCapture", {on ? "on" : "off", inputId}));
    }
    void RegisterItemHotkeys(std::string_view listJson) override {
        calls.push_back(JoinCall("RegisterItemHotkeys", {listJson}));
    }
    std::string PanelHotkeyState() const override { return "taken"; }
};

class FakeDeveloper : public webhost::DeveloperService {
public:
    std::vector<std::string> calls;
    void ReloadPage() override { calls.push_back("ReloadPage"); }
    void ShowDeveloperTools() override { calls.push_back("ShowDeveloperTools"); }
};

}  // namespace tovo::test
