#pragma once

// The folders NativeFileSystem holds on Windows (FileSystem::holdFolder()), and what the reading
// of a copy's source asks of them: shared by native_file_system_windows.cpp and
// held_folders_windows.cpp.
#ifdef _WIN32

#include <string>

#include "files/native_path.h"
#include "files/windows_api.h"

namespace files {

class HeldFolders;

namespace held_folders {

// Throws LinkRefusal unless the open file `source`, the copy's source `native` (`path` in
// messages), lies inside its game folder: the outermost folder of `held` (null: none) that
// `native` lies in, or else the working directory. Both places are asked of what is open
// (GetFinalPathNameByHandleW, every link and junction on the way resolved), never of a name.
void refuseOutsideGameFolder(const HeldFolders* held, HANDLE source, const NativePath& native,
                             const std::string& path);

// Whether the open file or folder `handle` is the entry `native` itself, not what a link there
// leads to: its final path is that of the folder of `native` followed by its name. Under Wine,
// which follows a link of the host's file system even for FILE_FLAG_OPEN_REPARSE_POINT and
// shows a link to a file as a plain file, this is what tells the link.
bool isUnderItsOwnName(HANDLE handle, const NativePath& native);

}  // namespace held_folders
}  // namespace files

#endif
