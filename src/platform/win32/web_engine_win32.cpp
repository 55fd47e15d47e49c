#include "platform/win32/web_engine_win32.h"

#include <imm.h>

#include "platform/files.h"
#include "platform/win32/wide_win32.h"
#include "platform/win32/window_win32.h"
#include "platform/bridge_wire.h"

namespace tovo::platform::win32 {

// One engine view inside a Win32HostWindow.
class WkeView final : public WebView, public MessageSink {
public:
    WkeView(WkeEngine& engine, wke::View view, Win32HostWindow& window)
        : engine_(engine), api_(engine.library_->api()), view_(view), window_(window) {}
    ~WkeView() override;

    void Attach();

    bool SetTransparent(bool transparent) override {
        api_.SetTransparent(view_, transparent);
        window_.SetTransparent(transparent);
        return true;
    }
    void Resize(int width, int height) override { api_.Resize(view_, width, height); }
    int Width() const override { return api_.GetWidth(view_); }
    int Height() const override { return api_.GetHeight(view_); }
    void SetFocus(bool focused) override {
        if (focused)
            api_.SetFocus(view_);
        else
            api_.KillFocus(view_);
    }
    void SetNavigationToNewWindowEnabled(bool enabled) override {
        api_.SetNavigationToNewWindowEnable(view_, enabled);
    }
    void SetMemoryCacheEnabled(bool enabled) override { api_.SetMemoryCacheEnable(view_, enabled); }
    bool SetCspCheckEnabled(bool enabled) override {
        api_.SetCspCheckEnable(view_, enabled);
        return true;
    }
    bool SetDeviceParameter(std::string_view name, std::string_view value) override {
        api_.SetDeviceParameter(view_, std::string(name).c_str(), std::string(value).c_str(), 0,
                                0.0f);
        return true;
    }
    void SetZoomFactor(double factor) override {
        api_.SetZoomFactor(view_, static_cast<float>(factor));
    }
    void LoadUrl(std::string_view url) override { api_.LoadURLW(view_, sys::Wide(url).c_str()); }
    void Reload() override { api_.Reload(view_); }
    void SetUrlBeginHandler(UrlBeginHandler handler) override { urlBegin_ = std::move(handler); }
    bool SetDeferredUrlHandler(DeferredUrlHandler handler) override {
        deferred_ = std::move(handler);
        return true;
    }
    void SetDialogHandlers(PageDialogHandlers handlers) override { dialogs_ = std::move(handlers); }
    bool BindFunctionImpl(std::string_view name, int argCount, BoundFunction function) override;
    void RunScript(std::string_view script) override {
        api_.RunJSW(view_, sys::Wide(script).c_str());
    }
    void EvaluateToString(std::string_view script,
                          std::function<void(std::optional<std::string>)> done) override;
    bool ShowDevTools() override {
        api_.SetDebugConfig(view_, "showDevTools", engine_.options_.inspectorPath.c_str());
        return true;
    }
    void RunEditorCommand(EditorCommand command) override;
    void SetLoadFinishedHandler(std::function<void(const std::string& url)> handler) override {
        loadFinished_ = std::move(handler);
    }

    bool OnWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         LRESULT* result) override;

private:
    static void OnPaint(wke::View, void* self, HDC dc, int x, int y, int cx, int cy);
    static bool OnUrlBegin(wke::View, void* self, const char* url, wke::NetJob job);
    // Offers the request to the deferred handler: nothing when the handler leaves it to the
    // UrlBeginHandler, else what the load hook returns (false: declined, the engine fetches it).
    std::optional<bool> OfferDeferred(const std::string& url, wke::NetJob job);
    static bool OnNavigation(wke::View, void* self, int type, wke::String url);
    static void OnAlert(wke::View, void* self, wke::String message);
    static bool OnConfirm(wke::View, void* self, wke::String message);
    static bool OnPrompt(wke::View, void* self, wke::String message, wke::String defaultText,
                         wke::String result);
    void PushLayered(HDC dc);
    std::string Text(wke::String s) const {
        const wchar_t* w = s ? api_.GetStringW(s) : nullptr;
        return w ? sys::Narrow(w) : std::string();
    }

