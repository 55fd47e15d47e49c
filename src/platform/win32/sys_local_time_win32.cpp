#include "platform/local_time.h"

#include <windows.h>

#include "platform/win32/long_path_win32.h"
#include "platform/win32/wide_win32.h"

namespace tovo::sys {

LocalTime LocalNow() {
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

std::optional<std::int64_t> FileCreationTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(platform::win32::ExtendedPath(Wide(path)).c_str(),
                                GetFileExInfoStandard, &data))
        return std::nullopt;
    ULARGE_INTEGER t;
    t.LowPart = data.ftCreationTime.dwLowDateTime;
    t.HighPart = data.ftCreationTime.dwHighDateTime;
    // 100 ns intervals since 1601-01-01 -> seconds since 1970-01-01.
    constexpr std::uint64_t kEpochDifference = 11644473600ULL;
    return static_cast<std::int64_t>(t.QuadPart / 10000000ULL - kEpochDifference);
}

}  // namespace tovo::sys
