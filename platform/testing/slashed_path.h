#pragma once

#include <algorithm>
#include <string>

namespace platform::testing {

// "data\purebf.con" -> "data/purebf.con": a program path as TempWorkingFolder's helpers and
// std::filesystem take it.
inline std::string slashed(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace platform::testing
