#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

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
    std::filesystem::path native;
    // For FolderMissing and Ambiguous: the component that failed, as written.
    std::string failedComponent;
    // For Found: whether the path names a folder (or a link to one).
    bool isFolder = false;
};

// The folders that a sequence of look-ups has found, each under the text that named it
// ("game\mods\cons\" for "game\mods\cons\stat.inf"), so that the sequence looks each folder
// up once and then only the names in it. For changes made under the lock while no folder on
// the way is made, removed or renamed.
class FoundFolders final {
  public:
    // The folder found for `folder` (a path's text up to its last separator), or null.
    const std::filesystem::path* find(std::string_view folder) const;
    void remember(std::string_view folder, const std::filesystem::path& native);

  private:
    std::map<std::string, std::filesystem::path, std::less<>> m_folders;
};

// Splits at backslashes (and, on systems that use it, the native slash); empty components
// from doubled separators are dropped, "." is skipped and ".." steps up. With `found`, the
// folder that holds the last component is taken from it when it is there, and remembered in
// it once it is found.
ResolvedPath resolveProgramPath(std::string_view programPath, FoundFolders* found = nullptr);

// A program path as the player knows it, for messages: the names of the folders and files that
// exist as they are spelled on the disk (the game's "Mods" for "mods"), the rest as written,
// joined with the system's own separator.
std::string shownPath(std::string_view programPath);

// ASCII comparison without regard to case; other bytes must be equal.
bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept;

}  // namespace platform
