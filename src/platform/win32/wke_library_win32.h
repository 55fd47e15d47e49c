#pragma once
// Loads the web engine library by name and resolves every call the host makes. A library that
// cannot be loaded, is not a library for this program's architecture, or lacks a single call is
// refused as a whole, with a message that says which of these it was.
#include <windows.h>

#include <memory>
#include <string>

#include "platform/win32/wke_api_win32.h"

namespace tovo::wke {

/// The resolved calls.
struct Api {
#define TOVO_WKE_MEMBER(name, ret, params) ret(*name) params = nullptr;
    TOVO_WKE_FUNCTIONS(TOVO_WKE_MEMBER)
#undef TOVO_WKE_MEMBER
#define TOVO_JS_MEMBER(name, ret, params) ret(*js##name) params = nullptr;
    TOVO_JS_FUNCTIONS(TOVO_JS_MEMBER)
#undef TOVO_JS_MEMBER
};

/// Why a load failed.
enum class LoadError { None, NotFound, NotALibrary, MissingFunction, Other };

class Library {
public:
    /// Loads `name` (a bare file name is looked up in the executable's folder first, then the
    /// system folders; the current folder and PATH are never searched) and resolves every call.
    /// Returns null on failure, with `error` and `message` saying why ("mb.dll lacks
    /// wkeGetCaretRect", ...). A failed load never shows a system error box.
    static std::unique_ptr<Library> Load(const std::wstring& name, LoadError* error,
                                         std::string* message);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const Api& api() const { return api_; }

private:
    Library() = default;
    HMODULE module_ = nullptr;
    Api api_;
};

/// The exported name of every call, in table order ("wkeIsInitialize", ..., "jsUndefined").
const char* const* FunctionNames(size_t* count);

}  // namespace tovo::wke
