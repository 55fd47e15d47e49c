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

/// Every call the host makes. A loaded library fills all of them or is refused.
/// NetCancelRequest, called from the load-URL-begin callback (which then returns true), stops a
/// load: nothing is fetched. GetFrameUrl is a frame's address (UTF-8, engine-owned).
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

/// The script-value calls, exported without the "wke" prefix. GetWebView is the view a script
/// state belongs to; EvalExW runs a script in that state's own frame (its global object), as a
/// function body when inClosure is true, and returns its value.
#define TOVO_JS_FUNCTIONS(X)                                                      \
    X(GetWebView, View, (ExecState state))                                        \
    X(EvalExW, JsValue, (ExecState state, const wchar_t* script, bool inClosure)) \
    X(Arg, JsValue, (ExecState state, int index))                                 \
    X(ToStringW, const wchar_t*, (ExecState state, JsValue value))                \
    X(StringW, JsValue, (ExecState state, const wchar_t* text))                   \
    X(True, JsValue, (void))                                                      \
    X(False, JsValue, (void))                                                     \
    X(Undefined, JsValue, (void))

}  // namespace tovo::wke
