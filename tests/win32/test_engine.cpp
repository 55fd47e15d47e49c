// A stand-in for the web engine library, for the Windows tests only (never shipped): exports the
// calls the host makes under the same names, writes each call it receives to the file named by
// TOVO_TEST_ENGINE_LOG, paints a solid bitmap with a transparent band into the view DC, answers URL
// loads by calling the host's load-URL-begin handler, and lets a test drive it through a hidden
// window of class "TovoTestEngine": WM_COPYDATA requests (fields separated by zero bytes) call a
// bound function, start a URL load or a page dialog, and the reply is written to the file the
// request names.
//
// It keeps the rules the real library documents (listed in src/platform/win32/wke_api.h), never
// kinder: a closure script has the value undefined unless it says "return"; the load hook's return
// value decides who fetches (data set on a job the hook returned false for is dropped; true with no
// answer leaves the request unanswered); a held job waits until NetContinueJob; navigations of
// frames inside the page reach the navigation callback too; texts handed out by jsToStringW and
// wkeGetFrameUrl are overwritten by the next such call, and the strings passed to callbacks are
// wiped when the callback returns; a call from another thread than the UI thread is reported as a
// fault ("FAULT ..." in the log) and ignored.
//
// Built twice: as "mb.dll", and with TOVO_TEST_ENGINE_LACKS_CARET as a library that lacks
// wkeGetCaretRect.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/wke_api_win32.h"

using namespace tovo::wke;

#define EXPORT extern "C" __declspec(dllexport)

namespace tovo::wke {

struct ViewTag {
    HWND window = nullptr;
    int width = 0;
    int height = 0;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    bool transparent = false;
    PaintUpdatedCallback paint = nullptr;
    void* paintParam = nullptr;
    LoadUrlBeginCallback urlBegin = nullptr;
    void* urlParam = nullptr;
    AlertBoxCallback alert = nullptr;
    void* alertParam = nullptr;
    ConfirmBoxCallback confirm = nullptr;
    void* confirmParam = nullptr;
    PromptBoxCallback prompt = nullptr;
    void* promptParam = nullptr;
    NavigationCallback navigation = nullptr;
    void* navigationParam = nullptr;
    std::string url;  // the main frame's address: the last load the host let through
};
struct StringTag {
    std::wstring text;
};
struct JobTag {
    std::string url;
    std::string data;
    bool set = false;
    bool cancelled = false;
    bool held = false;
    bool inHook = false;  // the load hook is running
    bool done = false;    // completed (answered or cancelled)
};
// The state of one bound-function call: its arguments, the view and the address of the frame
// whose script made the call.
struct ExecTag {
    std::vector<JsValue> args;
    ViewTag* view = nullptr;
    std::wstring frameUrl;
};

}  // namespace tovo::wke

namespace {

// Script values: fixed handles for the constants, then one handle per text.
constexpr JsValue kUndefined = 1, kNull = 2, kTrue = 3, kFalse = 4, kFirstText = 16;

std::mutex g_lock;
std::deque<std::wstring> g_texts;
std::vector<ViewTag*> g_views;
struct Bound {
    NativeFunction function;
    void* param;
    unsigned argCount;
};
std::map<std::string, Bound> g_bound;
bool g_initialized = false;
DWORD g_uiThread = 0;
HWND g_control = nullptr;
ExecTag g_globalExec;
// Functions of the page that scripts may call, by name: each returns its text. Set by the test
// ("define"); a call of any other name throws (a ReferenceError), which gives undefined.
std::map<std::wstring, std::wstring> g_pageFunctions;
// Jobs held by the host, and how every finished job of a URL ended ("answered N\n" + body,
// "cancelled"), by URL.
std::vector<JobTag*> g_heldJobs;
std::map<std::string, std::string> g_finished;

std::string Utf8(const std::wstring& w) {
    if (w.empty()) return {};
    int n =
        ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}
std::wstring Wide(const std::string& s) {
    if (s.empty()) return {};
    int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), out.data(), n);
    return out;
}

