#pragma once
// In-memory dialog templates for the program's own small dialogs: a modal, centred, topmost
// frame in 9-point Segoe UI, whose title and texts are set at WM_INITDIALOG, with its items.
#include <windows.h>

#include <vector>

namespace tovo::platform::win32 {

class DialogTemplate {
public:
    /// A frame of `items` items, `cx` × `cy` dialog units.
    DialogTemplate(WORD items, short cx, short cy) {
        PushDword(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
        PushDword(WS_EX_TOPMOST);
        t_.push_back(items);
        t_.push_back(0);
        t_.push_back(0);
        t_.push_back(static_cast<WORD>(cx));
        t_.push_back(static_cast<WORD>(cy));
        t_.push_back(0);  // no menu
        t_.push_back(0);  // default class
        t_.push_back(0);  // title set at WM_INITDIALOG
        t_.push_back(9);  // font size
        for (const wchar_t* s = L"Segoe UI"; *s; ++s) t_.push_back(static_cast<WORD>(*s));
        t_.push_back(0);
    }

    /// One visible child of a system class (`classAtom`: 0x0080 button, 0x0081 edit, 0x0082
    /// static, 0x0083 list box); its text is set at WM_INITDIALOG.
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD classAtom) {
        while ((t_.size() * sizeof(WORD)) % 4 != 0) t_.push_back(0);
        PushDword(style | WS_CHILD | WS_VISIBLE);
        PushDword(0);  // extended style
        t_.push_back(static_cast<WORD>(x));
        t_.push_back(static_cast<WORD>(y));
        t_.push_back(static_cast<WORD>(cx));
        t_.push_back(static_cast<WORD>(cy));
        t_.push_back(id);
        t_.push_back(0xFFFF);
        t_.push_back(classAtom);
        t_.push_back(0);  // no text
        t_.push_back(0);  // no creation data
    }

    LPCDLGTEMPLATEW get() const { return reinterpret_cast<LPCDLGTEMPLATEW>(t_.data()); }

private:
    void PushDword(DWORD v) {
        t_.push_back(LOWORD(v));
        t_.push_back(HIWORD(v));
    }

    std::vector<WORD> t_;
};

}  // namespace tovo::platform::win32
