#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace platform {

// Text files are 8-bit bytes passed through untouched. A line ends at CR LF or at a lone CR;
// a lone LF is part of the line. Every line written ends with CR LF.

// The lines of `content`, without their endings. A last line without an ending counts; an
// empty content has no lines.
std::vector<std::string> splitLines(std::string_view content);

// Each line followed by CR LF.
std::string joinLines(const std::vector<std::string>& lines);

// The first line of `content`: everything up to its first CR (a lone LF stays in the line), or
// all of it when it has no CR. An empty content has no line.
std::optional<std::string> firstLineOf(std::string_view content);

// The lines of an existing text file.
std::vector<std::string> readLines(FileSystem& files, const std::string& path);

// The first line of an existing text file (firstLineOf its content). A file with no line at
// all (an empty file) fails with InputPastEndOfFile.
std::string readFirstLine(FileSystem& files, const std::string& path);

// Replaces the whole content of a text file, atomically, with `lines`.
void writeLines(FileSystem& files, const std::string& path, const std::vector<std::string>& lines);

}  // namespace platform
