// The Windows desktop adapters in this process: hotkeys through RegisterHotKey and injected keys,
// the tray icon and its notifications, popup menus, the mouse hook's rules and the hook itself
// with injected clicks, and requests with answers over the single-instance channel.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "desktop/hotkey_text.h"
#include "desktop/panel_commands.h"
#include "platform/win32/hotkeys_win32.h"
#include "platform/win32/instance_channel_win32.h"
#include "platform/win32/mouse_win32.h"
#include "platform/win32/popup_menu_win32.h"
#include "platform/win32/tray_win32.h"
#include "platform/win32/ui_thread_win32.h"
#include "platform/win32/window_win32.h"
#include "win32/program_fixture.h"

namespace {

using namespace tovo;
using namespace tovo::platform::win32;
using platform::PointerOver;

void Pump(DWORD ms) {
    const ULONGLONG end = ::GetTickCount64() + ms;
    while (::GetTickCount64() < end) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        ::Sleep(5);
    }
}

template <typename P>
bool PumpUntil(P done, DWORD ms) {
    const ULONGLONG end = ::GetTickCount64() + ms;
    while (!done()) {
        if (::GetTickCount64() > end) return false;
        Pump(10);
    }
    return true;
}

void Key(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    ::SendInput(1, &in, sizeof(in));
}

void PressCombination(std::initializer_list<WORD> keys) {
    for (WORD k : keys) Key(k, false);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) Key(*it, true);
}

std::unique_ptr<Win32HostWindow> TestWindow(const char* title) {
    return Win32HostWindow::Create("TovoDesktopTest", title, 200, 150);
}

TEST(Win32Desktop, HotkeysArriveFromInjectedKeysAndATakenCombinationIsReported) {
    auto window = TestWindow("hotkeys");
    ASSERT_TRUE(window);
    Win32Hotkeys hotkeys(window->hwnd());
    std::vector<int> pressed;
    hotkeys.SetPressHandler([&](int id) { pressed.push_back(id); });
    window->SetMessageFilter([&](UINT m, WPARAM w, LPARAM, LRESULT*) {
        return m == WM_HOTKEY && hotkeys.OnHotkeyMessage(w);
    });

    const unsigned ctrlAlt = platform::kModCtrl | platform::kModAlt;
    ASSERT_EQ(hotkeys.Register(1, ctrlAlt, VK_F8), platform::HotkeyGrab::Registered);
    ASSERT_EQ(hotkeys.Register(101, platform::kModCtrl | platform::kModShift, 'Q'),
              platform::HotkeyGrab::Registered);
    PressCombination({VK_CONTROL, VK_MENU, VK_F8});
    PressCombination({VK_CONTROL, VK_SHIFT, 'Q'});
    EXPECT_TRUE(PumpUntil([&] { return pressed.size() == 2; }, 3000));
    EXPECT_EQ(pressed, (std::vector<int>{1, 101}));

    // Another window (as another program would) cannot have the same combination.
    auto other = TestWindow("other");
    ASSERT_TRUE(other);
    Win32Hotkeys otherKeys(other->hwnd());
    EXPECT_EQ(otherKeys.Register(5, ctrlAlt, VK_F8), platform::HotkeyGrab::Taken);
    EXPECT_EQ(otherKeys.Register(6, 0, 0), platform::HotkeyGrab::NoKey);

    // Re-registering an id replaces its combination; an unregistered one is free again.
    ASSERT_EQ(hotkeys.Register(1, ctrlAlt, VK_F9), platform::HotkeyGrab::Registered);
    EXPECT_EQ(otherKeys.Register(5, ctrlAlt, VK_F8), platform::HotkeyGrab::Registered);
    hotkeys.Unregister(1);
    hotkeys.Unregister(1);  // twice: no error
    EXPECT_EQ(otherKeys.Register(7, ctrlAlt, VK_F9), platform::HotkeyGrab::Registered);
    pressed.clear();
    PressCombination({VK_CONTROL, VK_MENU, VK_F9});
    Pump(300);
    EXPECT_TRUE(pressed.empty());  // the press went to the other window's id, not ours
    window->SetMessageFilter(nullptr);
}

