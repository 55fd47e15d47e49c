#pragma once
// The web engine on Windows: the engine library loaded at first use, windowless views painted
// into their host window (pushed with per-pixel alpha when the window is layered), window input
// translated into engine events, page dialogs, URL-load interception and bound functions.
#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "platform/web_engine.h"
#include "platform/win32/wke_library_win32.h"

namespace tovo::platform::win32 {

class WkeEngine final : public WebEngine {
public:
    /// `libraryName` is looked up at the first Initialize ("mb.dll": the executable's folder
    /// first).
    explicit WkeEngine(std::wstring libraryName) : libraryName_(std::move(libraryName)) {}
    ~WkeEngine() override;

    /// Loads the library and starts the engine. On failure `missing` says what went wrong: the
    /// library name alone when it is not found, else the name and the reason ("mb.dll lacks
    /// wkeGetCaretRect", "mb.dll is not a 64-bit Windows library").
    bool Initialize(const WebEngineOptions& options, std::string* missing) override;
    bool IsInitialized() const override { return started_; }
    /// A view bound to `window`, which must be a Win32HostWindow. Nothing before Initialize.
    std::unique_ptr<WebView> CreateView(HostWindow& window) override;

    wke::LoadError loadError() const { return loadError_; }

    /// One bound function; lives as long as the engine (the engine keeps the pointer).
    struct Binding {
        int argCount = 0;
        BoundFunction function;
        const wke::Api* api = nullptr;
    };

private:
    std::wstring libraryName_;
    std::unique_ptr<wke::Library> library_;
    bool tried_ = false;
    bool started_ = false;
    wke::LoadError loadError_ = wke::LoadError::None;
    std::string failure_;
    WebEngineOptions options_;
    std::map<std::string, std::unique_ptr<Binding>> bindings_;

    friend class WkeView;
};

}  // namespace tovo::platform::win32
