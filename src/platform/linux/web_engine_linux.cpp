#include "platform/linux/web_engine_linux.h"

#include <gio/gio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string_view>

#include "platform/linux/window_linux.h"
#include "platform/bridge_wire.h"

namespace tovo::platform::linux_os {

namespace {

// Data key on the WebKitWebView pointing at its GtkWebView.
constexpr const char* kViewKey = "tovo-view";
// The largest request body read from a page (a whole item database fits many times).
constexpr gsize kMaxBodyBytes = 256u * 1024u * 1024u;

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

void FinishError(WebKitURISchemeRequest* request, const char* message) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void FinishBytes(WebKitURISchemeRequest* request, std::string bytes, const std::string& mimeType) {
    auto* owned = new std::string(std::move(bytes));
    GBytes* data = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
        owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(data)),
                                     mimeType.empty() ? nullptr : mimeType.c_str());
    g_object_unref(stream);
    g_bytes_unref(data);
}

// The whole body of a request, or nothing when it cannot be read or is too large.
std::optional<std::string> ReadBody(WebKitURISchemeRequest* request) {
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    std::string out;
    if (!body) return out;
    char buffer[65536];
    for (;;) {
        gssize n = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr);
        if (n < 0) {
            g_object_unref(body);
            return std::nullopt;
        }
        if (n == 0) break;
        if (out.size() + static_cast<gsize>(n) > kMaxBodyBytes) {
            g_object_unref(body);
            return std::nullopt;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    g_object_unref(body);
    return out;
}

class GtkWebView;

}  // namespace

