#pragma once

#include <string>
#include <string_view>

#include "platform/native_path.h"

namespace platform {

// A path as the programs write it, with backslashes ("cons\stat.inf", "C:\Games\mods"),
// turned into a native path. Each component is looked up without regard to case: the exact
// name first, then the one entry of the folder whose name differs only by case.
struct ResolvedPath {
    enum class Status {
        Found,          // every component exists
        LastMissing,    // the folders exist, the last component does not
        FolderMissing,  // a folder named in the path does not exist (or is not a folder)
        Ambiguous,      // some component matches several entries that differ only by case
    };

    Status status = Status::Found;
    // The native path: the matched names for the components that exist, then the rest as given.
    NativePath native;
    // For FolderMissing and Ambiguous: the component that failed, as written.
    std::string failedComponent;
    // For Found: whether the path names a folder (or a link to one).
    bool isFolder = false;
};

// Splits at backslashes (and, on systems that use it, the native slash); empty components
// from doubled separators are dropped, "." is skipped and ".." steps up.
ResolvedPath resolveProgramPath(std::string_view programPath);

// A program path as the player knows it, for messages: the names of the folders and files that
// exist as they are spelled on the disk (the game's "Mods" for "mods"), the rest as written,
// joined with the system's own separator.
std::string shownPath(std::string_view programPath);

// ASCII comparison without regard to case; other bytes must be equal.
bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept;

}  // namespace platform