TEST(Win32Desktop, KeyboardGrabTakesCombinationsOtherProgramsHoldUntilReleased) {
    auto holder = TestWindow("holder");
    ASSERT_TRUE(holder);
    Win32Hotkeys held(holder->hwnd());
    int heldPresses = 0;
    held.SetPressHandler([&](int) { ++heldPresses; });
    holder->SetMessageFilter([&](UINT m, WPARAM w, LPARAM, LRESULT*) {
        return m == WM_HOTKEY && held.OnHotkeyMessage(w);
    });
    ASSERT_EQ(held.Register(3, platform::kModCtrl | platform::kModAlt, VK_F11),
              platform::HotkeyGrab::Registered);

    std::vector<std::pair<unsigned, unsigned>> keys;
    Win32KeyboardGrab grab([&](unsigned key, unsigned mods) { keys.emplace_back(key, mods); });
    ASSERT_TRUE(grab.Grab());
    EXPECT_TRUE(grab.Grab());  // already held
    PressCombination({VK_CONTROL, VK_MENU, VK_F11});
    PressCombination({VK_SHIFT, 'Q'});
    EXPECT_TRUE(PumpUntil([&] { return keys.size() == 2; }, 3000));
    Pump(200);
    EXPECT_EQ(keys,
              (std::vector<std::pair<unsigned, unsigned>>{
                  {VK_F11, platform::kModCtrl | platform::kModAlt}, {'Q', platform::kModShift}}));
    EXPECT_EQ(heldPresses, 0);
    // Modifiers were passed on and released: nothing stays held.
    EXPECT_EQ(HeldModifiers(), 0u);

    grab.Release();
    grab.Release();  // twice: no error
    PressCombination({VK_CONTROL, VK_MENU, VK_F11});
    EXPECT_TRUE(PumpUntil([&] { return heldPresses == 1; }, 3000));
    EXPECT_EQ(keys.size(), 2u);
    holder->SetMessageFilter(nullptr);
}

TEST(Win32Desktop, TrayIconFollowsShowRemoveAndTheTaskbarAndHandsOnItsClicks) {
    for (int variant : {0, 1, 2}) {
        HICON icon = IconFromPng(desktop::TrayIconImage(variant), 16);
        EXPECT_TRUE(icon) << variant;
        if (icon) ::DestroyIcon(icon);
    }
    EXPECT_FALSE(IconFromPng("not a png image", 16));

    auto window = TestWindow("tray");
    ASSERT_TRUE(window);
    Win32Tray tray(window->hwnd());
    int activated = 0, menus = 0, hovers = 0;
    tray.SetHandlers(
        platform::TrayHandlers{[&] { ++activated; }, [&] { ++menus; }, [&] { ++hovers; }});
    window->SetMessageFilter(
        [&](UINT m, WPARAM w, LPARAM l, LRESULT*) { return tray.OnMessage(m, w, l); });
    ASSERT_NE(tray.taskbarCreatedMessage(), 0u);

    tray.Show(desktop::TrayIconImage(0), "Tovo");
    EXPECT_TRUE(tray.shown());
    tray.Show(desktop::TrayIconImage(1), "Tovo");  // swapped in place
    EXPECT_TRUE(tray.shown());
    HWND hwnd = window->hwnd();
    for (LPARAM mouse : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP})
        ::SendMessageW(hwnd, kTrayMessage, 0, mouse);
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(hovers, 1);

    // A new taskbar gets the icon again; a removed icon stays away.
    ::SendMessageW(hwnd, tray.taskbarCreatedMessage(), 0, 0);
    EXPECT_TRUE(tray.shown());
    tray.Remove();
    EXPECT_FALSE(tray.shown());
    ::SendMessageW(hwnd, tray.taskbarCreatedMessage(), 0, 0);
    EXPECT_FALSE(tray.shown());

    // A notification without an icon borrows one until the balloon goes.
    tray.Notify("Tovo", "The hotkey Ctrl+Alt+F8 cannot be used: another program holds it.");
    EXPECT_FALSE(tray.shown());
    ::SendMessageW(hwnd, kTrayMessage, 0, NIN_BALLOONTIMEOUT);
    EXPECT_FALSE(tray.shown());
    window->SetMessageFilter(nullptr);
}