// ---------------------------------------------------------------------------------------------
namespace {

class GtkWebView final : public WebView {
public:
    WebKitWebView* widget() const { return view_; }
    GtkWebView(WebKitWebContext* context, GtkHostWindow& window, const std::string& inspectorPath)
        : window_(window), inspectorPath_(inspectorPath) {
        manager_ = GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
        WebKitSettings* settings = webkit_settings_new();
        webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        G_GNUC_END_IGNORE_DEPRECATIONS
        GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                    "user-content-manager", manager_.get(),
                                                    "settings", settings, nullptr));
        g_object_unref(settings);
        view_ = WEBKIT_WEB_VIEW(widget);
        g_object_set_data(G_OBJECT(view_), kViewKey, this);
        g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
        g_signal_connect(view_, "create", G_CALLBACK(OnCreate), this);
        g_signal_connect(view_, "script-dialog", G_CALLBACK(OnScriptDialog), this);
        g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
        g_signal_connect(view_, "web-process-terminated", G_CALLBACK(OnProcessTerminated), this);
        window.SetContent(widget);  // the window's container holds the widget from now on
        SetTransparent(false);
        RebuildScript();
    }

    ~GtkWebView() override {
        if (pendingLoadSource_) g_source_remove(pendingLoadSource_);
        if (view_) {
            g_signal_handlers_disconnect_by_data(view_, this);
            g_object_set_data(G_OBJECT(view_), kViewKey, nullptr);
            gtk_widget_destroy(GTK_WIDGET(view_));
        }
    }

    static GtkWebView* From(WebKitWebView* view) {
        return view ? static_cast<GtkWebView*>(g_object_get_data(G_OBJECT(view), kViewKey))
                    : nullptr;
    }

    // --- WebView ----------------------------------------------------------------------------
    bool SetTransparent(bool transparent) override {
        bool can = window_.SetTransparent(transparent);
        GdkRGBA colour = {1, 1, 1, can ? 0.0 : 1.0};
        webkit_web_view_set_background_color(view_, &colour);
        return can;
    }
    void Resize(int width, int height) override {
        gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
    }
    int Width() const override { return gtk_widget_get_allocated_width(GTK_WIDGET(view_)); }
    int Height() const override { return gtk_widget_get_allocated_height(GTK_WIDGET(view_)); }
    void SetFocus(bool focused) override {
        if (focused)
            gtk_widget_grab_focus(GTK_WIDGET(view_));
        else
            gtk_window_set_focus(window_.window(), nullptr);
    }
    void SetNavigationToNewWindowEnabled(bool enabled) override { newWindows_ = enabled; }
    void SetMemoryCacheEnabled(bool enabled) override {
        webkit_web_context_set_cache_model(
            webkit_web_view_get_context(view_),
            enabled ? WEBKIT_CACHE_MODEL_WEB_BROWSER : WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    }
    bool SetCspCheckEnabled(bool enabled) override {
        return enabled;
    }  // WebKit always honours a page's policy
    bool SetDeviceParameter(std::string_view name, std::string_view value) override {
        if (name != "navigator.platform") return false;
        navigatorValues_.emplace_back(std::string(name), std::string(value));
        RebuildScript();
        return true;
    }
    void SetZoomFactor(double factor) override { webkit_web_view_set_zoom_level(view_, factor); }

    void LoadUrl(std::string_view url) override {
        std::string u(url);
        // A page named "tova:" + name is loaded under its "file:///tova:" form: its requests of
        // the "file:" forms then come from a "file:" document, which the engine lets through.
        if (StartsWith(u, "tova:")) u = "file:///" + u;
        if (IsOwnPageUrl(u)) {
            LoadOwnPage(u);
        } else {
            g_warning("refused to load %s: not one of the program's pages", u.c_str());
        }
    }
    void Reload() override {
        const char* uri = webkit_web_view_get_uri(view_);
        if (uri && IsOwnPageUrl(uri)) LoadOwnPage(uri);
    }

    void SetUrlBeginHandler(UrlBeginHandler handler) override { urlHandler_ = std::move(handler); }
    void SetDialogHandlers(PageDialogHandlers handlers) override { dialogs_ = std::move(handlers); }
    bool BindFunctionImpl(std::string_view name, int argCount, BoundFunction function) override {
        std::string key(name);
        bool known = functions_.count(key) != 0;
        functions_[key] = Bound{argCount, std::move(function)};
        if (!known)
            names_.push_back({key, argCount});
        else {
            for (auto& n : names_) {
                if (n.name == key) n.argCount = argCount;
            }
        }
        RebuildScript();
        return true;
    }

    void RunScript(std::string_view script) override {
        std::string s(script);
        webkit_web_view_evaluate_javascript(view_, s.c_str(), static_cast<gssize>(s.size()),
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    void EvaluateToString(std::string_view script,
                          std::function<void(std::optional<std::string>)> done) override {
        std::string s(script);
        auto* callback = new std::function<void(std::optional<std::string>)>(std::move(done));
        webkit_web_view_evaluate_javascript(
            view_, s.c_str(), static_cast<gssize>(s.size()), nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::function<void(std::optional<std::string>)>> cb(
                    static_cast<std::function<void(std::optional<std::string>)>*>(data));
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(
                    WEBKIT_WEB_VIEW(source), result, &error);
                std::optional<std::string> text;
                if (value) {
                    char* str = jsc_value_to_string(value);
                    if (str) text = std::string(str);
                    g_free(str);
                    g_object_unref(value);
                }
                if (error) g_error_free(error);
                if (*cb) (*cb)(std::move(text));
            },
            callback);
    }

    bool ShowDevTools() override {
        WebKitSettings* settings = webkit_web_view_get_settings(view_);
        webkit_settings_set_enable_developer_extras(settings, TRUE);
        WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
        if (!inspector) return false;
        webkit_web_inspector_show(inspector);
        return true;
    }
    void RunEditorCommand(EditorCommand command) override {
        const char* name = nullptr;
        switch (command) {
            case EditorCommand::Undo: name = WEBKIT_EDITING_COMMAND_UNDO; break;
            case EditorCommand::Cut: name = WEBKIT_EDITING_COMMAND_CUT; break;
            case EditorCommand::Copy: name = WEBKIT_EDITING_COMMAND_COPY; break;
            case EditorCommand::Paste: name = WEBKIT_EDITING_COMMAND_PASTE; break;
            case EditorCommand::Delete: name = "Delete"; break;
            case EditorCommand::SelectAll: name = WEBKIT_EDITING_COMMAND_SELECT_ALL; break;
        }
        webkit_web_view_execute_editing_command(view_, name);
    }
    void SetLoadFinishedHandler(std::function<void(const std::string&)> handler) override {
        loadFinished_ = std::move(handler);
    }

    // --- requests of the "tova:" scheme -------------------------------------------------------
    void HandleRequest(WebKitURISchemeRequest* request) {
        const char* raw = webkit_uri_scheme_request_get_uri(request);
        std::string uri = raw ? raw : "";
        if (StartsWith(uri, kBridgeUrlPrefix)) {
            HandleBridge(request, uri);
            return;
        }
        // "file:" requests arrive rewritten by the web process extension as "tova:" + the
        // original text; the resource server sees what the page wrote.
        std::string original = StartsWith(uri, "tova:file:") ? uri.substr(5) : uri;
        if (deferredHandler_) {
            // The request stays alive until the host answers it.
            g_object_ref(request);
            bool taken = deferredHandler_(original, [request](std::optional<WebResource> late) {
                if (late)
                    FinishBytes(request, std::move(late->bytes), late->mimeType);
                else
                    FinishError(request, "not found");
                g_object_unref(request);
            });
            if (taken) return;
            g_object_unref(request);
        }
        std::optional<WebResource> answer;
        if (urlHandler_) answer = urlHandler_(original);
        if (!answer) {
            FinishError(request, "not found");
            return;
        }
        FinishBytes(request, std::move(answer->bytes), answer->mimeType);
    }
    bool SetDeferredUrlHandler(DeferredUrlHandler handler) override {
        deferredHandler_ = std::move(handler);
        return true;
    }

private:
    struct Bound {
        int argCount = 0;
        BoundFunction function;
    };

    void HandleBridge(WebKitURISchemeRequest* request, const std::string& uri) {
        const char* method = webkit_uri_scheme_request_get_http_method(request);
        const char* page = webkit_web_view_get_uri(view_);
        std::string name = BridgeFunctionName(uri);
        auto it = functions_.find(name);
        // Only the program's own pages reach the host, and only by POST.
        if (!method || std::string_view(method) != "POST" || !page || !IsOwnPageUrl(page) ||
            it == functions_.end()) {
            FinishError(request, "refused");
            return;
        }
        std::optional<std::string> body = ReadBody(request);
        if (!body) {
            FinishError(request, "unreadable request");
            return;
        }
        std::vector<std::string> args = DecodeBridgeArguments(*body, it->second.argCount);
        BoundFunction function = it->second.function;  // the handler may rebind
        ScriptResult result = function ? function(args) : ScriptResult::Undefined();
        std::string reply;
        switch (result.kind) {
            case ScriptResult::Kind::Undefined: reply = EncodeUndefinedReply(); break;
            case ScriptResult::Kind::Bool: reply = EncodeBoolReply(result.flag); break;
            case ScriptResult::Kind::Text: reply = EncodeTextReply(result.text); break;
        }
        FinishBytes(request, std::move(reply), "text/plain");
    }

    // The page's bytes are loaded under its own address, so the page's "file:" forms keep their
    // meaning and a reload comes back here.
    void LoadOwnPage(const std::string& url) {
        std::optional<WebResource> answer;
        if (urlHandler_) answer = urlHandler_(url);
        if (!answer) {
            g_warning("no page for %s", url.c_str());
            return;
        }
        GBytes* bytes = g_bytes_new(answer->bytes.data(), answer->bytes.size());
        pendingOwnLoad_ = url;
        webkit_web_view_load_bytes(
            view_, bytes, answer->mimeType.empty() ? "text/html" : answer->mimeType.c_str(),
            nullptr, url.c_str());
        g_bytes_unref(bytes);
    }

    void RebuildScript() {
        webkit_user_content_manager_remove_all_scripts(manager_.get());
        std::string source = BridgeBootstrapScript(names_, navigatorValues_);
        // The script checks its document itself: only the program's own pages get the functions.
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager_.get(), script);
        webkit_user_script_unref(script);
    }

    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
        auto* self = static_cast<GtkWebView*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            webkit_policy_decision_ignore(
                decision);  // pages open nothing; links go through the host
            return TRUE;
        }
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* req = webkit_navigation_action_get_request(action);
        const char* raw = req ? webkit_uri_request_get_uri(req) : nullptr;
        std::string uri = raw ? raw : "";
        if (!self->pendingOwnLoad_.empty() && uri == self->pendingOwnLoad_) {
            self->pendingOwnLoad_.clear();
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        if (uri == "about:blank") {
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        webkit_policy_decision_ignore(decision);
        if (IsOwnPageUrl(uri)) {
            // location.href / reload of one of the program's pages: load its bytes again.
            // (After the decision returns: a load started inside it would be cancelled by it.)
            if (self->pendingLoadSource_) g_source_remove(self->pendingLoadSource_);
            self->pendingLoadSource_ = g_idle_add_full(
                G_PRIORITY_HIGH_IDLE,
                [](gpointer p) -> gboolean {
                    auto* pair = static_cast<std::pair<GtkWebView*, std::string>*>(p);
                    pair->first->pendingLoadSource_ = 0;
                    pair->first->LoadOwnPage(pair->second);
                    return G_SOURCE_REMOVE;
                },
                new std::pair<GtkWebView*, std::string>(self, uri),
                [](gpointer p) { delete static_cast<std::pair<GtkWebView*, std::string>*>(p); });
        } else {
            g_message("refused navigation to %s", uri.c_str());
        }
        return TRUE;
    }

    static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) {
        return nullptr;
    }

    static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
        auto* self = static_cast<GtkWebView*>(data);
        const char* message = webkit_script_dialog_get_message(dialog);
        std::string text = message ? message : "";
        switch (webkit_script_dialog_get_dialog_type(dialog)) {
            case WEBKIT_SCRIPT_DIALOG_ALERT:
                if (self->dialogs_.alert) self->dialogs_.alert(text);
                break;
            case WEBKIT_SCRIPT_DIALOG_CONFIRM:
                webkit_script_dialog_confirm_set_confirmed(
                    dialog, self->dialogs_.confirm ? self->dialogs_.confirm(text) : FALSE);
                break;
            case WEBKIT_SCRIPT_DIALOG_PROMPT: {
                const char* def = webkit_script_dialog_prompt_get_default_text(dialog);
                std::optional<std::string> answer;
                if (self->dialogs_.prompt) answer = self->dialogs_.prompt(text, def ? def : "");
                if (answer) webkit_script_dialog_prompt_set_text(dialog, answer->c_str());
                break;
            }
            case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
                webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
                break;
        }
        return TRUE;
    }

    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<GtkWebView*>(data);
        if (event != WEBKIT_LOAD_FINISHED || !self->loadFinished_) return;
        const char* uri = webkit_web_view_get_uri(view);
        self->loadFinished_(uri ? uri : "");
    }

    static void OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                    gpointer data) {
        auto* self = static_cast<GtkWebView*>(data);
        g_warning("web process ended (reason %d); reloading the page", static_cast<int>(reason));
        self->Reload();
    }

    GtkHostWindow& window_;
    std::string inspectorPath_;
    WebKitWebView* view_ = nullptr;  // owned by the window's container
    GObjectPtr<WebKitUserContentManager> manager_;
    UrlBeginHandler urlHandler_;
    DeferredUrlHandler deferredHandler_;
    PageDialogHandlers dialogs_;
    std::map<std::string, Bound> functions_;
    std::vector<BoundName> names_;
    std::vector<std::pair<std::string, std::string>> navigatorValues_;
    std::function<void(const std::string&)> loadFinished_;
    std::string pendingOwnLoad_;
    guint pendingLoadSource_ = 0;
    bool newWindows_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
