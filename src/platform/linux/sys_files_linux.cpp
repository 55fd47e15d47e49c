#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/files.h"

namespace tovo::sys {
namespace {

// Owns a file descriptor for the length of a scope.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string ParentOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

char PathSeparator() {
    return '/';
}

std::optional<std::string> ReadFile(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok()) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

namespace {

// Writes `bytes` to a new sibling temporary of `path` and flushes it to disk; returns its path,
// or an empty text (nothing left behind) on failure.
std::string WriteSibling(const std::string& path, std::string_view bytes) {
    if (path.empty() || DirectoryExists(path)) return {};
    static thread_local std::mt19937 rng{std::random_device{}()};
    std::string tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(rng());
    // A new file is the user's alone; a file being replaced keeps its permissions.
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.ok()) return {};
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) ::fchmod(fd.get(), st.st_mode & 07777);
    if (!WriteAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
        ::unlink(tmp.c_str());
        return {};
    }
    return tmp;
}

void SyncFolderOf(const std::string& path) {
    Fd dir(::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok()) ::fsync(dir.get());
}

// The file system cannot trade places or refuse to replace (older kernels, some network and
// FUSE file systems).
bool Unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view bytes,
                     const std::function<bool()>& beforeRename) {
    const std::string tmp = WriteSibling(path, bytes);
    if (tmp.empty()) return false;
    if ((beforeRename && !beforeRename()) || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    SyncFolderOf(path);
    return true;
}

std::optional<Displaced> SwapFileAtomic(const std::string& path, std::string_view bytes,
                                        const std::function<bool()>& beforeRename) {
    const std::string tmp = WriteSibling(path, bytes);
    if (tmp.empty()) return std::nullopt;
    const auto fail = [&]() -> std::optional<Displaced> {
        ::unlink(tmp.c_str());
        return std::nullopt;
    };
    if (beforeRename && !beforeRename()) return fail();
    // A file that appears or vanishes between the two attempts sends us round again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
            // The old file now has the temporary name.
            Displaced out{true, ReadFile(tmp)};
            ::unlink(tmp.c_str());
            SyncFolderOf(path);
            if (!out.bytes)
                out.exact = false;  // swapped out but unreadable: its content is unknown
            return out;
        }
        if (errno == ENOENT) {
            if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
                SyncFolderOf(path);
                return Displaced{true, std::nullopt};
            }
            if (errno == EEXIST) continue;
        }
        if (!Unsupported(errno)) return fail();
        if (::rename(tmp.c_str(), path.c_str()) != 0) return fail();
        SyncFolderOf(path);
        return Displaced{false, std::nullopt};
    }
    return fail();
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool RenameFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool MakeDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        // Folders we make are private; existing ones (a portable folder the user made) are left
        // as they are.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return DirectoryExists(path);
}

std::vector<std::string> ListFiles(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string full = dir;
        if (!full.empty() && full.back() != '/') full += '/';
        if (FileExists(full + name)) names.push_back(std::move(name));
    }
    ::closedir(d);
    return names;
}

std::optional<unsigned long long> FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<unsigned long long>(st.st_size);
}

std::string TempDirectory() {
    const char* t = std::getenv("TMPDIR");
    std::string dir = (t != nullptr && *t != '\0') ? t : "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string ExecutablePath() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<size_t>(n));
}

}  // namespace tovo::sys
