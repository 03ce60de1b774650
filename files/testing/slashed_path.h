#pragma once

#include <algorithm>
#include <string>

namespace files::test_support {

// "data\purebf.con" -> "data/purebf.con": a program path as TempWorkingFolder's helpers and
// std::filesystem take it.
inline std::string slashed(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// "cons\stat.inf" with the system's own separator, as messages name it.
inline std::string nativeSeparators(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
#else
    return slashed(std::move(path));
#endif
}

}  // namespace files::test_support