void Log(const std::string& line) {
    wchar_t path[1024];
    DWORD n = ::GetEnvironmentVariableW(L"TOVO_TEST_ENGINE_LOG", path, 1024);
    if (n == 0 || n >= 1024) return;
    std::lock_guard lock(g_lock);
    HANDLE h = ::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
    ::CloseHandle(h);
}

// True on the UI thread; otherwise the call is logged as a fault (the real library is not
// thread-safe and would corrupt its state).
bool OnUiThread(const char* call) {
    if (g_uiThread == 0 || ::GetCurrentThreadId() == g_uiThread) return true;
    Log(std::string("FAULT ") + call + " called off the UI thread");
    return false;
}

// A text handed out in the library's own buffer: valid until the next call that uses the same
// buffer, as documented; the old text is overwritten first so a kept pointer reads garbage.
template <typename Char>
const Char* Temporary(std::basic_string<Char>& buffer, const std::basic_string<Char>& text) {
    std::fill(buffer.begin(), buffer.end(), Char('#'));
    buffer = text;
    return buffer.c_str();
}

JsValue NewText(const std::wstring& text) {
    std::lock_guard lock(g_lock);
    g_texts.push_back(text);
    return kFirstText + JsValue(g_texts.size() - 1);
}

const wchar_t* TextOf(JsValue v) {
    switch (v) {
        case kUndefined: return L"undefined";
        case kNull: return L"null";
        case kTrue: return L"true";
        case kFalse: return L"false";
        default: break;
    }
    std::lock_guard lock(g_lock);
    if (v >= kFirstText && size_t(v - kFirstText) < g_texts.size())
        return g_texts[size_t(v - kFirstText)].c_str();
    return L"undefined";
}

// Replaces the view's bitmap by a solid one of its size and reports the repaint.
void Paint(ViewTag* v) {
    if (v->width <= 0 || v->height <= 0) return;
    if (!v->dc) v->dc = ::CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = v->width;
    bi.bmiHeader.biHeight = -v->height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = ::CreateDIBSection(v->dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp) return;
    auto* px = static_cast<DWORD*>(bits);
    // Opaque blue, with a fully transparent band of 40 rows at the bottom (premultiplied: 0).
    const int band = v->height > 80 ? 40 : 0;
    for (int i = 0; i < v->width * v->height; ++i)
        px[i] = i < v->width * (v->height - band) ? 0xFF2E6FD8 : 0x00000000;
    HGDIOBJ old = ::SelectObject(v->dc, bmp);
    if (!v->oldBitmap) v->oldBitmap = old;
    if (v->bitmap) ::DeleteObject(v->bitmap);
    v->bitmap = bmp;
    Log("paint " + std::to_string(v->width) + "x" + std::to_string(v->height));
    if (v->paint) v->paint(v, v->paintParam, v->dc, 0, 0, v->width, v->height);
}

// How a finished job ended: "answered <url> <bytes>" or "cancelled <url>".
std::string Outcome(const JobTag& job) {
    if (job.cancelled) return "cancelled " + job.url;
    return "answered " + job.url + " " + std::to_string(job.data.size());
}

void Finish(JobTag* job) {
    job->done = true;
    g_finished[job->url] = Outcome(*job) + "\n" + (job->cancelled ? std::string() : job->data);
    Log(Outcome(*job));
}

// One URL load through the host's hook. Returns "answered <url> <bytes>", "cancelled <url>",
// "declined <url>" (the hook returned false: the engine fetches it itself), "held <url>" (the host
// answers later) or "unanswered <url>" (true returned with no answer: the request hangs).
std::string LoadThroughHandler(ViewTag* v, const std::string& url, std::string* body) {
    auto* job = new JobTag();
    job->url = url;
    job->inHook = true;
    // The address lives only during the call.
    std::string address = url;
    bool taken = v->urlBegin && v->urlBegin(v, v->urlParam, address.c_str(), job);
    std::fill(address.begin(), address.end(), '#');
    job->inHook = false;
    std::string result;
    if (!taken) {
        result = "declined " + url;
    } else if (job->cancelled) {
        result = "cancelled " + url;
    } else if (job->held) {
        g_heldJobs.push_back(job);
        Log("held " + url);
        return "held " + url;
    } else if (job->set) {
        if (body) *body = job->data;
        result = "answered " + url + " " + std::to_string(job->data.size());
    } else {
        result = "unanswered " + url;
    }
    if (taken && (job->cancelled || job->set)) Finish(job);
    delete job;
    return result;
}