    WkeEngine& engine_;
    const wke::Api& api_;
    wke::View view_;
    Win32HostWindow& window_;
    UrlBeginHandler urlBegin_;
    DeferredUrlHandler deferred_;
    // Cleared when the view ends: a late answer then has no job left to complete (the engine
    // drops the jobs of a destroyed view).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    PageDialogHandlers dialogs_;
    std::function<void(const std::string&)> loadFinished_;
};

namespace {

// True when a bound function was called by one of the program's own pages: the view shows one,
// and the frame the call came from (a frame inside it could hold anything) is one. The caller's
// address is read in the caller's own frame; a page cannot replace its `location`.
bool CalledFromOwnPage(const wke::Api& api, wke::ExecState state) {
    wke::View view = api.jsGetWebView(state);
    wke::Frame main = view ? api.WebFrameGetMainFrame(view) : nullptr;
    const char* shown = main ? api.GetFrameUrl(view, main) : nullptr;
    if (!shown || !IsOwnPageUrl(shown)) return false;
    const wchar_t* caller =
        api.jsToStringW(state, api.jsEvalExW(state, L"return String(location.href);", true));
    return caller && IsOwnPageUrl(sys::Narrow(caller));
}

// The engine calls every bound function through here; `param` is its Binding.
wke::JsValue Dispatch(wke::ExecState state, void* param) {
    auto* b = static_cast<WkeEngine::Binding*>(param);
    const wke::Api& api = *b->api;
    if (!CalledFromOwnPage(api, state)) return api.jsUndefined();
    std::vector<std::string> args;
    args.reserve(static_cast<size_t>(b->argCount));
    for (int i = 0; i < b->argCount; ++i) {
        const wchar_t* w = api.jsToStringW(state, api.jsArg(state, i));
        args.push_back(w ? sys::Narrow(w) : std::string("undefined"));
    }
    if (!b->function) return api.jsUndefined();
    ScriptResult r = b->function(args);
    switch (r.kind) {
        case ScriptResult::Kind::Bool: return r.flag ? api.jsTrue() : api.jsFalse();
        case ScriptResult::Kind::Text: return api.jsStringW(state, sys::Wide(r.text).c_str());
        case ScriptResult::Kind::Undefined: break;
    }
    return api.jsUndefined();
}

unsigned KeyFlags(LPARAM lParam) {
    unsigned flags = 0;
    if (HIWORD(lParam) & KF_REPEAT) flags |= 0x4000;
    if (HIWORD(lParam) & KF_EXTENDED) flags |= 0x100;
    return flags;
}

unsigned MouseFlags(WPARAM wParam) {
    // The engine takes the MK_ bits as they are: control 8, shift 4, left 1, middle 0x10, right 2.
    return static_cast<unsigned>(wParam) &
           (MK_CONTROL | MK_SHIFT | MK_LBUTTON | MK_MBUTTON | MK_RBUTTON);
}

}  // namespace

WkeEngine::~WkeEngine() = default;

bool WkeEngine::Initialize(const WebEngineOptions& options, std::string* missing) {
    if (tried_) {
        if (!started_ && missing) *missing = failure_;
        return started_;
    }
    tried_ = true;
    options_ = options;
    library_ = wke::Library::Load(libraryName_, &loadError_, &failure_);
    if (!library_) {
        if (missing) *missing = failure_;
        return false;
    }
    const wke::Api& api = library_->api();
    if (!api.IsInitialize()) {
        wke::Settings settings{};
        settings.mask = wke::kSettingsMask;
        api.InitializeEx(&settings);
    }
    if (!options_.dataDir.empty()) sys::MakeDirectories(options_.dataDir);
    started_ = true;
    return true;
}

std::unique_ptr<WebView> WkeEngine::CreateView(HostWindow& window) {
    auto* host = dynamic_cast<Win32HostWindow*>(&window);
    if (!started_ || !host || !host->hwnd()) return nullptr;
    const wke::Api& api = library_->api();
    wke::View view = api.CreateWebView();
    if (!view) return nullptr;
    auto out = std::make_unique<WkeView>(*this, view, *host);
    out->Attach();
    if (!options_.cookieJarPath.empty())
        api.SetCookieJarFullPath(view, sys::Wide(options_.cookieJarPath).c_str());
    if (!options_.dataDir.empty())
        api.SetLocalStorageFullPath(view, sys::Wide(options_.dataDir).c_str());
    return out;
}