TEST(Win32Desktop, PopupMenuHoldsTheEntriesAndHandsOnTheChosenCommand) {
    const std::vector<platform::MenuEntry> entries = {{2001, "刷新", false},
                                                      {0, "", false},
                                                      {1007, "免打扰模式", true},
                                                      {1104, "粘贴(&P)", false}};
    HMENU menu = BuildPopupMenu(entries);
    ASSERT_TRUE(menu);
    ASSERT_EQ(::GetMenuItemCount(menu), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        EXPECT_EQ((state & MF_SEPARATOR) != 0, entries[i].command == 0);
        if (entries[i].command == 0) continue;
        EXPECT_EQ(::GetMenuItemID(menu, i), static_cast<UINT>(entries[i].command));
        EXPECT_EQ((state & MF_CHECKED) != 0, entries[i].checked);
        wchar_t text[64] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        EXPECT_EQ(wintest::U(text), entries[i].caption);
    }
    ::DestroyMenu(menu);

    // Shown at the cursor: Down, Down, Enter picks the third entry (the separator is skipped).
    ASSERT_TRUE(InitUiThread());
    auto window = TestWindow("menu");
    ASSERT_TRUE(window);
    window->Show(true);
    std::thread keys([] {
        ::Sleep(500);
        for (WORD k : {WORD(VK_DOWN), WORD(VK_DOWN), WORD(VK_RETURN)}) {
            Key(k, false);
            Key(k, true);
            ::Sleep(50);
        }
    });
    Win32PopupMenus menus(window->hwnd());
    int chosen = 0;
    EXPECT_TRUE(menus.ShowAtPointer(*window, entries, [&](int command) { chosen = command; }));
    keys.join();
    EXPECT_TRUE(PumpUntil([&] { return chosen != 0; }, 3000));
    EXPECT_EQ(chosen, 1007);
    EXPECT_FALSE(menus.ShowAtPointer(*window, {}, [&](int) {}));
}