void WriteReply(const std::string& file, const std::string& text) {
    HANDLE h = ::CreateFileW(Wide(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
    ::CloseHandle(h);
}

// Request fields: command, reply file, then the command's own fields.
//   call NAME ARG...      calls a bound function from the first view's main frame; an argument
//                         "\x01null" is a script null, and arguments past those given are
//                         missing. Reply: "U", "B" + text of a boolean, or "T" + text.
//   callfrom URL NAME ARG...  the same call made by a frame (an iframe) showing URL
//   load URL              the host's URL hook; reply "answered URL N\n" + body, "declined URL",
//                         "cancelled URL", "unanswered URL" or "held URL" (answered later)
//   job URL               how the last finished job of URL ended ("answered URL N\n" + body,
//                         "cancelled URL"), or "pending"
//   define NAME TEXT      the page gets a function NAME() returning TEXT
//   prompt TEXT DEFAULT   the page's prompt: "ok " + the entered text, or "cancel"
//   confirm TEXT          the page's confirm: "yes" or "no"
//   navigate URL          a navigation of the page: "allowed" or "refused" by the host
//   navigateframe URL     a navigation of a frame inside the page (the main frame keeps its
//                         address): "allowed" or "refused"
//   views                 reply: "<count> <layered 0/1 of the first view's window>"
std::string Serve(const std::vector<std::string>& f) {
    const std::string& cmd = f[0];
    const bool from = cmd == "callfrom";
    if ((cmd == "call" && f.size() >= 3) || (from && f.size() >= 4)) {
        const size_t name = from ? 3 : 2;
        auto it = g_bound.find(f[name]);
        if (it == g_bound.end()) return "no such function";
        ExecTag state;
        state.view = g_views.empty() ? nullptr : g_views[0];
        state.frameUrl = from ? Wide(f[2]) : (state.view ? Wide(state.view->url) : L"");
        for (size_t i = name + 1; i < f.size(); ++i)
            state.args.push_back(f[i] == "\x01null" ? kNull : NewText(Wide(f[i])));
        JsValue r = it->second.function(&state, it->second.param);
        if (r == kUndefined) return "U";
        if (r == kTrue || r == kFalse) return std::string("B") + (r == kTrue ? "true" : "false");
        return "T" + Utf8(TextOf(r));
    }
    if (cmd == "load" && f.size() >= 3 && !g_views.empty()) {
        std::string body;
        std::string head = LoadThroughHandler(g_views[0], f[2], &body);
        return head + "\n" + body;
    }
    if (cmd == "job" && f.size() >= 3) {
        auto it = g_finished.find(f[2]);
        return it == g_finished.end() ? "pending" : it->second;
    }
    if (cmd == "define" && f.size() >= 4) {
        g_pageFunctions[Wide(f[2])] = Wide(f[3]);
        return "defined";
    }
    if (cmd == "prompt" && f.size() >= 4 && !g_views.empty()) {
        ViewTag* v = g_views[0];
        StringTag message{Wide(f[2])}, initial{Wide(f[3])}, result;
        if (!v->prompt) return "no handler";
        return v->prompt(v, v->promptParam, &message, &initial, &result) ? "ok " + Utf8(result.text)
                                                                         : "cancel";
    }
    if (cmd == "confirm" && f.size() >= 3 && !g_views.empty()) {
        ViewTag* v = g_views[0];
        StringTag message{Wide(f[2])};
        if (!v->confirm) return "no handler";
        return v->confirm(v, v->confirmParam, &message) ? "yes" : "no";
    }
    if ((cmd == "navigate" || cmd == "navigateframe") && f.size() >= 3 && !g_views.empty()) {
        ViewTag* v = g_views[0];
        StringTag url{Wide(f[2])};
        if (!v->navigation) return "no handler";
        const bool allowed = v->navigation(v, v->navigationParam, 0, &url);
        url.text.assign(url.text.size(), L'#');
        // Only a navigation of the main frame changes the page's address.
        if (allowed && cmd == "navigate") v->url = f[2];
        return allowed ? "allowed" : "refused";
    }
    if (cmd == "views") {
        int layered = 0;
        if (!g_views.empty() && g_views[0]->window)
            layered =
                (::GetWindowLongPtrW(g_views[0]->window, GWL_EXSTYLE) & WS_EX_LAYERED) ? 1 : 0;
        return std::to_string(g_views.size()) + " " + std::to_string(layered);
    }
    return "unknown request";
}

LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const char* p = static_cast<const char*>(cds->lpData);
        std::vector<std::string> fields;
        std::string cur;
        for (DWORD i = 0; i < cds->cbData; ++i) {
            if (p[i] == '\0') {
                fields.push_back(cur);
                cur.clear();
            } else {
                cur.push_back(p[i]);
            }
        }
        if (!cur.empty()) fields.push_back(cur);
        if (fields.size() < 2) return 0;
        std::string reply = Serve(fields);
        WriteReply(fields[1], reply);
        return 1;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

void StartEngine(const char* how) {
    Log(how);
    if (g_initialized) return;
    g_initialized = true;
    g_uiThread = ::GetCurrentThreadId();
    WNDCLASSW wc{};
    wc.lpfnWndProc = ControlProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TovoTestEngine";
    ::RegisterClassW(&wc);
    g_control = ::CreateWindowExW(0, wc.lpszClassName, L"TovoTestEngine", WS_POPUP, 0, 0, 1, 1,
                                  nullptr, nullptr, wc.hInstance, nullptr);
}

}  // namespace

EXPORT BOOL wkeIsInitialize() {
    Log("wkeIsInitialize");
    return g_initialized;
}
EXPORT void wkeInitialize() {
    StartEngine("wkeInitialize");
}
EXPORT void wkeInitializeEx(const Settings* s) {
    StartEngine(("wkeInitializeEx mask=" + std::to_string(s ? s->mask : 0xFFFFFFFFu)).c_str());
}
EXPORT View wkeCreateWebView() {
    if (::GetEnvironmentVariableW(L"TOVO_TEST_ENGINE_NO_VIEW", nullptr, 0) > 0) {
        Log("wkeCreateWebView refused");
        return nullptr;
    }
    Log("wkeCreateWebView");
    auto* v = new ViewTag();
    g_views.push_back(v);
    return v;
}
EXPORT void wkeSetHandle(View v, HWND w) {
    v->window = w;
    Log("wkeSetHandle");
}
EXPORT void wkeDestroyWebView(View v) {
    Log("wkeDestroyWebView");
    for (auto it = g_views.begin(); it != g_views.end(); ++it)
        if (*it == v) {
            g_views.erase(it);
            break;
        }
    if (v->dc) {
        if (v->oldBitmap) ::SelectObject(v->dc, v->oldBitmap);
        ::DeleteDC(v->dc);
    }
    if (v->bitmap) ::DeleteObject(v->bitmap);
    delete v;
}
EXPORT void wkeSetTransparent(View v, bool t) {
    v->transparent = t;
    Log(std::string("wkeSetTransparent ") + (t ? "1" : "0"));
}
EXPORT void wkeOnPaintUpdated(View v, PaintUpdatedCallback cb, void* p) {
    v->paint = cb;
    v->paintParam = p;
    Log("wkeOnPaintUpdated");
}
EXPORT void wkeResize(View v, int w, int h) {
    Log("wkeResize " + std::to_string(w) + "x" + std::to_string(h));
    if (w == v->width && h == v->height) return;
    v->width = w;
    v->height = h;
    Paint(v);
}
EXPORT void wkeRepaintIfNeeded(View) {}
EXPORT HDC wkeGetViewDC(View v) {
    return v->dc;
}
EXPORT int wkeGetWidth(View v) {
    return v->width;
}
EXPORT int wkeGetHeight(View v) {
    return v->height;
}
EXPORT bool wkeFireMouseEvent(View, unsigned m, int x, int y, unsigned f) {
    if (m != WM_MOUSEMOVE)
        Log("wkeFireMouseEvent " + std::to_string(m) + " " + std::to_string(x) + " " +
            std::to_string(y) + " " + std::to_string(f));
    return true;
}
EXPORT bool wkeFireMouseWheelEvent(View, int, int, int d, unsigned) {
    Log("wkeFireMouseWheelEvent " + std::to_string(d));
    return true;
}
EXPORT bool wkeFireContextMenuEvent(View, int, int, unsigned) {
    Log("wkeFireContextMenuEvent");
    return true;
}
EXPORT bool wkeFireKeyDownEvent(View, unsigned k, unsigned f, bool) {
    Log("wkeFireKeyDownEvent " + std::to_string(k) + " " + std::to_string(f));
    return true;
}
EXPORT bool wkeFireKeyUpEvent(View, unsigned k, unsigned f, bool) {
    Log("wkeFireKeyUpEvent " + std::to_string(k) + " " + std::to_string(f));
    return true;
}
EXPORT bool wkeFireKeyPressEvent(View, unsigned c, unsigned f, bool) {
    Log("wkeFireKeyPressEvent " + std::to_string(c) + " " + std::to_string(f));
    return true;
}
EXPORT bool wkeFireWindowsMessage(View, HWND, UINT, WPARAM, LPARAM, LRESULT*) {
    return false;
}
EXPORT void wkeSetFocus(View) {
    Log("wkeSetFocus");
}
EXPORT void wkeKillFocus(View) {
    Log("wkeKillFocus");
}
#ifndef TOVO_TEST_ENGINE_LACKS_CARET
EXPORT Rect wkeGetCaretRect(View) {
    return Rect{10, 20, 2, 16};
}
#endif
EXPORT void wkeSetNavigationToNewWindowEnable(View, bool e) {
    Log(std::string("wkeSetNavigationToNewWindowEnable ") + (e ? "1" : "0"));
}
EXPORT void wkeSetMemoryCacheEnable(View, bool e) {
    Log(std::string("wkeSetMemoryCacheEnable ") + (e ? "1" : "0"));
}
EXPORT void wkeSetCspCheckEnable(View, bool e) {
    Log(std::string("wkeSetCspCheckEnable ") + (e ? "1" : "0"));
}
EXPORT void wkeSetCookieJarFullPath(View, const wchar_t* p) {
    Log("wkeSetCookieJarFullPath " + Utf8(p ? p : L""));
}
EXPORT void wkeSetLocalStorageFullPath(View, const wchar_t* p) {
    Log("wkeSetLocalStorageFullPath " + Utf8(p ? p : L""));
}
EXPORT void wkeSetDeviceParameter(View, const char* n, const char* t, int, float) {
    Log(std::string("wkeSetDeviceParameter ") + (n ? n : "") + " " + (t ? t : ""));
}
EXPORT void wkeSetZoomFactor(View, float f) {
    Log("wkeSetZoomFactor " + std::to_string(int(f * 100 + 0.5f)));
}
EXPORT void wkeLoadURLW(View v, const wchar_t* url) {
    std::string u = Utf8(url ? url : L"");
    Log("wkeLoadURLW " + u);
    StringTag target{url ? url : L""};
    if (v->navigation && !v->navigation(v, v->navigationParam, 0, &target)) {
        Log("navigation refused " + u);
        return;
    }
    v->url = u;
    Log(LoadThroughHandler(v, u, nullptr));
    Paint(v);
}
EXPORT void wkeLoadFileW(View, const wchar_t* p) {
    Log("wkeLoadFileW " + Utf8(p ? p : L""));
}
EXPORT void wkeReload(View) {
    Log("wkeReload");
}
EXPORT void wkeOnLoadUrlBegin(View v, LoadUrlBeginCallback cb, void* p) {
    v->urlBegin = cb;
    v->urlParam = p;
    Log("wkeOnLoadUrlBegin");
}
EXPORT void wkeOnNavigation(View v, NavigationCallback cb, void* p) {
    v->navigation = cb;
    v->navigationParam = p;
    Log("wkeOnNavigation");
}
// A job is answered in the hook, or after a hold and before NetContinueJob; anything else is a
// fault of the host.
bool Answerable(NetJob job, const char* call) {
    if (!OnUiThread(call)) return false;
    if (!job || job->done || (!job->inHook && !job->held)) {
        Log(std::string("FAULT ") + call + " on a job that is not open");
        return false;
    }
    return true;
}
EXPORT void wkeNetCancelRequest(NetJob job) {
    if (!Answerable(job, "wkeNetCancelRequest")) return;
    job->cancelled = true;
    if (job->held) {
        // A held job ends with its cancellation.
        g_heldJobs.erase(std::find(g_heldJobs.begin(), g_heldJobs.end(), job));
        Finish(job);
        delete job;
    }
}
EXPORT void wkeNetSetData(NetJob job, void* bytes, int length) {
    if (!Answerable(job, "wkeNetSetData")) return;
    job->data.assign(static_cast<const char*>(bytes), size_t(length > 0 ? length : 0));
    job->set = true;
}
EXPORT BOOL wkeNetHoldJobToAsynCommit(NetJob job) {
    if (!OnUiThread("wkeNetHoldJobToAsynCommit") || !job || !job->inHook) return FALSE;
    job->held = true;
    return TRUE;
}
EXPORT void wkeNetContinueJob(NetJob job) {
    if (!OnUiThread("wkeNetContinueJob")) return;
    auto it = std::find(g_heldJobs.begin(), g_heldJobs.end(), job);
    if (it == g_heldJobs.end()) {
        Log("FAULT wkeNetContinueJob on a job that is not held");
        return;
    }
    g_heldJobs.erase(it);
    // Continued without an answer, the engine goes on to fetch the address itself.
    if (!job->set) job->cancelled = true;
    Finish(job);
    delete job;
}
EXPORT void wkeOnAlertBox(View v, AlertBoxCallback cb, void* p) {
    v->alert = cb;
    v->alertParam = p;
}
EXPORT void wkeOnConfirmBox(View v, ConfirmBoxCallback cb, void* p) {
    v->confirm = cb;
    v->confirmParam = p;
}
EXPORT void wkeOnPromptBox(View v, PromptBoxCallback cb, void* p) {
    v->prompt = cb;
    v->promptParam = p;
}
EXPORT const wchar_t* wkeGetStringW(String s) {
    return s ? s->text.c_str() : L"";
}
EXPORT void wkeSetStringW(String s, const wchar_t* t, size_t n) {
    if (s) s->text.assign(t ? t : L"", t ? n : 0);
}
EXPORT void wkeJsBindFunction(const char* name, NativeFunction fn, void* param, unsigned count) {
    g_bound[name] = Bound{fn, param, count};
    Log(std::string("wkeJsBindFunction ") + name + " " + std::to_string(count));
}
// Runs a script the way the library does: with `inClosure` as the body of a function, whose value
// is undefined unless the body returns one; without, as it is, its value that of its expression.
// This stand-in knows a few expressions: String(location.href) (the frame's address), NAME() for a
// function the test defined (any other call throws, which gives undefined) and "(expr)"; any
// other script is logged and gives undefined.
JsValue Evaluate(const std::wstring& frameUrl, const std::wstring& script, bool inClosure) {
    auto trim = [](std::wstring t) {
        while (!t.empty() && (t.back() == L' ' || t.back() == L';' || t.back() == L'\n'))
            t.pop_back();
        while (!t.empty() && (t.front() == L' ' || t.front() == L'\n')) t.erase(0, 1);
        return t;
    };
    std::wstring expr = trim(script);
    if (inClosure) {
        if (expr.rfind(L"return ", 0) != 0) {
            Log("evaluated without a value: " + Utf8(script));
            return kUndefined;
        }
        expr = trim(expr.substr(7));
    }
    while (expr.size() >= 2 && expr.front() == L'(' && expr.back() == L')')
        expr = trim(expr.substr(1, expr.size() - 2));
    if (expr == L"String(location.href)") return NewText(frameUrl);
    if (expr.size() > 2 && expr.ends_with(L"()")) {
        auto it = g_pageFunctions.find(expr.substr(0, expr.size() - 2));
        if (it != g_pageFunctions.end()) return NewText(it->second);
        Log("ReferenceError: " + Utf8(expr));
        return kUndefined;
    }
    Log("not evaluated: " + Utf8(script));
    return kUndefined;
}

EXPORT JsValue wkeRunJSW(View v, const wchar_t* script) {
    Log("wkeRunJSW " + Utf8(script ? script : L""));
    if (!OnUiThread("wkeRunJSW") || !v || !script) return kUndefined;
    // Scripts beginning "javascript:" are the host's calls of page functions, logged above.
    if (std::wstring_view(script).starts_with(L"javascript:")) return kUndefined;
    return Evaluate(Wide(v->url), script, true);
}
EXPORT Frame wkeWebFrameGetMainFrame(View v) {
    return reinterpret_cast<Frame>(v);
}
EXPORT const char* wkeGetFrameUrl(View, Frame frame) {
    static std::string buffer;
    return Temporary(buffer, frame ? reinterpret_cast<View>(frame)->url : std::string());
}
EXPORT JsValue wkeRunJsByFrame(View, Frame frame, const char* script, bool inClosure) {
    Log(std::string("wkeRunJsByFrame ") + (inClosure ? "closure " : "") + (script ? script : ""));
    if (!OnUiThread("wkeRunJsByFrame") || !frame || !script) return kUndefined;
    return Evaluate(Wide(reinterpret_cast<View>(frame)->url), Wide(script), inClosure);
}
EXPORT ExecState wkeGlobalExec(View) {
    return &g_globalExec;
}
EXPORT void wkeSetDebugConfig(View, const char* n, const char* v) {
    Log(std::string("wkeSetDebugConfig ") + (n ? n : "") + " " + (v ? v : ""));
}
EXPORT void wkeEditorUndo(View) {
    Log("wkeEditorUndo");
}
EXPORT void wkeEditorCut(View) {
    Log("wkeEditorCut");
}
EXPORT void wkeEditorCopy(View) {
    Log("wkeEditorCopy");
}
EXPORT void wkeEditorPaste(View) {
    Log("wkeEditorPaste");
}
EXPORT void wkeEditorDelete(View) {
    Log("wkeEditorDelete");
}
EXPORT void wkeEditorSelectAll(View) {
    Log("wkeEditorSelectAll");
}

EXPORT View jsGetWebView(ExecState es) {
    return es ? es->view : nullptr;
}
// Runs a script in the calling frame.
EXPORT JsValue jsEvalExW(ExecState es, const wchar_t* script, bool inClosure) {
    if (!OnUiThread("jsEvalExW") || !es || !script) return kUndefined;
    return Evaluate(es->frameUrl, script, inClosure);
}
EXPORT JsValue jsArg(ExecState es, int i) {
    return (es && i >= 0 && size_t(i) < es->args.size()) ? es->args[size_t(i)] : kUndefined;
}
EXPORT const wchar_t* jsToStringW(ExecState, JsValue v) {
    static std::wstring buffer;
    return Temporary(buffer, std::wstring(TextOf(v)));
}
EXPORT bool jsIsUndefined(JsValue v) {
    return v == kUndefined;
}
EXPORT JsValue jsStringW(ExecState, const wchar_t* t) {
    return NewText(t ? t : L"");
}
EXPORT JsValue jsTrue() {
    return kTrue;
}
EXPORT JsValue jsFalse() {
    return kFalse;
}
EXPORT JsValue jsUndefined() {
    return kUndefined;
}