GtkWebEngine::GtkWebEngine(std::string extensionDir) : extensionDir_(std::move(extensionDir)) {}

GtkWebEngine::~GtkWebEngine() {
    for (WebKitWebView* view : views_) g_object_weak_unref(G_OBJECT(view), OnViewGone, this);
}

void GtkWebEngine::OnViewGone(gpointer self, GObject* view) {
    auto& views = static_cast<GtkWebEngine*>(self)->views_;
    views.erase(std::remove(views.begin(), views.end(), reinterpret_cast<WebKitWebView*>(view)),
                views.end());
}

void GtkWebEngine::ReleaseMemory() {
    // The pages' process holds most of the memory: its extension trims its heap and runs the
    // script engine's garbage collection when asked.
    for (WebKitWebView* view : views_)
        webkit_web_view_send_message_to_page(
            view, webkit_user_message_new(kReleaseMemoryMessage, nullptr), nullptr, nullptr,
            nullptr);
}

bool GtkWebEngine::Initialize(const WebEngineOptions& options, std::string* missing) {
    if (tried_) return started_;
    tried_ = true;
    std::string module = extensionDir_ + "/" + kWebExtensionFile;
    struct stat st;
    if (stat(module.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (missing) *missing = module;
        return false;
    }
    // Software rendering without the compositing path: less memory, a sooner first paint.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    // Cookies and page storage are the user's alone; a folder left readable by an earlier
    // version is closed as well (it holds nothing but the engine's own files).
    g_mkdir_with_parents(options.dataDir.c_str(), 0700);
    chmod(options.dataDir.c_str(), 0700);
    inspectorPath_ = options.inspectorPath;

    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", options.dataDir.c_str(), "base-cache-directory",
        (options.dataDir + "/cache").c_str(), nullptr);
    G_GNUC_END_IGNORE_DEPRECATIONS
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    if (!context) {
        g_object_unref(data);
        if (missing) *missing = "WebKitWebContext";
        return false;
    }
    if (!options.cookieJarPath.empty()) {
        WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(data);
        webkit_cookie_manager_set_persistent_storage(cookies, options.cookieJarPath.c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT);
    }
    g_object_unref(data);
    // Every page and picture comes from the program itself: no browser-sized memory caches.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    context_ = GObjectPtr<WebKitWebContext>(context);
    webkit_web_context_set_web_extensions_directory(context, extensionDir_.c_str());
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_local(security, "tova");
    webkit_web_context_register_uri_scheme(context, "tova", OnSchemeRequest, this, nullptr);
    started_ = true;
    return true;
}

void GtkWebEngine::OnSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
    GtkWebView* view = GtkWebView::From(webkit_uri_scheme_request_get_web_view(request));
    if (!view) {
        FinishError(request, "no view");
        return;
    }
    view->HandleRequest(request);
}

std::unique_ptr<WebView> GtkWebEngine::CreateView(HostWindow& window) {
    auto* host = dynamic_cast<GtkHostWindow*>(&window);
    if (!started_ || !host) return nullptr;
    auto view = std::make_unique<GtkWebView>(context_.get(), *host, inspectorPath_);
    if (WebKitWebView* widget = view->widget()) {
        views_.push_back(widget);
        g_object_weak_ref(G_OBJECT(widget), OnViewGone, this);
    }
    return view;
}

}  // namespace tovo::platform::linux_os
