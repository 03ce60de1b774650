#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace installer {

// The file the wizard checks for before anything else: it proves that the installer was
// started from the folder that holds its `data` folder.
inline constexpr const char* kSetupCheckFile = "data\\stat.inf";

// The switcher's lock file (its `cons\\switch.lck`), which the installer holds while it copies.
inline constexpr const char* kSwitcherLockSuffix = "\\mods\\cons\\switch.lck";

// One row of the copy table: a shipped file, relative to the installer's working directory,
// and the suffix that, appended to the game folder, names its target.
struct CopyRow {
    std::string source;
    std::string targetSuffix;
    // The switcher's own record of the player's choices (its state and settings files): an
    // earlier installation's copy is kept, so that reinstalling neither resets the state file
    // to a set the game's scripts may not hold nor forgets the chosen game folder.
    bool keepExisting = false;
};

// The switcher's file name on this system ("kordex.exe" on Windows, "kordex" elsewhere).
const std::string& SwitcherFileName();

// The ten files, in the order they are copied.
const std::vector<CopyRow>& CopyTable();

// The target of a row: the game folder followed directly by the suffix, as plain text. A game
// folder that ends with a backslash gives a doubled one, which the file layer reads as one.
std::string CopyTarget(const std::string& installDir, const CopyRow& row);

// Opens data\stat.inf for reading and closes it again; never creates it. Throws
// platform::RuntimeError when it cannot be opened.
void CheckSetupFiles(platform::FileSystem& files);

// Creates the one folder <installDir>\mods\cons (not its parents). Every failure is ignored:
// a folder that exists already, a missing mods folder, anything else. A missing folder shows
// up at the first copy instead.
void MakeConsFolder(platform::FileSystem& files, const std::string& installDir);

// Why DeployFiles stopped.
struct CopyFailure {
    std::size_t row = 0;  // index into CopyTable() of the file that could not be copied
    int errorNumber = 0;
    std::string message;  // for the player: the file, its target and the reason
};

// The Copy button's work: tells `showCopying` the switcher's file name (once, not per file),
// creates the cons folder, then copies the rows of the copy table in order, each replacing its
// target in one step so that no target is ever half-written. Files that an interrupted earlier
// run left beside a target are deleted first. The first copy that fails stops
// the sequence; the files copied before it stay in place and the later rows are not copied.
std::optional<CopyFailure> DeployFiles(
    platform::FileSystem& files, const std::string& installDir,
    const std::function<void(const std::string&)>& showCopying = {});

}  // namespace installer
