#include "platform/win32/icon_dialogs_win32.h"

#include <commdlg.h>

#include <algorithm>

#include "platform/win32/icons_win32.h"

#include "platform/win32/dialog_template_win32.h"
#include "platform/win32/wide_win32.h"

namespace tovo::platform::win32 {
namespace {

// Room for any path the dialogs may return (the longest path the wide functions take).
constexpr DWORD kPathChars = 32768;

// --- the icon picker: a dialog built in memory ------------------------------------------------

constexpr WORD kFileId = 201;
constexpr WORD kBrowseId = 202;
constexpr WORD kIconsId = 203;
constexpr int kCellPadding = 12;

struct PickerState {
    const IconPickRequest& request;
    std::string file;
    std::vector<HBITMAP> icons;  // by index; null where a picture could not be made
    int selected = 0;
    int cell = 60;

    void Clear() {
        for (HBITMAP b : icons)
            if (b) ::DeleteObject(b);
        icons.clear();
    }
};

// Shows the icons of the state's file in the list, the one at `select` marked.
void LoadIcons(HWND dialog, PickerState& state, int select) {
    state.Clear();
    HWND list = ::GetDlgItem(dialog, kIconsId);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    ::SetDlgItemTextW(dialog, kFileId, sys::Wide(state.file).c_str());
    std::vector<std::string> pictures;
    if (state.request.iconsOf && !state.file.empty()) pictures = state.request.iconsOf(state.file);
    int largest = 32;
    for (const std::string& png : pictures) {
        int w = 0, h = 0;
        HBITMAP b = PictureToBitmap(png, &w, &h);
        state.icons.push_back(b);
        if (b) largest = std::max(largest, std::max(w, h));
    }
    state.cell = std::min(largest, 256) + kCellPadding;
    ::SendMessageW(list, LB_SETCOLUMNWIDTH, static_cast<WPARAM>(state.cell), 0);
    ::SendMessageW(list, LB_SETITEMHEIGHT, 0, state.cell);
    for (size_t i = 0; i < state.icons.size(); ++i)
        ::SendMessageW(list, LB_ADDSTRING, 0, static_cast<LPARAM>(i));
    if (!state.icons.empty()) {
        const int mark = select >= 0 && select < static_cast<int>(state.icons.size()) ? select : 0;
        ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(mark), 0);
    }
    ::EnableWindow(::GetDlgItem(dialog, IDOK), !state.icons.empty());
}

void DrawCell(const DRAWITEMSTRUCT& item, const PickerState& state) {
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    ::FillRect(item.hDC, &item.rcItem,
               ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (item.itemID >= state.icons.size() || !state.icons[item.itemID]) return;
    HBITMAP b = state.icons[item.itemID];
    BITMAP bm{};
    ::GetObjectW(b, sizeof(bm), &bm);
    HDC source = ::CreateCompatibleDC(item.hDC);
    HGDIOBJ old = ::SelectObject(source, b);
    const int x = item.rcItem.left + (item.rcItem.right - item.rcItem.left - bm.bmWidth) / 2;
    const int y = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - bm.bmHeight) / 2;
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::GdiAlphaBlend(item.hDC, x, y, bm.bmWidth, bm.bmHeight, source, 0, 0, bm.bmWidth, bm.bmHeight,
                    blend);
    ::SelectObject(source, old);
    ::DeleteDC(source);
    if (item.itemState & ODS_FOCUS) ::DrawFocusRect(item.hDC, &item.rcItem);
}

std::string BrowseForIconFile(HWND owner, const std::string& current) {
    std::wstring file = sys::Wide(current);
    if (file.size() >= kPathChars) file.clear();
    file.resize(kPathChars, L'\0');
    static const wchar_t kFilter[] =
        L"*.exe;*.dll;*.ico\0*.exe;*.dll;*.ico;*.icl;*.cpl;*.ocx\0*.*\0*.*\0";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = kPathChars;
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                OFN_NOCHANGEDIR | OFN_DONTADDTORECENT;
    if (!::GetOpenFileNameW(&ofn)) return {};
    file.resize(wcsnlen(file.c_str(), file.size()));
    return sys::Narrow(file);
}

INT_PTR CALLBACK PickerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<PickerState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            state = reinterpret_cast<PickerState*>(lParam);
            ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            ::SetWindowTextW(dialog, sys::Wide(state->request.title).c_str());
            ::SetDlgItemTextW(dialog, kBrowseId, L"...");
            ::SetDlgItemTextW(dialog, IDOK, L"OK");
            ::SetDlgItemTextW(dialog, IDCANCEL, L"Cancel");
            LoadIcons(dialog, *state, state->request.index);
            ::SetFocus(::GetDlgItem(dialog, kIconsId));
            ::SetForegroundWindow(dialog);
            return FALSE;  // the focus is set
        }
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            m->itemHeight = state ? static_cast<UINT>(state->cell) : 60;
            return TRUE;
        }
        case WM_DRAWITEM:
            if (state && wParam == kIconsId) {
                DrawCell(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), *state);
                return TRUE;
            }
            break;
        case WM_COMMAND:
            if (!state) break;
            if (LOWORD(wParam) == kBrowseId) {
                std::string chosen = BrowseForIconFile(dialog, state->file);
                if (!chosen.empty()) {
                    state->file = std::move(chosen);
                    LoadIcons(dialog, *state, 0);
                }
                return TRUE;
            }
            if (LOWORD(wParam) == IDOK ||
                (LOWORD(wParam) == kIconsId && HIWORD(wParam) == LBN_DBLCLK)) {
                const LRESULT sel = ::SendDlgItemMessageW(dialog, kIconsId, LB_GETCURSEL, 0, 0);
                if (sel == LB_ERR) return TRUE;  // nothing to pick yet
                state->selected = static_cast<int>(sel);
                ::EndDialog(dialog, IDOK);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                ::EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            break;
        default: break;
    }
    return FALSE;
}

}  // namespace

