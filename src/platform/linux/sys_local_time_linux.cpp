#include "platform/local_time.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace tovo::sys {

LocalTime LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &tm) == nullptr) return {};
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::optional<std::int64_t> FileCreationTime(const std::string& path) {
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &st) != 0)
        return std::nullopt;
    if ((st.stx_mask & STATX_BTIME) != 0) return st.stx_btime.tv_sec;
    if ((st.stx_mask & STATX_MTIME) != 0) return st.stx_mtime.tv_sec;
    return std::nullopt;
}

}  // namespace tovo::sys