void WkeView::Attach() {
    HWND hwnd = window_.hwnd();
    api_.SetHandle(view_, hwnd);
    api_.OnPaintUpdated(view_, &WkeView::OnPaint, this);
    api_.OnLoadUrlBegin(view_, &WkeView::OnUrlBegin, this);
    api_.OnNavigation(view_, &WkeView::OnNavigation, this);
    api_.OnAlertBox(view_, &WkeView::OnAlert, this);
    api_.OnConfirmBox(view_, &WkeView::OnConfirm, this);
    api_.OnPromptBox(view_, &WkeView::OnPrompt, this);
    window_.SetMessageSink(this);
    RECT rc{};
    ::GetClientRect(hwnd, &rc);
    api_.Resize(view_, rc.right - rc.left, rc.bottom - rc.top);
}

WkeView::~WkeView() {
    *alive_ = false;
    window_.SetMessageSink(nullptr);
    api_.OnPaintUpdated(view_, nullptr, nullptr);
    api_.OnLoadUrlBegin(view_, nullptr, nullptr);
    api_.OnNavigation(view_, nullptr, nullptr);
    api_.DestroyWebView(view_);
}

bool WkeView::BindFunctionImpl(std::string_view name, int argCount, BoundFunction function) {
    std::unique_ptr<WkeEngine::Binding>& slot = engine_.bindings_[std::string(name)];
    const bool fresh = !slot;
    if (fresh) slot = std::make_unique<WkeEngine::Binding>();
    slot->argCount = argCount;
    slot->function = std::move(function);
    slot->api = &api_;
    api_.JsBindFunction(std::string(name).c_str(), &Dispatch, slot.get(),
                        static_cast<unsigned>(argCount));
    return true;
}

void WkeView::EvaluateToString(std::string_view script,
                               std::function<void(std::optional<std::string>)> done) {
    // The engine runs a closure script as the body of a function: its value must be returned.
    // An expression that throws, or has no value, gives undefined: nothing.
    const std::string body = "return (" + std::string(script) + "\n);";
    wke::Frame frame = api_.WebFrameGetMainFrame(view_);
    wke::JsValue value = api_.RunJsByFrame(view_, frame, body.c_str(), true);
    std::optional<std::string> text;
    if (!api_.jsIsUndefined(value)) {
        // The engine's buffer holds the text only until its next conversion: copied at once.
        if (const wchar_t* w = api_.jsToStringW(api_.GlobalExec(view_), value))
            text = sys::Narrow(w);
    }
    if (done) done(std::move(text));
}

void WkeView::RunEditorCommand(EditorCommand command) {
    switch (command) {
        case EditorCommand::Undo: api_.EditorUndo(view_); break;
        case EditorCommand::Cut: api_.EditorCut(view_); break;
        case EditorCommand::Copy: api_.EditorCopy(view_); break;
        case EditorCommand::Paste: api_.EditorPaste(view_); break;
        case EditorCommand::Delete: api_.EditorDelete(view_); break;
        case EditorCommand::SelectAll: api_.EditorSelectAll(view_); break;
    }
}

void WkeView::OnPaint(wke::View, void* self, HDC dc, int x, int y, int cx, int cy) {
    auto* v = static_cast<WkeView*>(self);
    if (v->window_.IsLayered()) {
        v->PushLayered(dc);
    } else {
        RECT dirty{x, y, x + cx, y + cy};
        ::InvalidateRect(v->window_.hwnd(), &dirty, FALSE);
    }
}

