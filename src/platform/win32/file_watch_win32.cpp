#include "platform/win32/file_watch_win32.h"

#include <atomic>
#include <cstddef>
#include <vector>

#include "platform/win32/ui_thread_win32.h"
#include "platform/win32/wide_win32.h"

namespace tovo::platform::win32 {
namespace {

// Owns one kernel handle (INVALID_HANDLE_VALUE counts as none).
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~OwnedHandle() {
        if (h_) ::CloseHandle(h_);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other) {
            if (h_) ::CloseHandle(h_);
            h_ = other.h_;
            other.h_ = nullptr;
        }
        return *this;
    }
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HANDLE h_ = nullptr;
};

constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                          FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_CREATION;

}  // namespace

struct Win32FileWatch::Shared {
    OwnedHandle folder;
    OwnedHandle stop{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    OwnedHandle io{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Set once the first read is queued: changes before it would go unreported.
    OwnedHandle ready{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::function<void(const std::string&)> changed;  // used on the UI thread only
    std::atomic<bool> alive{true};

    // The watching thread: one read outstanding at a time until the stop event.
    void Run(std::shared_ptr<Shared> self) {
        // DWORD-aligned, as the records require.
        std::vector<DWORD> buffer(16384);
        const DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(DWORD));
        while (alive) {
            OVERLAPPED ov{};
            ov.hEvent = io.get();
            ::ResetEvent(io.get());
            const BOOL queued = ::ReadDirectoryChangesW(folder.get(), buffer.data(), bytes, FALSE,
                                                        kFilter, nullptr, &ov, nullptr);
            ::SetEvent(ready.get());
            if (!queued) return;
            HANDLE waits[2] = {stop.get(), io.get()};
            const DWORD which = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            if (which != WAIT_OBJECT_0 + 1) {
                ::CancelIoEx(folder.get(), &ov);
                DWORD ignored = 0;
                ::GetOverlappedResult(folder.get(), &ov, &ignored, TRUE);
                return;
            }
            DWORD got = 0;
            if (!::GetOverlappedResult(folder.get(), &ov, &got, FALSE)) return;
            std::vector<std::string> names;
            if (got == 0) {
                // The system's buffer overflowed: every file may have changed.
                names = {"JDB.json", "cfg.ini"};
            } else {
                const auto* base = reinterpret_cast<const std::byte*>(buffer.data());
                for (DWORD offset = 0;;) {
                    const auto* info =
                        reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + offset);
                    names.push_back(sys::Narrow(
                        std::wstring_view(info->FileName, info->FileNameLength / sizeof(WCHAR))));
                    if (info->NextEntryOffset == 0) break;
                    offset += info->NextEntryOffset;
                }
            }
            PostToUiThread([self, names = std::move(names)] {
                for (const std::string& name : names) {
                    if (!self->alive || !self->changed) return;
                    auto receiver = self->changed;  // it may stop the watch
                    receiver(name);
                }
            });
        }
    }
};

Win32FileWatch::~Win32FileWatch() {
    Stop();
}

bool Win32FileWatch::Watch(const std::string& dir,
                           std::function<void(const std::string& name)> changed) {
    Stop();
    auto shared = std::make_shared<Shared>();
    shared->folder = OwnedHandle(
        ::CreateFileW(sys::Wide(dir).c_str(), FILE_LIST_DIRECTORY,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    if (!shared->folder || !shared->stop || !shared->io || !shared->ready) return false;
    shared->changed = std::move(changed);
    shared_ = shared;
    thread_ = std::thread([shared] { shared->Run(shared); });
    ::WaitForSingleObject(shared->ready.get(), 5000);
    return true;
}

void Win32FileWatch::Stop() {
    if (!shared_) return;
    shared_->alive = false;
    shared_->changed = nullptr;
    ::SetEvent(shared_->stop.get());
    if (thread_.joinable()) thread_.join();
    shared_.reset();
}

}  // namespace tovo::platform::win32