// The hook's rules over a stream of events: which clicks toggle and which are kept away.
TEST(Win32Desktop, MouseHookRulesFollowTheTriggerSettings) {
    struct Event {
        UINT message;
        DWORD data;
        PointerOver over;
        long long at;
        bool keep;
        bool toggle;
    };
    struct Case {
        const char* name;
        platform::MouseTriggerSettings s;
        bool quiet;
        std::vector<Event> events;
    };
    platform::MouseTriggerSettings anywhere520{true, true, false, false, 520};
    platform::MouseTriggerSettings anywhere519{true, true, false, false, 519};
    platform::MouseTriggerSettings desktopOnly{false, false, true, false, 520};
    platform::MouseTriggerSettings side523{true, true, false, false, 523};
    platform::MouseTriggerSettings taskList{true, true, false, true, 520};
    platform::MouseTriggerSettings off{false, false, false, false, 519};
    const DWORD x1 = XBUTTON1 << 16, x2 = XBUTTON2 << 16;
    const Case cases[] = {
        {"middle release anywhere: press and release kept, toggle on the release",
         anywhere520,
         false,
         {{WM_MBUTTONDOWN, 0, PointerOver::Other, 0, true, false},
          {WM_MBUTTONUP, 0, PointerOver::Other, 10, true, true},
          {WM_LBUTTONDOWN, 0, PointerOver::Other, 20, false, false},
          {WM_RBUTTONUP, 0, PointerOver::Other, 30, false, false}}},
        {"middle press (default): toggle on the press, release kept too",
         anywhere519,
         false,
         {{WM_MBUTTONDOWN, 0, PointerOver::Desktop, 0, true, true},
          {WM_MBUTTONUP, 0, PointerOver::Desktop, 10, true, false}}},
        {"over our own windows nothing is kept or counted",
         anywhere520,
         false,
         {{WM_MBUTTONDOWN, 0, PointerOver::OwnWindow, 0, false, false},
          {WM_MBUTTONUP, 0, PointerOver::OwnWindow, 10, false, false}}},
        {"desktop only: a click in another window passes",
         desktopOnly,
         false,
         {{WM_MBUTTONDOWN, 0, PointerOver::Other, 0, false, false},
          {WM_MBUTTONUP, 0, PointerOver::Other, 10, false, false},
          {WM_MBUTTONDOWN, 0, PointerOver::Desktop, 20, true, false},
          {WM_MBUTTONUP, 0, PointerOver::Desktop, 30, true, true}}},
        {"side button 2 (523) toggles on its release; side button 1 passes",
         side523,
         false,
         {{WM_XBUTTONDOWN, x1, PointerOver::Other, 0, false, false},
          {WM_XBUTTONUP, x1, PointerOver::Other, 10, false, false},
          {WM_XBUTTONDOWN, x2, PointerOver::Other, 20, true, false},
          {WM_XBUTTONUP, x2, PointerOver::Other, 30, true, true}}},
        {"quiet in full screen: nothing kept, nothing toggles",
         anywhere520,
         true,
         {{WM_MBUTTONDOWN, 0, PointerOver::Other, 0, false, false},
          {WM_MBUTTONUP, 0, PointerOver::Other, 10, false, false}}},
        {"task-list double click replaces the button triggers; three clicks toggle twice",
         taskList,
         false,
         {{WM_MBUTTONDOWN, 0, PointerOver::Other, 0, false, false},
          {WM_MBUTTONUP, 0, PointerOver::Other, 5, false, false},
          {WM_LBUTTONUP, 0, PointerOver::TaskList, 100, false, false},
          {WM_LBUTTONUP, 0, PointerOver::TaskList, 250, false, true},
          {WM_LBUTTONUP, 0, PointerOver::TaskList, 400, false, true},
          {WM_LBUTTONUP, 0, PointerOver::TaskList, 700, false, false}}},
        {"nothing switched on",
         off,
         false,
         {{WM_MBUTTONDOWN, 0, PointerOver::Desktop, 0, false, false},
          {WM_MBUTTONUP, 0, PointerOver::Desktop, 10, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MouseHookRules rules;
        for (const Event& e : c.events) {
            bool toggle = false;
            const bool keep = rules.OnButton(
                c.s, e.message, e.data, e.at, [&] { return e.over; }, [&] { return c.quiet; },
                &toggle);
            EXPECT_EQ(keep, e.keep) << e.message << " at " << e.at;
            EXPECT_EQ(toggle, e.toggle) << e.message << " at " << e.at;
        }
    }
}

void Click(DWORD down, DWORD up, int x, int y) {
    INPUT in[3] = {};
    const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    in[0].type = INPUT_MOUSE;
    in[0].mi.dx = x * 65535 / (w - 1);
    in[0].mi.dy = y * 65535 / (h - 1);
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].type = INPUT_MOUSE;
    in[1].mi.dwFlags = down;
    in[2].type = INPUT_MOUSE;
    in[2].mi.dwFlags = up;
    ::SendInput(3, in, sizeof(INPUT));
}

TEST(Win32Desktop, MouseHookTogglesOnInjectedClicksAwayFromOurWindows) {
    Win32MouseHook hook;
    std::atomic<int> toggles{0};
    std::atomic<bool> quiet{false};
    hook.SetToggleHandler([&] { ++toggles; });
    hook.SetQuietTest([&] { return quiet.load(); });
    hook.SetSettings(platform::MouseTriggerSettings{true, true, false, false, 520});
    DWORD error = 0;
    ASSERT_TRUE(hook.Start(&error)) << error;
    EXPECT_TRUE(hook.Start(&error));  // once per process

    auto window = TestWindow("own window");
    ASSERT_TRUE(window);
    window->SetFrame({0, 0, 200, 150});
    window->Show(false);
    Pump(200);

    // Far from our window: a middle click toggles once.
    Click(MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, 900, 700);
    EXPECT_TRUE(PumpUntil([&] { return toggles == 1; }, 3000));
    // Over our own window: nothing.
    Click(MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, 100, 75);
    Pump(300);
    EXPECT_EQ(toggles, 1);
    // Quiet (a full-screen program in front): nothing.
    quiet = true;
    Click(MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, 900, 700);
    Pump(300);
    EXPECT_EQ(toggles, 1);
    // Switched off while running: the hook stays but does nothing.
    quiet = false;
    hook.SetSettings(platform::MouseTriggerSettings{});
    Click(MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, 900, 700);
    Pump(300);
    EXPECT_EQ(toggles, 1);
}

TEST(Win32Desktop, RequestsCarryTheirAnswerBackOverTheInstanceChannel) {
    const std::string key = "TovoDesktopTest_" + std::to_string(::GetCurrentProcessId());
    const std::uint32_t code = 0x5EED;
    auto window = Win32HostWindow::Create("TovoDesktopTestChannel", "Tovo channel", 100, 100);
    ASSERT_TRUE(window);
    EventInstanceChannel first(code, "TovoDesktopTestChannel", "Tovo channel");
    ASSERT_EQ(first.Claim(key), platform::InstanceRole::First);
    window->SetCopyDataHandler([&](ULONG_PTR number, const void* bytes, DWORD size) {
        return first.Receive(number, bytes, size);
    });
    std::vector<std::string> seen;
    first.SetResponder([&](const std::string& text) {
        seen.push_back(text);
        return text == "@Tova-IPC:HotKeys" ? std::string("panel\tAlt+Space\tregistered\n")
                                           : std::string("error: unknown command");
    });

    EventInstanceChannel second(code, "TovoDesktopTestChannel", "Tovo channel");
    EXPECT_EQ(second.Claim(key), platform::InstanceRole::Second);
    EXPECT_EQ(second.Request(key, "@Tova-IPC:HotKeys"), "panel\tAlt+Space\tregistered\n");
    EXPECT_EQ(second.Request(key, "@Tova-IPC:Nope"), "error: unknown command");
    // A plain show request (no reply window) is still taken.
    EXPECT_TRUE(second.Send(key, "@Tova-IPC:WinShow"));
    EXPECT_EQ(seen, (std::vector<std::string>{"@Tova-IPC:HotKeys", "@Tova-IPC:Nope",
                                              "@Tova-IPC:WinShow"}));

    // Another installation's code is not ours: no owner takes it.
    EventInstanceChannel stranger(code + 1, "TovoDesktopTestChannel", "Tovo channel");
    EXPECT_FALSE(stranger.Request(key, "@Tova-IPC:HotKeys"));

    // A command must name a reply window of this user's processes; a plain send of one, or a
    // reply address that is not a reply window, is not acted on and gets nothing sent.
    EXPECT_TRUE(second.Send(key, "@Tova-IPC:Quit"));
    int copies = 0;
    auto target = Win32HostWindow::Create("TovoDesktopTestTarget", "target", 50, 50);
    ASSERT_TRUE(target);
    target->SetCopyDataHandler([&](ULONG_PTR, const void*, DWORD) { return ++copies, true; });
    char handle[32];
    std::snprintf(
        handle, sizeof handle, "%llx",
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(target->hwnd())));
    std::string bytes = "@Tova-IPC:HotKeys";
    bytes.push_back('\0');
    bytes += std::string("reply=") + handle;
    bytes.push_back('\0');
    EXPECT_TRUE(first.Receive(code, bytes.data(), static_cast<DWORD>(bytes.size())));
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(seen.size(), 3u);

    // A sender below the panel's integrity level (or whose level cannot be read) may still ask
    // for the panel, but its commands are not acted on and it hears nothing back.
    for (std::optional<DWORD> level : {std::optional<DWORD>(0x1000), std::optional<DWORD>()}) {
        first.SetIntegrityQuery([level](DWORD) { return level; });
        EXPECT_EQ(second.Request(key, "@Tova-IPC:HotKeys"),
                  "error: the running copy did not accept the request");
        EXPECT_TRUE(second.Send(key, "@Tova-IPC:WinShow"));
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"@Tova-IPC:HotKeys", "@Tova-IPC:Nope", "@Tova-IPC:WinShow",
                                        "@Tova-IPC:WinShow", "@Tova-IPC:WinShow"}));
    // At or above it, the sender is heard.
    first.SetIntegrityQuery([](DWORD) { return std::optional<DWORD>(0x4000); });
    EXPECT_EQ(second.Request(key, "@Tova-IPC:HotKeys"), "panel\tAlt+Space\tregistered\n");
    first.SetIntegrityQuery({});
    seen.resize(3);

    // Over-long requests are not acted on, and the requester hears why.
    std::string huge(EventInstanceChannel::kMaxRequestBytes + 1, 'x');
    EXPECT_EQ(second.Request(key, huge), "error: the request is too long");
    EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
