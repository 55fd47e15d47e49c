// Helper of bench/win32/hotkey_times.py, run under Wine.
//   hotkey_probe.exe bare     a bare 590 x 540 popup window toggled by Ctrl+Alt+F9
//   (RegisterHotKey),
//                             the reference: nothing but the hotkey message and ShowWindow
//   hotkey_probe.exe measure N
//                             presses Ctrl+Alt+F8 (tovo's panel) and Ctrl+Alt+F9 (the bare window)
//                             in turn, N times each, and prints for every press the time from the
//                             injected key to the window being shown, in microseconds
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

void Key(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    ::SendInput(1, &in, sizeof(in));
}

void Press(WORD vk) {
    Key(VK_CONTROL, false);
    Key(VK_MENU, false);
    Key(vk, false);
    Key(vk, true);
    Key(VK_MENU, true);
    Key(VK_CONTROL, true);
}

double Now() {
    static LARGE_INTEGER f = [] {
        LARGE_INTEGER v;
        ::QueryPerformanceFrequency(&v);
        return v;
    }();
    LARGE_INTEGER c;
    ::QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) * 1e6 / static_cast<double>(f.QuadPart);
}

// Presses `vk` and waits until `w` has visibility `shown`; microseconds, or -1 after 5 s.
double Toggle(HWND w, WORD vk, bool shown) {
    const double start = Now();
    Press(vk);
    while ((::IsWindowVisible(w) != 0) != shown) {
        if (Now() - start > 5e6) return -1;
        ::Sleep(0);
    }
    return Now() - start;
}

LRESULT CALLBACK BareProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_HOTKEY) {
        ::ShowWindow(w, ::IsWindowVisible(w) ? SW_HIDE : SW_SHOW);
        return 0;
    }
    return ::DefWindowProcW(w, m, wp, lp);
}

int Bare() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = BareProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TovoBareHotkey";
    ::RegisterClassW(&wc);
    HWND w =
        ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"TovoBareHotkey", L"bare", WS_POPUP,
                          100, 100, 590, 540, nullptr, nullptr, wc.hInstance, nullptr);
    if (!w || !::RegisterHotKey(w, 1, MOD_CONTROL | MOD_ALT, VK_F9)) return 1;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    return 0;
}

int Measure(int n) {
    HWND panel = ::FindWindowW(L"TovoLauncher", L"Tovo");
    HWND bare = ::FindWindowW(L"TovoBareHotkey", L"bare");
    if (!panel || !bare) {
        std::fprintf(stderr, "windows not found\n");
        return 1;
    }
    for (int i = -1; i < n; ++i) {  // one warm-up pair first
        const double t = Toggle(panel, VK_F8, true);
        const double b = Toggle(bare, VK_F9, true);
        if (i >= 0) std::printf("%.1f %.1f\n", t, b);
        std::fflush(stdout);
        Toggle(panel, VK_F8, false);
        Toggle(bare, VK_F9, false);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "bare") == 0) return Bare();
    if (argc >= 3 && std::strcmp(argv[1], "measure") == 0) return Measure(std::atoi(argv[2]));
    std::fprintf(stderr, "usage: hotkey_probe bare | measure N\n");
    return 2;
}
