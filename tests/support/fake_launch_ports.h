#pragma once
// Recording doubles of the launch engine's ports: every call is kept for the test to inspect, and
// the answers are scripted.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clipboard_port.h"
#include "platform/launch_port.h"
#include "platform/shortcut_port.h"
#include "platform/system_port.h"
#include "platform/worker_threads.h"
#include "webhost/bridge_services.h"

namespace tovo::test {

class RecordingLauncher : public platform::Launcher {
public:
    struct Opened {
        std::string target;
        bool isAddress;
        platform::ShowCommand show;
    };
    struct Chosen {
        std::string target;
        bool isAddress;
    };

    // Scripted answers.
    std::map<std::string, platform::TargetInfo> targets;  ///< unknown targets are Missing
    platform::LaunchOutcome startOutcome{0, 4242};
    platform::LaunchOutcome openOutcome{0, 0};
    platform::LaunchOutcome folderOutcome{0, 0};
    bool startsEveryTarget = false;  ///< the Windows shell's way: StartProcess takes documents

    // Recorded calls.
    mutable std::mutex lock;
    std::vector<platform::ProcessStart> starts;
    std::vector<Opened> opened;
    std::vector<std::pair<platform::ShellFolder, platform::ShowCommand>> folders;
    std::vector<Chosen> chosen;
    std::vector<std::string> terminals;
    std::vector<std::pair<long, platform::PriorityLevel>> priorities;
    std::vector<std::string> shownInFolder;

    platform::TargetInfo Inspect(const std::string& target) const override {
        auto it = targets.find(target);
        if (it == targets.end()) return {};
        return it->second;
    }
    bool StartsEveryTarget() const override { return startsEveryTarget; }
    platform::LaunchOutcome StartProcess(const platform::ProcessStart& start) override {
        std::lock_guard g(lock);
        starts.push_back(start);
        return startOutcome;
    }
    platform::LaunchOutcome OpenDefault(const std::string& target, bool isAddress,
                                        platform::ShowCommand show) override {
        std::lock_guard g(lock);
        opened.push_back({target, isAddress, show});
        return openOutcome;
    }
    platform::LaunchOutcome OpenShellFolder(platform::ShellFolder folder,
                                            platform::ShowCommand show) override {
        std::lock_guard g(lock);
        folders.emplace_back(folder, show);
        return folderOutcome;
    }
    platform::LaunchOutcome ChooseApplication(const std::string& target, bool isAddress) override {
        std::lock_guard g(lock);
        chosen.push_back({target, isAddress});
        return {};
    }
    bool OpenTerminal(const std::string& commandLine) override {
        std::lock_guard g(lock);
        terminals.push_back(commandLine);
        return true;
    }
    bool SetPriority(long pid, platform::PriorityLevel level) override {
        std::lock_guard g(lock);
        priorities.emplace_back(pid, level);
        return true;
    }
    bool ShowInFolder(const std::string& path) override {
        std::lock_guard g(lock);
        shownInFolder.push_back(path);
        return true;
    }
};

class RecordingSystemControl : public platform::SystemControl {
public:
    std::vector<platform::SystemAction> actions;
    bool answer = true;
    bool Perform(platform::SystemAction action) override {
        actions.push_back(action);
        return answer;
    }
};

class RecordingClipboard : public platform::Clipboard {
public:
    std::vector<std::string> texts;
    bool answer = true;
    bool SetText(std::string_view text) override {
        texts.emplace_back(text);
        return answer;
    }
};

class RecordingShortcutWriter : public platform::ShortcutWriter {
public:
    std::string folder;
    std::vector<platform::ShortcutPlan> written;
    bool answer = true;
    std::string DesktopFolder() const override { return folder; }
    std::string Extension(bool webLink) const override { return webLink ? ".url" : ".lnk"; }
    bool Write(const platform::ShortcutPlan& plan) override {
        written.push_back(plan);
        return answer;
    }
};

/// Real threads, joined when the double goes away; or a refusal to start any.
class TestWorkerThreads : public platform::WorkerThreads {
public:
    bool refuse = false;
    int started = 0;
    std::vector<std::thread> threads;
    ~TestWorkerThreads() override { JoinAll(); }
    bool Start(std::function<void()> work) override {
        if (refuse) return false;
        ++started;
        threads.emplace_back(std::move(work));
        return true;
    }
    void JoinAll() {
        for (auto& t : threads) {
            if (t.joinable()) t.join();
        }
        threads.clear();
    }
};

class RecordingPanel : public webhost::PanelService {
public:
    std::mutex lock;
    std::vector<std::string> hideModes;
    void Hide() override {}
    void HideAfterRun(std::string_view mode) override {
        std::lock_guard g(lock);
        hideModes.emplace_back(mode);
    }
    bool StartMove() override { return false; }
    void Quit(bool) override {}
    void OpenSettings() override {}
    void ShowTextMenu() override {}
};

}  // namespace tovo::test
