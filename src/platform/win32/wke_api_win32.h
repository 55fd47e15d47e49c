#pragma once
// Our own declarations of the web engine library's calls ("mb.dll", functions prefixed "wke" and
// "js"), written from its documented behaviour: the types it hands out, the callbacks it makes,
// and one table of function pointers filled by name at load time. Only what the host uses is
// declared. The test engine library in tests/win32 exports the same names with these signatures.
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace tovo::wke {

struct ViewTag;
struct StringTag;
struct JobTag;
struct ExecTag;
struct FrameTag;

using View = ViewTag*;       ///< a windowless web view
using String = StringTag*;   ///< an engine-owned string (read with GetStringW)
using NetJob = JobTag*;      ///< one URL load in progress
using ExecState = ExecTag*;  ///< the script state of a bound-function call
using Frame = FrameTag*;     ///< a frame of a view
using JsValue = std::int64_t;

/// The engine-wide settings record passed to InitializeEx: a proxy description the host leaves
/// empty, then a 32-bit mask of options. 212 bytes, the mask at byte 208.
struct Settings {
    unsigned char proxy[208];
    std::uint32_t mask;
};
static_assert(sizeof(Settings) == 212, "the engine reads a 212-byte record");
static_assert(offsetof(Settings, mask) == 208, "the mask sits at byte 208");
/// The mask value the host sets.
inline constexpr std::uint32_t kSettingsMask = 4;

/// A caret rectangle in view coordinates.
struct Rect {
    int x;
    int y;
    int w;
    int h;
};

// Callbacks the engine makes (all on the thread that drives the view).
using PaintUpdatedCallback = void (*)(View view, void* param, HDC dc, int x, int y, int cx, int cy);
using LoadUrlBeginCallback = bool (*)(View view, void* param, const char* url, NetJob job);
using AlertBoxCallback = void (*)(View view, void* param, String message);
using ConfirmBoxCallback = bool (*)(View view, void* param, String message);
using PromptBoxCallback = bool (*)(View view, void* param, String message, String defaultText,
                                   String result);
using NativeFunction = JsValue (*)(ExecState state, void* param);
/// Asked before the view navigates (a link, a script, a reload); false cancels the navigation.
using NavigationCallback = bool (*)(View view, void* param, int navigationType, String url);

// What the engine documents for each call the host makes, and what the host relies on. Every
// call is made on the UI thread, the thread that started the engine; the engine calls back on that
// thread too, from inside the host's own calls (a load, a resize, a fired input event) or from the
// message loop. The test engine library in tests/win32 keeps to the same rules, so the Windows
// tests fail where the real engine would make the program fail.
//
// Start and views
// - IsInitialize: whether the engine has started. InitializeEx takes the settings record (copied,
//   not kept); Initialize is the same with defaults. Later calls of either change nothing.
// - CreateWebView: a windowless view, null when none can be made. SetHandle names the window the
//   view draws for and takes its input from; DestroyWebView ends the view, after which none of its
//   callbacks are made.
// - Resize: the view's size in pixels; the view repaints and reports it through the paint
//   callback. GetViewDC: a memory DC holding a bitmap of the view's size, owned by the view (valid
//   until the next resize). RepaintIfNeeded paints what is out of date. GetWidth, GetHeight.
// - SetTransparent: with true, the view's bitmap carries premultiplied per-pixel alpha.
// - OnPaintUpdated: the callback gets the view DC and the dirty rectangle after each repaint.
// Input
// - FireMouseEvent (a WM_ mouse message, client coordinates, MK_ flags), FireMouseWheelEvent,
//   FireContextMenuEvent, FireKeyDownEvent/FireKeyUpEvent (virtual key, flags 0x4000 repeat and
//   0x100 extended), FireKeyPressEvent (character): true when the page handled the event.
//   FireWindowsMessage with WM_SETCURSOR: true when the view set the cursor. SetFocus, KillFocus.
//   GetCaretRect: the text caret in view coordinates.
// Options (set per view; each replaces the last value)
// - SetNavigationToNewWindowEnable, SetMemoryCacheEnable, SetCspCheckEnable, SetZoomFactor
//   (1 = 100 %), SetDeviceParameter (a navigator property by name: text, number, real),
//   SetCookieJarFullPath (a file), SetLocalStorageFullPath (a folder), SetDebugConfig (a named
//   debugging switch: "showDevTools" with the UTF-8 path of the tools' page opens them).
// Loading
// - LoadURLW, LoadFileW: start loading the main frame; the load runs on from the message loop.
//   Reload loads the main frame's address again.
// - OnNavigation: asked before any frame navigates, the main frame or a frame inside the page
//   (the callback is not told which), for loads the host started too. The url string lives only
//   during the call. Returning false cancels that navigation; true lets it go on.
// - OnLoadUrlBegin: asked before every request of every frame (pages, scripts, images, XHR),
//   with the URL (UTF-8) and the job, both valid only during the call. The return value says
//   whether the host took the request:
//     false: the engine fetches the URL itself (for "file:" addresses from the disk). The host
//            sets no data on a job it returns false for.
//     true:  the engine does not fetch it. The host must have done one of these in the callback:
//            NetSetData (the job completes with those bytes once the callback returns),
//            NetCancelRequest (the request fails), or NetHoldJobToAsynCommit (the job waits).
//            Returning true with none of them leaves the request unanswered.
// - NetHoldJobToAsynCommit: keeps the job alive after the callback; TRUE when it is held. The host
//   answers it later, on the UI thread, with NetSetData (or NetCancelRequest) and then
//   NetContinueJob, which completes it; the page runs meanwhile. A synchronous request (a
//   synchronous XHR) cannot be held: the hold then fails and the host answers at once.
// Dialogs and strings
// - OnAlertBox, OnConfirmBox, OnPromptBox: the page's alert, confirm and prompt; the callback
//   shows the dialog and returns the answer (the prompt's text goes into `result` with
//   SetStringW). The strings passed live only during the call.
// - GetStringW: the text of an engine string, valid while the string lives and until it changes.
//   SetStringW copies `length` characters into it.
// Scripts
// - JsBindFunction: a global function of every page loaded later, calling `function` with the
//   call's script state; `argCount` arguments are read with jsArg (a missing one is undefined).
// - RunJSW: runs a script in the main frame, wrapped as the body of a function,
//   "(function(){" + script + "})()": its value is undefined unless the script says "return". A
//   leading "javascript:" parses as a statement label.
// - WebFrameGetMainFrame: the main frame. GetFrameUrl: a frame's address (UTF-8), in a buffer of
//   the engine that the next such call overwrites.
// - RunJsByFrame: runs a script in a frame. With inClosure true it is wrapped as RunJSW wraps it
//   (a value needs "return"); with false it runs as it is and its value is the value of its last
//   expression. A script that throws gives undefined.
// - GlobalExec: the script state of the view's main frame, for reading values.
// - jsGetWebView: the view of a script state. jsEvalExW: like RunJsByFrame, in the state's own
//   frame. jsArg: an argument of a bound call. jsToStringW: a value converted to text, in a buffer
//   of the engine that the next conversion overwrites (copy it at once); undefined gives
//   "undefined". jsIsUndefined: whether a value is undefined. jsStringW: a new string value
//   (the text is copied). jsTrue, jsFalse, jsUndefined: the constants.
// Editing
// - EditorUndo, EditorCut, EditorCopy, EditorPaste, EditorDelete, EditorSelectAll: act on the
//   focused field of the page.

/// Every call the host makes. A loaded library fills all of them or is refused.
#define TOVO_WKE_FUNCTIONS(X)                                                                   \
    X(IsInitialize, BOOL, (void))                                                               \
    X(Initialize, void, (void))                                                                 \
    X(InitializeEx, void, (const Settings* settings))                                           \
    X(CreateWebView, View, (void))                                                              \
    X(SetHandle, void, (View view, HWND window))                                                \
    X(DestroyWebView, void, (View view))                                                        \
    X(SetTransparent, void, (View view, bool transparent))                                      \
    X(OnPaintUpdated, void, (View view, PaintUpdatedCallback callback, void* param))            \
    X(Resize, void, (View view, int width, int height))                                         \
    X(RepaintIfNeeded, void, (View view))                                                       \
    X(GetViewDC, HDC, (View view))                                                              \
    X(GetWidth, int, (View view))                                                               \
    X(GetHeight, int, (View view))                                                              \
    X(FireMouseEvent, bool, (View view, unsigned message, int x, int y, unsigned flags))        \
    X(FireMouseWheelEvent, bool, (View view, int x, int y, int delta, unsigned flags))          \
    X(FireContextMenuEvent, bool, (View view, int x, int y, unsigned flags))                    \
    X(FireKeyDownEvent, bool, (View view, unsigned virtualKey, unsigned flags, bool systemKey)) \
    X(FireKeyUpEvent, bool, (View view, unsigned virtualKey, unsigned flags, bool systemKey))   \
    X(FireKeyPressEvent, bool, (View view, unsigned charCode, unsigned flags, bool systemKey))  \
    X(FireWindowsMessage, bool,                                                                 \
      (View view, HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT * result))   \
    X(SetFocus, void, (View view))                                                              \
    X(KillFocus, void, (View view))                                                             \
    X(GetCaretRect, Rect, (View view))                                                          \
    X(SetNavigationToNewWindowEnable, void, (View view, bool enable))                           \
    X(SetMemoryCacheEnable, void, (View view, bool enable))                                     \
    X(SetCspCheckEnable, void, (View view, bool enable))                                        \
    X(SetCookieJarFullPath, void, (View view, const wchar_t* path))                             \
    X(SetLocalStorageFullPath, void, (View view, const wchar_t* path))                          \
    X(SetDeviceParameter, void,                                                                 \
      (View view, const char* name, const char* text, int number, float real))                  \
    X(SetZoomFactor, void, (View view, float factor))                                           \
    X(LoadURLW, void, (View view, const wchar_t* url))                                          \
    X(LoadFileW, void, (View view, const wchar_t* path))                                        \
    X(Reload, void, (View view))                                                                \
    X(OnLoadUrlBegin, void, (View view, LoadUrlBeginCallback callback, void* param))            \
    X(OnNavigation, void, (View view, NavigationCallback callback, void* param))                \
    X(NetSetData, void, (NetJob job, void* bytes, int length))                                  \
    X(NetCancelRequest, void, (NetJob job))                                                     \
    X(NetHoldJobToAsynCommit, BOOL, (NetJob job))                                               \
    X(NetContinueJob, void, (NetJob job))                                                       \
    X(OnAlertBox, void, (View view, AlertBoxCallback callback, void* param))                    \
    X(OnConfirmBox, void, (View view, ConfirmBoxCallback callback, void* param))                \
    X(OnPromptBox, void, (View view, PromptBoxCallback callback, void* param))                  \
    X(GetStringW, const wchar_t*, (String string))                                              \
    X(SetStringW, void, (String string, const wchar_t* text, size_t length))                    \
    X(JsBindFunction, void,                                                                     \
      (const char* name, NativeFunction function, void* param, unsigned argCount))              \
    X(RunJSW, JsValue, (View view, const wchar_t* script))                                      \
    X(WebFrameGetMainFrame, Frame, (View view))                                                 \
    X(GetFrameUrl, const char*, (View view, Frame frame))                                       \
    X(RunJsByFrame, JsValue, (View view, Frame frame, const char* script, bool inClosure))      \
    X(GlobalExec, ExecState, (View view))                                                       \
    X(SetDebugConfig, void, (View view, const char* name, const char* value))                   \
    X(EditorUndo, void, (View view))                                                            \
    X(EditorCut, void, (View view))                                                             \
    X(EditorCopy, void, (View view))                                                            \
    X(EditorPaste, void, (View view))                                                           \
    X(EditorDelete, void, (View view))                                                          \
    X(EditorSelectAll, void, (View view))

/// The script-value calls, exported without the "wke" prefix (see the list above).
#define TOVO_JS_FUNCTIONS(X)                                                      \
    X(GetWebView, View, (ExecState state))                                        \
    X(EvalExW, JsValue, (ExecState state, const wchar_t* script, bool inClosure)) \
    X(Arg, JsValue, (ExecState state, int index))                                 \
    X(ToStringW, const wchar_t*, (ExecState state, JsValue value))                \
    X(IsUndefined, bool, (JsValue value))                                         \
    X(StringW, JsValue, (ExecState state, const wchar_t* text))                   \
    X(True, JsValue, (void))                                                      \
    X(False, JsValue, (void))                                                     \
    X(Undefined, JsValue, (void))

}  // namespace tovo::wke
