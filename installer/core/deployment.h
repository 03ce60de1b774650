#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "switcher/layout/game_files.h"

namespace installer {

// The file the wizard checks for before anything else: it proves that the installer was
// started from the folder that holds its `data` folder.
inline constexpr const char* kSetupCheckFile = "data\\stat.inf";

// The switcher's lock file in the game folder `installDir`, which the installer holds while it
// copies.
inline std::string switcherLockIn(const std::string& installDir) {
    return installDir + "\\mods\\" + switcher::game_files::kSwitchLock;
}
// The switcher's journal in the game folder `installDir`: there only while a switch replaces
// files, or after one was cut short, which deployFiles() ends before it copies.
inline std::string switchJournalIn(const std::string& installDir) {
    return installDir + "\\mods\\" + switcher::game_files::kSwitchJournal;
}

// The switcher's redo record in the game folder `installDir`, which deployFiles() makes again
// before it copies where a switch was cut short before its clean-up.
inline std::string switchRecordIn(const std::string& installDir) {
    return installDir + "\\mods\\" + switcher::game_files::kSwitchRecord;
}

// What a copy does with a target that exists already.
enum class WhenPresent {
    // The shipped file replaces it: the switcher and the readme.
    Replace,
    // The earlier copy is kept when it holds at least one line: the switcher's record of the
    // player's choices (its state and settings files), so that reinstalling neither resets the
    // state file to a set the game's scripts may not hold nor forgets the chosen game folder.
    // A file without any line is of no use to the switcher (it cannot start from it), so the
    // shipped copy replaces it; one that cannot be read makes the row fail. A link or a pipe
    // there is kept unread.
    KeepWithALine,
    // Kept whatever it holds, an empty file too: the two script sets are the player's, and an
    // empty script may be one they chose. Anything there that is not a folder counts (a link
    // or a pipe is neither read nor replaced); a folder makes the copy fail as it would anyway.
    Keep,
};

// Where a set script that is not there yet starts from.
enum class StartsFrom {
    // The game's own script for the same game (the pure set): a switch to the pure set then
    // puts back what the game had. The shipped file only where the game has no script.
    GamesScript,
    // The shipped file (the Torvane set): the scripts the distribution carries for the set.
    // Where the shipped file is one of this project's labelled samples (isLabelledSample), it
    // is no script for the game: the row starts from the game's own script as GamesScript
    // does, so that a switch changes nothing the game reads.
    ShippedScript,
};

// One row of the copy table: a shipped file, relative to the installer's working directory,
// and the suffix that, appended to the game folder, names its target.
struct CopyRow {
    std::string source;
    std::string targetSuffix;
    WhenPresent whenPresent = WhenPresent::Replace;
    // For a script of the two sets: the game's own script for the same game, as a suffix to the
    // game folder like the target's, from which a set script that does not exist yet may
    // start (see StartsFrom). Empty for the other rows.
    std::string gameScriptSuffix;
    // For a script of the two sets: what it starts from when it is not there yet.
    StartsFrom startsFrom = StartsFrom::GamesScript;
};

// The first bytes of each of this project's sample scripts (samples/): a file that begins
// with them is a sample, not a script for the game.
const std::string& sampleMarker();

// Whether the file `path` is one of this project's labelled samples: it begins with
// sampleMarker(). Reads the file's first piece only and keeps no more of it than the marker's
// length, however long the file is. Throws files::RuntimeError when it cannot be read (also
// when it is no regular file).
bool isLabelledSample(files::FileSystem& files, const std::string& path);

// The switcher's file name on this system ("kordex.exe" on Windows, "kordex" elsewhere).
const std::string& switcherFileName();

// The ten rows, in the order they are copied.
const std::vector<CopyRow>& copyTable();

// The target of a row: the game folder followed directly by the suffix, as plain text. A game
// folder that ends with a backslash gives a doubled one, which the file layer reads as one.
std::string copyTarget(const std::string& installDir, const CopyRow& row);

// The game's own script that a row's target starts from, joined like copyTarget; empty for a
// row without one.
std::string gameScriptOf(const std::string& installDir, const CopyRow& row);

// What the copy of a row puts into its target, decided from what the game folder and the
// shipped file hold: nothing (the target is kept, see WhenPresent), the game's own script or
// the shipped file (see StartsFrom). A game script that is there but is no plain file (a
// folder, a link, a pipe) is neither read nor passed over for a sample: that fails with
// PathFileAccess. Throws files::RuntimeError when a target or a game script cannot be looked
// at, or a shipped Torvane script cannot be read.
std::optional<std::string> sourceToCopy(files::FileSystem& files, const std::string& installDir,
                                        const CopyRow& row);

// Opens data\stat.inf for reading and closes it again; never creates it. Throws
// files::RuntimeError when it cannot be opened.
void checkSetupFiles(files::FileSystem& files);

// Creates the one folder <installDir>\mods\cons (not its parents). A folder that exists
// already is what is wanted, and a missing mods folder shows up at the first copy, which names
// it: both give nothing. Any other failure (a read-only disk, no permission, a full disk) is
// returned, since the first copy could only report the folder as missing.
std::optional<files::RuntimeError> makeConsFolder(files::FileSystem& files,
                                                  const std::string& installDir);

// Why deployFiles stopped.
struct CopyFailure {
    std::size_t row = 0;  // index into copyTable() of the file that could not be copied
    int errorNumber = 0;
    std::string message;  // for the player: the file, its target and the reason
};

// The Copy button's work: tells `showCopying` the switcher's file name (once, not per file),
// creates the cons folder, then goes through the rows of the copy table in order. Each row
// keeps its target or replaces it in one step with the file sourceToCopy names, so that no
// target is ever half-written. Files that an interrupted earlier run left beside a target are
// deleted first. The first row that fails stops the sequence; the files copied before it stay
// in place and the later rows are not copied. The message names the file that was to be
// copied: a shipped file by its name, the game's own script by its whole path.
std::optional<CopyFailure> deployFiles(
    files::FileSystem& files, const std::string& installDir,
    const std::function<void(const std::string&)>& showCopying = {});

}  // namespace installer
