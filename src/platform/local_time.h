#pragma once
// The local date and time, and the creation time of files.
#include <cstdint>
#include <optional>
#include <string>

namespace tovo::sys {

/// A local calendar time, to the second.
struct LocalTime {
    int year = 0;
    int month = 0;  ///< 1..12
    int day = 0;    ///< 1..31
    int hour = 0;   ///< 0..23
    int minute = 0;
    int second = 0;
};

/// The current local date and time; all zero when the system cannot tell.
LocalTime LocalNow();

/// When the file was created, in seconds since 1970-01-01 UTC; where the file system keeps no
/// creation time, when its content was last written. Nothing when the file cannot be examined.
std::optional<std::int64_t> FileCreationTime(const std::string& path);

}  // namespace tovo::sys
