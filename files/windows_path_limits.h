#pragma once

#ifdef _WIN32

#include <cstddef>
#include <optional>
#include <string>

#include "files/native_path.h"

// The lengths of paths that Windows takes. kordex.exe and setup.exe do not declare themselves
// aware of long paths, so the system refuses them a whole path longer than MAX_PATH - 1
// characters unless it starts with "\\?\"; and the file systems a game lives on take names of
// at most 255 characters. The system reports such a refusal as a missing folder
// (ERROR_PATH_NOT_FOUND) or, under Wine, a missing file (ERROR_FILE_NOT_FOUND), so the file
// layer asks here whether the length was the reason before it tells the player what is missing.
namespace files::windows_path_limits {

// The longest whole path, in UTF-16 units: MAX_PATH less its terminating NUL.
inline constexpr std::size_t kMaxPathLength = 259;
// The longest name of a file or folder.
inline constexpr std::size_t kMaxNameLength = 255;

// Why Windows refuses `native` for its length ("the path is 270 characters long, and Windows
// takes at most 259"), or nothing when it does not. The whole path is `native` as the system
// completes it from the working folder; only a name counts in a path that starts with "\\?\".
std::optional<std::string> lengthRefusalOf(const NativePath& native);

}  // namespace files::windows_path_limits

#endif
