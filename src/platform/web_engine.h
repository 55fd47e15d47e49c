#pragma once
// The web engine as the host uses it: one engine per process, views that fill a host window, the
// resources of every request answered by the host, page dialogs answered by the host, and
// synchronous script functions bound into the program's own pages.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovo::platform {

class HostWindow;

/// Bytes answered for one request.
struct WebResource {
    std::string bytes;
    std::string mimeType;  ///< empty: the engine infers it from the URL
};

/// What a bound script function returns to the page.
struct ScriptResult {
    enum class Kind { Undefined, Bool, Text };
    Kind kind = Kind::Undefined;
    bool flag = false;
    std::string text;  ///< UTF-8

    static ScriptResult Undefined() { return {}; }
    static ScriptResult Bool(bool value) { return {Kind::Bool, value, {}}; }
    static ScriptResult Text(std::string value) { return {Kind::Text, false, std::move(value)}; }
};

/// Editing commands acting on the focused field of the page.
enum class EditorCommand { Undo, Cut, Copy, Paste, Delete, SelectAll };

/// Engine-wide set-up, fixed once the engine has started.
struct WebEngineOptions {
    std::string dataDir;        ///< local storage and other engine data (created when missing)
    std::string cookieJarPath;  ///< cookie jar file
    std::string inspectorPath;  ///< developer tools front end, when the engine takes one
};

/// Answers for the page's alert, confirm and prompt.
struct PageDialogHandlers {
    std::function<void(const std::string& text)> alert;
    std::function<bool(const std::string& text)> confirm;
    /// Nothing when the user cancelled.
    std::function<std::optional<std::string>(const std::string& text,
                                             const std::string& defaultText)>
        prompt;
};

/// Answers one request of a page: the URL as the page wrote it (UTF-8); nothing declines it, and
/// the engine then treats it as a failed load.
using UrlBeginHandler = std::function<std::optional<WebResource>(const std::string& url)>;

/// Answers one request of a page now or later: returns false to leave the request to the
/// UrlBeginHandler; true when it will call `done` with the answer (nothing declines), at once or
/// later on the UI thread while the page keeps running.
using DeferredUrlHandler = std::function<bool(
    const std::string& url, std::function<void(std::optional<WebResource>)> done)>;

/// True for a plain script identifier (ASCII letters, digits, "_", "$", not starting with a
/// digit, at most 64 characters).
inline bool IsPlainIdentifier(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}

/// The most arguments a bound function takes.
inline constexpr int kMaxBoundArguments = 64;

/// A bound function: receives the page's arguments converted to texts (missing -> "undefined",
/// null -> "null"; always exactly the bound count).
using BoundFunction = std::function<ScriptResult(const std::vector<std::string>& args)>;

/// One view filling a host window. Every operation is valid until the view is destroyed.
class WebView {
public:
    virtual ~WebView() = default;

    /// Transparent background (only where the display can show it); false when the view stays
    /// opaque.
    virtual bool SetTransparent(bool transparent) = 0;
    /// Fits the view to the given size; the view follows its window by itself where the toolkit
    /// does that.
    virtual void Resize(int width, int height) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    /// Keyboard focus on or off.
    virtual void SetFocus(bool focused) = 0;

    /// Whether the page may open new windows. Pages never get one: links to elsewhere go through
    /// the host, so new windows are refused either way.
    virtual void SetNavigationToNewWindowEnabled(bool enabled) = 0;
    virtual void SetMemoryCacheEnabled(bool enabled) = 0;
    /// Returns false when the engine cannot switch the content-security check.
    virtual bool SetCspCheckEnabled(bool enabled) = 0;
    /// Overrides a navigator property seen by the program's own pages, e.g. "navigator.platform".
    /// Returns false for a parameter the engine does not know.
    virtual bool SetDeviceParameter(std::string_view name, std::string_view value) = 0;
    /// Zoom factor, 1.0 = 100 %.
    virtual void SetZoomFactor(double factor) = 0;

    /// Loads a page. Only the program's own pages are loaded; navigation anywhere else is refused.
    virtual void LoadUrl(std::string_view url) = 0;
    virtual void Reload() = 0;

    /// Every request of the view goes to `handler` first.
    virtual void SetUrlBeginHandler(UrlBeginHandler handler) = 0;
    /// Requests of page resources go to `handler` before the UrlBeginHandler. Returns false when
    /// the view cannot answer later (the handler is then never called).
    virtual bool SetDeferredUrlHandler(DeferredUrlHandler handler) {
        (void)handler;
        return false;
    }
    virtual void SetDialogHandlers(PageDialogHandlers handlers) = 0;
    /// Makes `name` a synchronous function of the program's own pages (from their next load on)
    /// taking `argCount` arguments. Returns false, binding nothing, when the name is not a plain
    /// identifier or the count is outside 0..kMaxBoundArguments.
    bool BindFunction(std::string_view name, int argCount, BoundFunction function) {
        if (!IsPlainIdentifier(name) || argCount < 0 || argCount > kMaxBoundArguments) return false;
        return BindFunctionImpl(name, argCount, std::move(function));
    }

    /// Runs a script text ("javascript:..." texts run unchanged) without waiting for it.
    virtual void RunScript(std::string_view script) = 0;
    /// Evaluates an expression; `done` later receives its value as text, or nothing on an error.
    virtual void EvaluateToString(std::string_view script,
                                  std::function<void(std::optional<std::string>)> done) = 0;

    /// Opens the developer tools; false when the engine cannot.
    virtual bool ShowDevTools() = 0;
    virtual void RunEditorCommand(EditorCommand command) = 0;

    /// Called once the main page has finished loading (for timing and tests); may be empty.
    virtual void SetLoadFinishedHandler(std::function<void(const std::string& url)> handler) = 0;

protected:
    /// Binds a function whose name and argument count BindFunction has checked. Returns false
    /// when the engine refuses it.
    virtual bool BindFunctionImpl(std::string_view name, int argCount, BoundFunction function) = 0;
};

/// The engine of this process.
class WebEngine {
public:
    virtual ~WebEngine() = default;
    /// Starts the engine; later calls return the first result. Returns false when it cannot start
    /// (a component is missing); `missing` then names what was not found.
    virtual bool Initialize(const WebEngineOptions& options, std::string* missing) = 0;
    virtual bool IsInitialized() const = 0;
    /// A new view inside `window`. Returns nothing when the engine is not started or the view
    /// cannot be made.
    virtual std::unique_ptr<WebView> CreateView(HostWindow& window) = 0;
    /// Asks the engine to give back memory it can do without (caches, unreachable script
    /// objects); does nothing where the engine offers no way.
    virtual void ReleaseMemory() {}
};

}  // namespace tovo::platform
