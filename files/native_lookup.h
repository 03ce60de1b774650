#pragma once

#include <string>

#include "files/file_system.h"
#include "files/program_path.h"

// Shared by the native file systems: the path lookup decides whether a folder or the file
// itself is missing, since the systems' own error codes do not always tell the two apart.
namespace files::native_lookup {

// A path in double quotes, for error details, as the player knows it (shownPath: "cons/stat.inf"
// on Linux, the folders spelled as on the disk).
std::string quoted(const std::string& path);

#ifndef _WIN32
// The run-time error number for the failure `error` (an errno value); `whenMissing` for ENOENT,
// which only the caller can tell apart as a missing folder or a missing file.
int numberForErrno(int error, int whenMissing);
#endif

// Throws the RuntimeError for a lookup that did not find `path`: PathFileAccess when names
// differ only by case, PathNotFound for a missing folder, the number of the system's reason
// when it could not look, FileNotFound otherwise.
[[noreturn]] void failLookup(const ResolvedPath& resolved, const std::string& path);

// Each look-up below takes its folder from `found` and adds it there, when given (see
// resolveProgramPath).

// What `path` names (FileSystem::kindOf).
EntryKind kindOf(const std::string& path, FoundFolders* found = nullptr);

// The native path of an existing file that is not a folder.
NativePath existingFile(const std::string& path, FoundFolders* found = nullptr);

// The native path of a file to be written: its folder must exist, and it must not be a folder.
NativePath targetFile(const std::string& path, FoundFolders* found = nullptr);

// existingFile() and targetFile() for the look-up `resolved` of `path`.
NativePath existingFile(const ResolvedPath& resolved, const std::string& path);
NativePath targetFile(const ResolvedPath& resolved, const std::string& path);

// The native path of a folder to be created: its parent must exist, and it must not.
NativePath newFolder(const std::string& path, FoundFolders* found = nullptr);

}  // namespace files::native_lookup
