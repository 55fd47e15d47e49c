#pragma once
// Files compiled into the program: page files, images, language packs.
#include <string_view>
#include <vector>

namespace tovo::bundle {

/// Returns the bytes of the embedded file `name` (a path relative to the source tree, such as
/// "ui/lang/zh-CN.json"), or an empty view when no such file is embedded. The bytes live for the
/// whole process and are followed by a zero byte that the view does not include.
std::string_view Find(std::string_view name);

/// Returns the names of all embedded files, in the order they were embedded.
std::vector<std::string_view> Names();

}  // namespace tovo::bundle
