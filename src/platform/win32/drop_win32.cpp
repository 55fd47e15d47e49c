#include "platform/win32/drop_win32.h"

#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <optional>

#include "platform/win32/wide_win32.h"

namespace tovo::platform::win32 {
namespace {

constexpr const wchar_t* kProperty = L"TovoDropTarget";
// The procedure that was in place before ours; kept until the window goes, so a target removed
// while another wrapper sits above it still passes messages on.
constexpr const wchar_t* kNextProperty = L"TovoDropTargetNext";

// --- OLE drags ---------------------------------------------------------------------------------

UINT Format(const wchar_t* name) {
    return ::RegisterClipboardFormatW(name);
}

bool Has(IDataObject* data, UINT format) {
    FORMATETC f{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return format != 0 && data->QueryGetData(&f) == S_OK;
}

// The bytes of one format of the drag (at most `limit`), or nothing.
std::optional<std::string> Bytes(IDataObject* data, UINT format, size_t limit = 1 << 20) {
    FORMATETC f{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (format == 0 || data->GetData(&f, &medium) != S_OK) return std::nullopt;
    std::optional<std::string> out;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        const SIZE_T size = ::GlobalSize(medium.hGlobal);
        if (const void* p = ::GlobalLock(medium.hGlobal)) {
            out = std::string(static_cast<const char*>(p), size < limit ? size : limit);
            ::GlobalUnlock(medium.hGlobal);
        }
    }
    ::ReleaseStgMedium(&medium);
    return out;
}

// Text up to its first zero character.
std::wstring WideText(const std::string& bytes) {
    std::wstring w(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(w.data(), bytes.data(), w.size() * sizeof(wchar_t));
    w.resize(wcsnlen(w.c_str(), w.size()));
    return w;
}

bool Accepts(IDataObject* data) {
    return data && (Has(data, CF_HDROP) || Has(data, Format(L"UniformResourceLocatorW")) ||
                    Has(data, Format(L"UniformResourceLocator")));
}

// Never a move: the dragged things stay where they are.
DWORD Effect(HWND window, bool accepted, DWORD allowed) {
    if (!accepted || !::IsWindowEnabled(window)) return DROPEFFECT_NONE;
    if (allowed & DROPEFFECT_LINK) return DROPEFFECT_LINK;
    if (allowed & DROPEFFECT_COPY) return DROPEFFECT_COPY;
    return DROPEFFECT_NONE;
}

// COM objects end through Release, never through a pointer to their interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class OleTarget final : public IDropTarget {
public:
    OleTarget(HWND window, std::function<void(IDataObject*)> drop)
        : window_(window), drop_(std::move(drop)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
            *out = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        accepted_ = Accepts(data);
        if (effect) *effect = Effect(window_, accepted_, *effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        if (effect) *effect = Effect(window_, accepted_, *effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        accepted_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        const DWORD chosen = Effect(window_, Accepts(data), effect ? *effect : DROPEFFECT_COPY);
        if (effect) *effect = chosen;
        accepted_ = false;
        if (chosen != DROPEFFECT_NONE && drop_) drop_(data);
        return S_OK;
    }

    void Detach() { drop_ = nullptr; }

private:
    ~OleTarget() = default;
    std::atomic<ULONG> refs_{1};
    HWND window_;
    std::function<void(IDataObject*)> drop_;
    bool accepted_ = false;
};
#pragma GCC diagnostic pop

}  // namespace

std::vector<DroppedEntry> DroppedEntries(IDataObject* data) {
    std::vector<DroppedEntry> entries;
    if (!data) return entries;
    FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data->GetData(&f, &medium) == S_OK) {
        if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
            for (std::string& path : DroppedPaths(static_cast<HDROP>(medium.hGlobal)))
                entries.push_back(DroppedEntry::File(std::move(path)));
        }
        ::ReleaseStgMedium(&medium);
        if (!entries.empty()) return entries;
    }
    std::string url;
    if (auto wide = Bytes(data, Format(L"UniformResourceLocatorW"))) {
        url = sys::Narrow(WideText(*wide));
    } else if (auto a = Bytes(data, Format(L"UniformResourceLocator"))) {
        const std::string ansi(a->c_str());
        const int n = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                            nullptr, 0);
        std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
        if (n > 0)
            ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), w.data(),
                                  n);
        url = sys::Narrow(w);
    }
    if (url.empty()) return entries;
    // The browser names the shortcut it would make after the page: "Title.url".
    std::string title;
    if (auto g = Bytes(data, Format(CFSTR_FILEDESCRIPTORW));
        g && g->size() >= sizeof(FILEGROUPDESCRIPTORW)) {
        FILEGROUPDESCRIPTORW group;
        std::memcpy(&group, g->data(), sizeof(group));
        if (group.cItems >= 1) {
            std::wstring name(group.fgd[0].cFileName, wcsnlen(group.fgd[0].cFileName, MAX_PATH));
            if (name.size() > 4 && ::lstrcmpiW(name.c_str() + name.size() - 4, L".url") == 0)
                name.resize(name.size() - 4);
            title = sys::Narrow(name);
        }
    }
    entries.push_back(DroppedEntry::Address(std::move(url), std::move(title)));
    return entries;
}

