#pragma once
// The Windows shell services behind the ports: clipboard, shortcuts on the desktop and in the
// Startup folder (shell links and internet shortcuts), the settings effects, and the facts of the
// running system (environment, volumes).
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/clipboard_port.h"
#include "platform/settings_port.h"
#include "platform/shortcut_port.h"
#include "platform/system_facts.h"
#include "platform/web_engine.h"
#include "platform/window_port.h"

namespace tovo::platform::win32 {

class Win32Clipboard final : public Clipboard {
public:
    /// Puts the text as Unicode text (the system offers it as ANSI text too). False when the
    /// clipboard stays busy.
    bool SetText(std::string_view text) override;
};

/// What a shell link holds (UTF-8 texts).
struct ShellLinkFields {
    std::string target;
    std::string arguments;
    std::string workingDirectory;
    std::string description;
    int showCommand = SW_SHOWNORMAL;
};

/// Writes a shell link file through the system's shell link object. False when nothing was
/// written.
bool WriteShellLink(const std::string& file, const ShellLinkFields& fields);
/// Reads a shell link file back; nothing when it cannot be loaded.
std::optional<ShellLinkFields> ReadShellLink(const std::string& file);

/// The path of a shell folder (CSIDL), without a trailing separator; empty when unknown.
std::string ShellFolderPath(int csidl);

class Win32ShortcutWriter final : public ShortcutWriter {
public:
    std::string DesktopFolder() const override;
    std::string Extension(bool webLink) const override { return webLink ? ".url" : ".lnk"; }
    /// Web links: an internet shortcut file (section "InternetShortcut": URL, empty IconFile,
    /// IconIndex 0); everything else a shell link shown normally.
    bool Write(const ShortcutPlan& plan) override;
};

class Win32SettingsPort final : public SettingsPort {
public:
    Win32SettingsPort(HostWindow& window, std::function<void()> keepOnScreen)
        : window_(window), keepOnScreen_(std::move(keepOnScreen)) {}
    void SetView(WebView* view) { view_ = view; }
    void SetBackupHandler(std::function<void(bool armed)> handler) {
        backupTimer_ = std::move(handler);
    }

    /// The user's Startup folder + name + ".lnk".
    std::string AutoStartShortcutPath(std::string_view name) override;
    bool ShortcutExists(const std::string& path) override;
    bool CreateAutoStartShortcut(const AutoStartShortcut& shortcut) override;
    bool RemoveAutoStartShortcut(const std::string& path) override;
    void SetPanelTopmost(bool topmost) override { window_.SetTopmost(topmost); }
    void RaiseSettingsWindow() override {
        if (raiseSettings_) raiseSettings_();
    }
    /// What keeps the settings window above the panel after a reload.
    void SetSettingsRaiser(std::function<void()> raise) { raiseSettings_ = std::move(raise); }
    void RegisterPanelHotKey(bool, const std::string&) override {}
    void UpdateTrayIcon(bool, int) override {}
    void SetViewZoom(double factor) override {
        if (view_) view_->SetZoomFactor(factor);
    }
    void SetBorderResize(bool allowed) override { window_.SetResizable(allowed); }
    void ReevaluateTrimming() override {}
    void StartMouseHook() override {}
    bool SetCornerPoll(bool armed) override { return !armed; }
    bool SetEdgeDocking(bool docked) override { return !docked; }
    void KeepPanelOnScreen() override {
        if (keepOnScreen_) keepOnScreen_();
    }
    void SetBackupTimer(bool armed) override {
        if (backupTimer_) backupTimer_(armed);
    }
    void RunPanelScript(const std::string& script) override {
        if (view_) view_->RunScript(script);
    }
    void ShowNotice(const std::string& text, const std::string& caption) override {
        window_.ShowNotice(text, caption, NoticeIcon::None);
    }

private:
    HostWindow& window_;
    std::function<void()> keepOnScreen_;
    WebView* view_ = nullptr;
    std::function<void(bool)> backupTimer_;
    std::function<void()> raiseSettings_;
};

/// The command-line text of `arguments` that a program's standard argument parser splits back
/// into exactly these arguments (quotes and the backslashes before them escaped).
std::string QuoteArguments(const std::vector<std::string>& arguments);

class Win32SystemFacts final : public SystemFacts {
public:
    std::optional<std::string> EnvironmentValue(std::string_view name) const override;
    /// The volume root that holds `path` ("D:\\", "\\\\server\\share\\"); empty when unknown.
    std::string MountPointOf(std::string_view path) const override;
    char PathSeparator() const override { return '\\'; }
    bool PathsCaseSensitive() const override { return false; }
};

}  // namespace tovo::platform::win32
