#include <windows.h>

#include <random>

#include "platform/files.h"
#include "platform/win32/long_path_win32.h"
#include "platform/win32/wide_win32.h"

namespace tovo::sys {
namespace {

// Owns a Win32 file handle for the length of a scope.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    void reset() {
        if (ok()) ::CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_;
};

// A path for the wide file functions, at any length.
std::wstring FsPath(const std::string& path) {
    return platform::win32::ExtendedPath(Wide(path));
}

DWORD Attributes(const std::string& path) {
    return ::GetFileAttributesW(FsPath(path).c_str());
}

// Puts `from` in the place of `to`. A file another program holds open without sharing its
// deletion (a sync tool or a virus scanner reading it, an editor) cannot be replaced; such
// readers let go within moments, so the rename is tried again for up to a second before the
// write is given up.
bool ReplaceByRename(const std::wstring& from, const std::wstring& to) {
    constexpr int kTries = 50;
    constexpr DWORD kPauseMs = 20;
    for (int i = 0;; ++i) {
        if (::MoveFileExW(from.c_str(), to.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = ::GetLastError();
        const DWORD target = ::GetFileAttributesW(to.c_str());
        if (target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_READONLY)) return false;
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
             error != ERROR_LOCK_VIOLATION) ||
            i + 1 == kTries)
            return false;
        ::Sleep(kPauseMs);
    }
}

}  // namespace

char PathSeparator() {
    return '\\';
}

std::optional<std::string> ReadFile(const std::string& path) {
    Handle h(::CreateFileW(FsPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.ok()) return std::nullopt;
    std::string out;
    char buf[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(h.get(), buf, sizeof buf, &got, nullptr)) return std::nullopt;
        if (got == 0) break;
        out.append(buf, got);
    }
    return out;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes,
                     const std::function<bool()>& beforeRename) {
    if (path.empty() || DirectoryExists(path)) return false;
    static thread_local std::mt19937 rng{std::random_device{}()};
    std::string tmp =
        path + ".tmp-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(rng());
    std::wstring wtmp = FsPath(tmp);
    {
        Handle h(::CreateFileW(wtmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h.ok()) return false;
        while (!bytes.empty()) {
            DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
            DWORD written = 0;
            if (!::WriteFile(h.get(), bytes.data(), chunk, &written, nullptr) || written == 0) {
                h.reset();
                ::DeleteFileW(wtmp.c_str());
                return false;
            }
            bytes.remove_prefix(written);
        }
        if (!::FlushFileBuffers(h.get())) {
            h.reset();
            ::DeleteFileW(wtmp.c_str());
            return false;
        }
    }
    if ((beforeRename && !beforeRename()) || !ReplaceByRename(wtmp, FsPath(path))) {
        ::DeleteFileW(wtmp.c_str());
        return false;
    }
    return true;
}

// ReplaceFileW moves the old file to a backup name and the new one into its place, but it is not
// documented as one atomic step, and whether it is cannot be checked here (the tests run under
// Wine). So the file is replaced by the retried rename above, after `beforeRename` had the last
// look, and the old content is reported unknown.
std::optional<Displaced> SwapFileAtomic(const std::string& path, std::string_view bytes,
                                        const std::function<bool()>& beforeRename) {
    if (!WriteFileAtomic(path, bytes, beforeRename)) return std::nullopt;
    return Displaced{false, std::nullopt};
}

bool FileExists(const std::string& path) {
    DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
    DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool RemoveFile(const std::string& path) {
    return ::DeleteFileW(FsPath(path).c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool RenameFile(const std::string& from, const std::string& to) {
    return ::MoveFileExW(FsPath(from).c_str(), FsPath(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool MakeDirectories(const std::string& path) {
    if (path.empty()) return false;
    for (size_t pos = path.find_first_of("\\/", 0);; pos = path.find_first_of("\\/", pos + 1)) {
        std::string partial = path.substr(0, pos);
        // Skip drive roots ("C:") and UNC prefixes; they cannot be created.
        if (!partial.empty() && partial.back() != ':' && !DirectoryExists(partial))
            ::CreateDirectoryW(FsPath(partial).c_str(), nullptr);
        if (pos == std::string::npos) break;
    }
    return DirectoryExists(path);
}

std::vector<std::string> ListFiles(const std::string& dir) {
    std::vector<std::string> names;
    std::string pattern = dir;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW(FsPath(pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(Narrow(fd.cFileName));
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    return names;
}

std::optional<unsigned long long> FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(FsPath(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string TempDirectory() {
    wchar_t buf[MAX_PATH + 2];
    DWORD n = ::GetTempPathW(MAX_PATH + 1, buf);
    std::string dir = (n > 0 && n <= MAX_PATH + 1) ? Narrow(std::wstring(buf, n)) : std::string();
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    return dir;
}

std::string ExecutablePath() {
    std::wstring buf(32768, L'\0');
    DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0 || n >= buf.size()) return {};
    buf.resize(n);
    return Narrow(buf);
}

}  // namespace tovo::sys
