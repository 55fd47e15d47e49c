#pragma once
// The web engine port on WebKitGTK: one web context with the program's "tova:" scheme, a web
// process extension that sends the pages' "file:" requests to that scheme, and views that live in
// a GtkHostWindow.
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "platform/linux/gobject_ptr_linux.h"
#include "platform/web_engine.h"

namespace tovo::platform::linux_os {

/// File name of the web process extension inside its folder.
inline constexpr const char* kWebExtensionFile = "libtovo-webext.so";
/// The message (no parameters) that asks the extension to give memory back: the heap trimmed and
/// the script engine's garbage collected.
inline constexpr const char* kReleaseMemoryMessage = "tovo-release-memory";

class GtkWebEngine final : public WebEngine {
public:
    /// `extensionDir` holds kWebExtensionFile.
    explicit GtkWebEngine(std::string extensionDir);
    ~GtkWebEngine() override;

    bool Initialize(const WebEngineOptions& options, std::string* missing) override;
    bool IsInitialized() const override { return static_cast<bool>(context_); }
    std::unique_ptr<WebView> CreateView(HostWindow& window) override;
    /// Sends kReleaseMemoryMessage to the page of every view.
    void ReleaseMemory() override;

private:
    static void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer self);
    static void OnViewGone(gpointer self, GObject* view);

    std::string extensionDir_;
    std::string inspectorPath_;
    bool tried_ = false;
    bool started_ = false;
    GObjectPtr<WebKitWebContext> context_;
    std::vector<WebKitWebView*> views_;  ///< the views alive, followed by weak references
};

}  // namespace tovo::platform::linux_os
