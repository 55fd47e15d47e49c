#pragma once
// Recording doubles of a host window, a web view, the web engine and the popup menus, for tests
// of the windows the host builds (the settings window, the panel's menus).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/popup_menu_port.h"
#include "platform/web_engine.h"
#include "platform/window_port.h"

namespace tovo::test {

class FakeHostWindow : public platform::HostWindow {
public:
    platform::WindowRect frame;
    std::vector<platform::WindowRect> monitors{{0, 0, 1920, 1080}};
    bool visible = false, topmost = false, activated = false, dragOk = true;
    /// The native window exists once a view has been put in it (as a toolkit realises it).
    bool realised = false;
    unsigned long id = 0x4a00001;
    std::function<void()> dragEnded;
    std::vector<std::string> notices;
    bool yes = true;
    int shows = 0;
    std::function<void()> onClose;

    void SetFrame(const platform::WindowRect& r) override { frame = r; }
    void Move(int l, int t) override {
        frame.left = l;
        frame.top = t;
    }
    platform::WindowRect Frame() const override { return frame; }
    std::vector<platform::WindowRect> Monitors() const override { return monitors; }
    platform::WindowRect PrimaryScreen() const override { return monitors.front(); }
    void Show(bool activate) override {
        visible = true;
        activated = activate;
        ++shows;
    }
    void Hide() override { visible = false; }
    bool IsVisible() const override { return visible; }
    void SetResizable(bool) override {}
    void SetTopmost(bool t) override { topmost = t; }
    bool BeginMoveDrag(std::function<void()> ended) override {
        if (dragOk) dragEnded = std::move(ended);
        return dragOk;
    }
    bool SupportsTransparency() const override { return false; }
    bool SetTransparent(bool) override { return false; }
    unsigned long NativeId() const override { return realised ? id : 0; }
    void ShowNotice(const std::string& text, const std::string& caption,
                    platform::NoticeIcon) override {
        notices.push_back(caption + "|" + text);
    }
    void SetCloseHandler(std::function<void()> handler) override { onClose = std::move(handler); }
    bool AskYesNo(const std::string& text, const std::string& caption) override {
        notices.push_back("ask " + caption + "|" + text);
        return yes;
    }
    std::optional<std::string> AskText(const std::string&, const std::string&,
                                       const std::string&) override {
        return std::nullopt;
    }
};

class FakeWebView : public platform::WebView {
public:
    std::map<std::string, platform::BoundFunction> bound;
    std::vector<std::string> loaded, scripts, editor;
    platform::UrlBeginHandler urlHandler;
    platform::PageDialogHandlers dialogs;
    double zoom = 0;
    bool focused = false;
    int reloads = 0, devTools = 0;

    bool SetTransparent(bool) override { return false; }
    void Resize(int, int) override {}
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    void SetFocus(bool f) override { focused = f; }
    void SetNavigationToNewWindowEnabled(bool) override {}
    void SetMemoryCacheEnabled(bool) override {}
    bool SetCspCheckEnabled(bool) override { return false; }
    bool SetDeviceParameter(std::string_view, std::string_view) override { return true; }
    void SetZoomFactor(double f) override { zoom = f; }
    void LoadUrl(std::string_view u) override { loaded.emplace_back(u); }
    void Reload() override { ++reloads; }
    void SetUrlBeginHandler(platform::UrlBeginHandler h) override { urlHandler = std::move(h); }
    void SetDialogHandlers(platform::PageDialogHandlers d) override { dialogs = std::move(d); }
    bool BindFunctionImpl(std::string_view n, int, platform::BoundFunction f) override {
        bound[std::string(n)] = std::move(f);
        return true;
    }
    void RunScript(std::string_view s) override { scripts.emplace_back(s); }
    void EvaluateToString(std::string_view,
                          std::function<void(std::optional<std::string>)>) override {}
    bool ShowDevTools() override {
        ++devTools;
        return true;
    }
    void RunEditorCommand(platform::EditorCommand c) override {
        static const char* const kNames[] = {"Undo", "Cut", "Copy", "Paste", "Delete", "SelectAll"};
        editor.emplace_back(kNames[static_cast<int>(c)]);
    }
    void SetLoadFinishedHandler(std::function<void(const std::string&)>) override {}

    /// Calls a bound function with texts, padding missing arguments with "undefined".
    platform::ScriptResult Call(const std::string& name, std::vector<std::string> args,
                                size_t count = 6) {
        args.resize(count, "undefined");
        return bound.at(name)(args);
    }
};

class FakeWebEngine : public platform::WebEngine {
public:
    bool makeView = true;
    FakeWebView* view = nullptr;  ///< the last view made
    int views = 0;

    bool Initialize(const platform::WebEngineOptions&, std::string*) override { return true; }
    bool IsInitialized() const override { return true; }
    std::unique_ptr<platform::WebView> CreateView(platform::HostWindow& window) override {
        if (!makeView) return nullptr;
        if (auto* fake = dynamic_cast<FakeHostWindow*>(&window)) fake->realised = true;
        auto v = std::make_unique<FakeWebView>();
        view = v.get();
        ++views;
        return v;
    }
};

class FakePopupMenus : public platform::PopupMenuPort {
public:
    struct Shown {
        platform::HostWindow* owner = nullptr;
        std::vector<platform::MenuEntry> entries;
        std::function<void(int)> chosen;
    };
    std::vector<Shown> shown;

    bool ShowAtPointer(platform::HostWindow& owner, const std::vector<platform::MenuEntry>& entries,
                       std::function<void(int)> chosen) override {
        shown.push_back({&owner, entries, std::move(chosen)});
        return true;
    }
    void Popup(const std::vector<platform::MenuEntry>& entries,
               std::function<void(int)> chosen) override {
        shown.push_back({nullptr, entries, std::move(chosen)});
    }
    /// The captions of the last menu, separators as "—".
    std::vector<std::string> Captions() const {
        std::vector<std::string> out;
        for (const auto& e : shown.back().entries) out.push_back(e.command == 0 ? "—" : e.caption);
        return out;
    }
};

}  // namespace tovo::test