void WkeView::PushLayered(HDC dc) {
    if (!dc) return;
    BITMAP bm{};
    HGDIOBJ bitmap = ::GetCurrentObject(dc, OBJ_BITMAP);
    if (!bitmap || !::GetObjectW(bitmap, sizeof(bm), &bm)) return;
    SIZE size{bm.bmWidth, bm.bmHeight};
    POINT origin{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    HWND hwnd = window_.hwnd();
    if (::UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, dc, &origin, 0, &blend, ULW_ALPHA))
        return;
    // Some drivers refuse the engine's DC: copy the bitmap into one of ours and try again.
    HDC copy = ::CreateCompatibleDC(dc);
    HBITMAP bmp = ::CreateCompatibleBitmap(dc, size.cx, size.cy);
    if (copy && bmp) {
        HGDIOBJ old = ::SelectObject(copy, bmp);
        ::BitBlt(copy, 0, 0, size.cx, size.cy, dc, 0, 0, SRCCOPY | CAPTUREBLT);
        ::UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, copy, &origin, 0, &blend, ULW_ALPHA);
        ::SelectObject(copy, old);
    }
    if (bmp) ::DeleteObject(bmp);
    if (copy) ::DeleteDC(copy);
}

bool WkeView::OnUrlBegin(wke::View, void* self, const char* url, wke::NetJob job) {
    auto* v = static_cast<WkeView*>(self);
    // A load that would leave the program (the network, a file share) is stopped here: the
    // engine never starts it. The one exception, the update check's release record, goes to
    // the network.
    if (url && IsReleaseRecordUrl(url)) return false;
    if (!url || !IsOwnRequestUrl(url)) {
        v->api_.NetCancelRequest(job);
        return true;
    }
    if (v->deferred_) {
        if (std::optional<bool> taken = v->OfferDeferred(url, job)) return *taken;
    }
    if (!v->urlBegin_) return false;
    std::optional<WebResource> answer = v->urlBegin_(url);
    if (!answer) return false;  // declined: the engine loads it its own way
    v->api_.NetSetData(job, answer->bytes.data(), static_cast<int>(answer->bytes.size()));
    return true;
}

std::optional<bool> WkeView::OfferDeferred(const std::string& url, wke::NetJob job) {
    // The answer may come at once, inside the handler, or later on the UI thread.
    struct Pending {
        bool inHandler = true;
        bool held = false;
        bool abandoned = false;
        std::optional<std::optional<WebResource>> now;
    };
    auto pending = std::make_shared<Pending>();
    const wke::Api* api = &api_;
    std::weak_ptr<bool> alive = alive_;
    const bool taken =
        deferred_(url, [pending, api, alive, job](std::optional<WebResource> answer) {
            if (pending->inHandler) {
                pending->now = std::move(answer);
                return;
            }
            std::shared_ptr<bool> live = alive.lock();
            if (pending->abandoned || !pending->held || !live || !*live) return;
            pending->held = false;
            // A late refusal is answered with no bytes: a failed image for the page.
            const std::string& bytes = answer ? answer->bytes : std::string();
            api->NetSetData(job, const_cast<char*>(bytes.data()), static_cast<int>(bytes.size()));
            api->NetContinueJob(job);
        });
    pending->inHandler = false;
    if (!taken) return std::nullopt;
    if (pending->now) {
        if (!*pending->now) return false;  // declined: the engine loads it its own way
        const std::string& bytes = (*pending->now)->bytes;
        api_.NetSetData(job, const_cast<char*>(bytes.data()), static_cast<int>(bytes.size()));
        return true;
    }
    if (api_.NetHoldJobToAsynCommit(job)) {
        pending->held = true;
        return true;
    }
    // The engine cannot wait for this request (a synchronous one): the UrlBeginHandler answers
    // it now instead, and the late answer is dropped.
    pending->abandoned = true;
    return std::nullopt;
}

bool WkeView::OnNavigation(wke::View, void* self, int, wke::String url) {
    // The view only ever shows the program's own pages.
    return IsOwnPageUrl(static_cast<WkeView*>(self)->Text(url));
}

void WkeView::OnAlert(wke::View, void* self, wke::String message) {
    auto* v = static_cast<WkeView*>(self);
    if (v->dialogs_.alert) v->dialogs_.alert(v->Text(message));
}

bool WkeView::OnConfirm(wke::View, void* self, wke::String message) {
    auto* v = static_cast<WkeView*>(self);
    return v->dialogs_.confirm && v->dialogs_.confirm(v->Text(message));
}