std::wstring FilterText(const std::vector<FileFilter>& filters) {
    std::wstring text;
    for (const FileFilter& f : filters) {
        std::wstring patterns;
        for (const std::string& p : f.patterns) {
            if (!patterns.empty()) patterns += L';';
            // "*" means every file; the dialog spells it "*.*".
            patterns += p == "*" ? std::wstring(L"*.*") : sys::Wide(p);
        }
        if (patterns.empty()) continue;
        text += sys::Wide(f.name.empty() ? std::string("*") : f.name);
        text.push_back(L'\0');
        text += patterns;
        text.push_back(L'\0');
    }
    text.push_back(L'\0');
    return text;
}

std::string Win32IconDialogs::ChooseFile(const std::string& title,
                                         const std::vector<FileFilter>& filters,
                                         const std::function<std::string(const std::string&)>&) {
    std::wstring file(kPathChars, L'\0');
    const std::wstring filterText = FilterText(filters);
    const std::wstring titleText = sys::Wide(title);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner_;
    ofn.lpstrFilter = filterText.size() > 1 ? filterText.c_str() : nullptr;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = kPathChars;
    ofn.lpstrTitle = titleText.empty() ? nullptr : titleText.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                OFN_NOCHANGEDIR | OFN_DONTADDTORECENT;
    if (!::GetOpenFileNameW(&ofn)) return {};
    file.resize(wcsnlen(file.c_str(), file.size()));
    return sys::Narrow(file);
}

std::optional<PickedIcon> Win32IconDialogs::PickIcon(const IconPickRequest& request) {
    PickerState state{request, request.file, {}, request.index};
    DialogTemplate t(5, 300, 190);
    t.Item(ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP, 7, 7, 254, 14, kFileId, 0x0081);
    t.Item(BS_PUSHBUTTON | WS_TABSTOP, 265, 7, 28, 14, kBrowseId, 0x0080);
    t.Item(LBS_OWNERDRAWFIXED | LBS_MULTICOLUMN | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_HSCROLL |
               WS_BORDER | WS_TABSTOP,
           7, 27, 286, 136, kIconsId, 0x0083);
    t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 189, 169, 50, 15, IDOK, 0x0080);
    t.Item(BS_PUSHBUTTON | WS_TABSTOP, 243, 169, 50, 15, IDCANCEL, 0x0080);
    const INT_PTR r = ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), t.get(), owner_,
                                                PickerProc, reinterpret_cast<LPARAM>(&state));
    state.Clear();
    if (r != IDOK || state.file.empty() || state.selected < 0) return std::nullopt;
    return PickedIcon{state.file, state.selected};
}

}  // namespace tovo::platform::win32
