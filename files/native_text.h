#pragma once

#include <string>
#include <string_view>

#include "files/native_path.h"

namespace files {

// Names in program paths are 8-bit text in the system's code page (the ANSI code page on
// Windows); native paths are whatever the system uses (UTF-16 on Windows). These convert one
// name or path between the two, so that a name read from a folder compares byte for byte with
// the name a program wrote. Elsewhere both are the same bytes.
NativePath nativePathOf(std::string_view programText);
std::string programTextOf(const NativePath& native);

}  // namespace files
