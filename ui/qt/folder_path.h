#pragma once

#include <filesystem>

namespace ui::qt {

// `path` as an absolute, clean path (against the working folder), without a separator at its
// end unless it is a root. A path that cannot be made absolute is only cleaned.
std::filesystem::path cleanAbsolute(std::filesystem::path path);

}  // namespace ui::qt
