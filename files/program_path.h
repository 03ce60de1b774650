#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/native_path.h"

namespace files {

// A path as the programs write it, with backslashes ("cons\stat.inf", "C:\Games\mods"),
// turned into a native path. Each component is looked up without regard to case: the exact
// name first, then the one entry of the folder whose name differs only by case.
struct ResolvedPath {
    enum class Status {
        Found,          // every component exists
        LastMissing,    // the folders exist, the last component does not
        FolderMissing,  // a folder named in the path does not exist (or is not a folder)
        Ambiguous,      // some component matches several entries that differ only by case
        LookUpFailed,   // the system could not tell whether some component exists (`error`)
    };

    Status status = Status::Found;
    // The native path: the matched names for the components that exist, then the rest as given.
    NativePath native;
    // For FolderMissing, Ambiguous and LookUpFailed: the component that failed, as written.
    std::string failedComponent;
    // For LookUpFailed: why the component could not be looked for (a name or path too long, no
    // permission to search or list its folder, a loop of links, a failing disk). A name that
    // is not there, or a file on the way that is no folder, is missing instead.
    std::error_code error{};
    // For Found: whether the path names a folder (or a link to one).
    bool isFolder = false;
};

// What a sequence of look-ups has found, so that it looks each folder up once and lists it at
// most once: every folder found on the way, under the text that named it ("game\mods\cons" in
// "game\mods\cons\stat.inf"), and the entries of every folder listed to find a name without
// regard to case. A name is still looked for under its exact spelling each time, so a file made
// since under that name is found. For changes made under the lock while no other program makes,
// removes or renames anything on the way.
class FoundFolders final {
  public:
    // An entry of a folder: its native name and that name as program text.
    struct Entry {
        NativePath name;
        std::string text;
    };

    // The folder found for `folder` (the text of a path up to one of its components), or null.
    const NativePath* find(std::string_view folder) const;
    void remember(std::string_view folder, const NativePath& native);
    // The entries of the native folder `folder`, as listed the first time they were asked for.
    // `error`, when given, receives why that listing failed (nothing for a folder that is not
    // there): then the entries are those read before it failed.
    const std::vector<Entry>& entriesOf(const NativePath& folder, std::error_code* error = nullptr);
    // The same if `folder` has been listed, or null: listing nothing.
    const std::vector<Entry>* listedEntriesOf(const NativePath& folder) const;

  private:
    struct Listing {
        std::vector<Entry> entries;
        std::error_code error;
    };

    std::map<std::string, NativePath, std::less<>> m_folders;
    std::map<NativePath, Listing> m_listings;
};

// Splits at backslashes (and, on systems that use it, the native slash); empty components
// from doubled separators are dropped, "." is skipped and ".." steps up. With `found`, the
// look-up starts from the deepest folder on the way that it holds, and adds what it finds.
ResolvedPath resolveProgramPath(std::string_view programPath, FoundFolders* found = nullptr);

// For a file that is opened or asked about under its name as written, the system finding the
// name: the native path of every folder of `programPath` looked up as resolveProgramPath() does
// (through `found`), then its last name as written. Nothing when a folder is not found or the
// path names no file of a folder ("", ".", "..", a root alone); resolveProgramPath() tells why.
std::optional<NativePath> resolveFoldersOf(std::string_view programPath,
                                           FoundFolders* found = nullptr);

// resolveProgramPath() for a path whose last name the system has just not found under its
// spelling as written, for a file it was to open or tell about: the name is not looked for
// again under that spelling, only among the entries of its folder. Where they hold it apart
// from case, or where the path names no file of a folder, the whole path is looked up.
ResolvedPath resolveProgramPathOfMissingName(std::string_view programPath,
                                             FoundFolders* found = nullptr);

// A program path as the player knows it, for messages: the names of the folders and files that
// exist as they are spelled on the disk (the game's "Mods" for "mods"), the rest as written,
// joined with the system's own separator.
std::string shownPath(std::string_view programPath);

// ASCII comparison without regard to case; other bytes must be equal.
bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept;

}  // namespace files
