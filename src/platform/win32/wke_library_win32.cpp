#include "platform/win32/wke_library_win32.h"

#include "platform/win32/wide_win32.h"

namespace tovo::wke {
namespace {

const char* const kNames[] = {
#define TOVO_WKE_NAME(name, ret, params) "wke" #name,
    TOVO_WKE_FUNCTIONS(TOVO_WKE_NAME)
#undef TOVO_WKE_NAME
#define TOVO_JS_NAME(name, ret, params) "js" #name,
        TOVO_JS_FUNCTIONS(TOVO_JS_NAME)
#undef TOVO_JS_NAME
};

template <typename Fn>
bool Resolve(HMODULE module, const char* name, Fn& slot, std::string* missing) {
    FARPROC p = ::GetProcAddress(module, name);
    if (!p) {
        if (missing->empty()) *missing = name;
        return false;
    }
    slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(p));
    return true;
}

}  // namespace

const char* const* FunctionNames(size_t* count) {
    *count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

std::unique_ptr<Library> Library::Load(const std::wstring& name, LoadError* error,
                                       std::string* message) {
    *error = LoadError::None;
    message->clear();
    const std::string shown = sys::Narrow(name);

    // No "cannot find" or "bad image" box from the system: the caller reports the failure.
    DWORD oldMode = 0;
    ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
    HMODULE module = ::LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    const DWORD code = module ? 0 : ::GetLastError();
    ::SetThreadErrorMode(oldMode, nullptr);

    if (!module) {
        switch (code) {
            case ERROR_MOD_NOT_FOUND:
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
                *error = LoadError::NotFound;
                *message = shown;
                break;
            case ERROR_BAD_EXE_FORMAT:
            case ERROR_INVALID_DATA:
            case ERROR_BAD_FORMAT:
                *error = LoadError::NotALibrary;
                *message = shown + " is not a 64-bit Windows library";
                break;
            default:
                *error = LoadError::Other;
                *message = shown + " cannot be loaded (error " + std::to_string(code) + ")";
                break;
        }
        return nullptr;
    }

    std::unique_ptr<Library> lib(new Library());
    lib->module_ = module;
    std::string missing;
    bool ok = true;
    Api& a = lib->api_;
#define TOVO_WKE_RESOLVE(name, ret, params) ok &= Resolve(module, "wke" #name, a.name, &missing);
    TOVO_WKE_FUNCTIONS(TOVO_WKE_RESOLVE)
#undef TOVO_WKE_RESOLVE
#define TOVO_JS_RESOLVE(name, ret, params) ok &= Resolve(module, "js" #name, a.js##name, &missing);
    TOVO_JS_FUNCTIONS(TOVO_JS_RESOLVE)
#undef TOVO_JS_RESOLVE
    if (!ok) {
        *error = LoadError::MissingFunction;
        *message = shown + " lacks " + missing;
        return nullptr;
    }
    return lib;
}

Library::~Library() {
    if (module_) ::FreeLibrary(module_);
}

}  // namespace tovo::wke