std::vector<std::string> DroppedPaths(HDROP drop) {
    // Read within the handle's own size: the list comes from another program (and Wine's drops
    // can hand over a list that DragQueryFile reads past).
    std::vector<std::string> paths;
    HGLOBAL global = reinterpret_cast<HGLOBAL>(drop);
    const SIZE_T size = ::GlobalSize(global);
    const auto* base = static_cast<const unsigned char*>(::GlobalLock(global));
    if (!base) return paths;
    DROPFILES header{};
    if (size >= sizeof(header)) std::memcpy(&header, base, sizeof(header));
    const size_t unit = header.fWide ? sizeof(wchar_t) : 1;
    size_t at = size >= sizeof(header) ? header.pFiles : size;
    while (at < size && size - at >= unit) {
        std::wstring name;
        bool ended = false;
        for (; size - at >= unit; at += unit) {
            wchar_t c = 0;
            if (header.fWide)
                std::memcpy(&c, base + at, sizeof(c));
            else
                c = static_cast<unsigned char>(base[at]);
            if (c == 0) {
                ended = true;
                at += unit;
                break;
            }
            name.push_back(c);
        }
        if (!ended || name.empty()) break;  // the end of the list, or a name cut off
        if (!header.fWide) {
            // Narrow names are in the system's code page.
            std::string narrow(name.begin(), name.end());
            const int n = ::MultiByteToWideChar(CP_ACP, 0, narrow.data(),
                                                static_cast<int>(narrow.size()), nullptr, 0);
            name.assign(static_cast<size_t>(n > 0 ? n : 0), L'\0');
            if (n > 0)
                ::MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()),
                                      name.data(), n);
        }
        if (!name.empty()) paths.push_back(sys::Narrow(name));
    }
    ::GlobalUnlock(global);
    return paths;
}

std::unique_ptr<Win32DropTarget> Win32DropTarget::Attach(HWND window, Handler handler) {
    if (!window || !::IsWindow(window) || ::GetPropW(window, kProperty) ||
        ::GetPropW(window, kNextProperty))
        return nullptr;
    std::unique_ptr<Win32DropTarget> t(new Win32DropTarget());
    t->window_ = window;
    t->handler_ = std::move(handler);
    if (!::SetPropW(window, kProperty, t.get())) return nullptr;
    t->previous_ = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window, GWLP_WNDPROC));
    if (!t->previous_ ||
        !::SetPropW(window, kNextProperty, reinterpret_cast<HANDLE>(t->previous_)) ||
        !::SetWindowLongPtrW(window, GWLP_WNDPROC,
                             reinterpret_cast<LONG_PTR>(&Win32DropTarget::Proc))) {
        ::RemovePropW(window, kProperty);
        ::RemovePropW(window, kNextProperty);
        return nullptr;
    }
    ::DragAcceptFiles(window, TRUE);
    // OLE drags (the Explorer's and the browsers'); WM_DROPFILES stays for the rest.
    const HRESULT ole = ::OleInitialize(nullptr);
    t->oleStarted_ = SUCCEEDED(ole);
    if (t->oleStarted_) {
        Win32DropTarget* self = t.get();
        auto* target = new OleTarget(window, [self](IDataObject* data) {
            std::vector<DroppedEntry> entries = DroppedEntries(data);
            if (self->handler_ && !entries.empty()) self->handler_(entries);
        });
        if (SUCCEEDED(::RegisterDragDrop(window, target)))
            t->ole_ = target;
        else
            target->Release();
    }
    return t;
}

Win32DropTarget::~Win32DropTarget() {
    if (ole_) {
        if (window_ && ::IsWindow(window_)) ::RevokeDragDrop(window_);
        static_cast<OleTarget*>(ole_)->Detach();
        ole_->Release();
    }
    if (oleStarted_) ::OleUninitialize();
    if (!window_ || !::IsWindow(window_)) return;
    ::DragAcceptFiles(window_, FALSE);
    ::RemovePropW(window_, kProperty);
    // Put the old procedure back while ours is the one in place; otherwise ours stays in the
    // chain and only passes messages on.
    if (::GetWindowLongPtrW(window_, GWLP_WNDPROC) ==
        reinterpret_cast<LONG_PTR>(&Win32DropTarget::Proc)) {
        ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        ::RemovePropW(window_, kNextProperty);
    }
}

LRESULT CALLBACK Win32DropTarget::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<Win32DropTarget*>(::GetPropW(hwnd, kProperty));
    auto next = reinterpret_cast<WNDPROC>(::GetPropW(hwnd, kNextProperty));
    if (message == WM_DROPFILES && self) {
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        std::vector<DroppedEntry> entries;
        // Nothing is taken while a modal dialog has disabled the window.
        if (::IsWindowEnabled(hwnd)) {
            for (std::string& path : DroppedPaths(drop))
                entries.push_back(DroppedEntry::File(std::move(path)));
        }
        ::DragFinish(drop);
        if (self->handler_ && !entries.empty()) self->handler_(entries);
        return 0;
    }
    if (message == WM_NCDESTROY) {
        // The window goes: leave it as it was before.
        if (next) ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
        ::RemovePropW(hwnd, kProperty);
        ::RemovePropW(hwnd, kNextProperty);
        if (self) self->window_ = nullptr;
    }
    if (!next) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    return ::CallWindowProcW(next, hwnd, message, wParam, lParam);
}

}  // namespace tovo::platform::win32