bool WkeView::OnPrompt(wke::View, void* self, wke::String message, wke::String defaultText,
                       wke::String result) {
    auto* v = static_cast<WkeView*>(self);
    if (!v->dialogs_.prompt) return false;
    std::optional<std::string> answer = v->dialogs_.prompt(v->Text(message), v->Text(defaultText));
    if (!answer) return false;
    std::wstring w = sys::Wide(*answer);
    v->api_.SetStringW(result, w.c_str(), w.size());
    return true;
}

bool WkeView::OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT* result) {
    *result = 0;
    switch (message) {
        case WM_SIZE:
            api_.Resize(view_, LOWORD(lParam), HIWORD(lParam));
            api_.RepaintIfNeeded(view_);
            return false;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = ::BeginPaint(hwnd, &ps);
            if (!window_.IsLayered()) {
                api_.RepaintIfNeeded(view_);
                RECT client{}, area{};
                ::GetClientRect(hwnd, &client);
                if (::IntersectRect(&area, &ps.rcPaint, &client)) {
                    ::BitBlt(dc, area.left, area.top, area.right - area.left,
                             area.bottom - area.top, api_.GetViewDC(view_), area.left, area.top,
                             SRCCOPY);
                }
            }
            ::EndPaint(hwnd, &ps);
            return true;
        }
        case WM_ERASEBKGND: *result = 1; return true;
        case WM_KEYDOWN:
            return api_.FireKeyDownEvent(view_, static_cast<unsigned>(wParam), KeyFlags(lParam),
                                         false);
        case WM_KEYUP:
            return api_.FireKeyUpEvent(view_, static_cast<unsigned>(wParam), KeyFlags(lParam),
                                       false);
        case WM_CHAR:
            return api_.FireKeyPressEvent(view_, static_cast<unsigned>(wParam), KeyFlags(lParam),
                                          false);
        case WM_LBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_RBUTTONDOWN:
            if (::GetFocus() != hwnd) ::SetFocus(hwnd);
            ::SetCapture(hwnd);
            break;
        case WM_LBUTTONUP:
        case WM_MBUTTONUP:
        case WM_RBUTTONUP: ::ReleaseCapture(); break;
        case WM_MOUSEWHEEL: {
            POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ::ScreenToClient(hwnd, &p);
            return api_.FireMouseWheelEvent(view_, p.x, p.y, GET_WHEEL_DELTA_WPARAM(wParam),
                                            MouseFlags(GET_KEYSTATE_WPARAM(wParam)));
        }
        case WM_CONTEXTMENU: {
            POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (p.x != -1 || p.y != -1) ::ScreenToClient(hwnd, &p);
            return api_.FireContextMenuEvent(view_, p.x, p.y, 0);
        }
        case WM_SETFOCUS: api_.SetFocus(view_); return false;
        case WM_KILLFOCUS: api_.KillFocus(view_); return false;
        case WM_SETCURSOR:
            if (api_.FireWindowsMessage(view_, hwnd, WM_SETCURSOR, 0, 0, nullptr)) {
                *result = TRUE;
                return true;
            }
            return false;
        case WM_IME_STARTCOMPOSITION: {
            wke::Rect caret = api_.GetCaretRect(view_);
            if (HIMC imc = ::ImmGetContext(hwnd)) {
                COMPOSITIONFORM composition{};
                composition.dwStyle = CFS_POINT | CFS_FORCE_POSITION;
                composition.ptCurrentPos = {caret.x, caret.y};
                ::ImmSetCompositionWindow(imc, &composition);
                CANDIDATEFORM candidate{};
                candidate.dwStyle = CFS_EXCLUDE;
                candidate.ptCurrentPos = {caret.x, caret.y};
                candidate.rcArea = {caret.x, caret.y, caret.x + caret.w, caret.y + caret.h};
                ::ImmSetCandidateWindow(imc, &candidate);
                ::ImmReleaseContext(hwnd, imc);
            }
            return false;
        }
        default: break;
    }
    if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK) {
        const int x = static_cast<short>(LOWORD(lParam));
        const int y = static_cast<short>(HIWORD(lParam));
        return api_.FireMouseEvent(view_, message, x, y, MouseFlags(wParam));
    }
    return false;
}

}  // namespace tovo::platform::win32
