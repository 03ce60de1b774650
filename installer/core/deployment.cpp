#include "installer/core/deployment.h"

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_system.h"
#include "files/file_transaction.h"
#include "files/program_path.h"
#include "files/runtime_error.h"
#include "installer/core/build_settings.h"
#include "installer/core/messages.h"
#include "switcher/layout/game_files.h"

namespace installer {
namespace {

std::string fileNameOf(const std::string& programPath) {
    const std::size_t separator = programPath.find_last_of('\\');
    return separator == std::string::npos ? programPath : programPath.substr(separator + 1);
}

// Whether a state or settings file holds a copy worth keeping: a file with at least one line.
// Anything else there that is no folder (a link, a pipe) is left alone unread. A file that
// cannot be read is not replaced unseen: the failure stops the sequence.
bool holdsEarlierCopy(files::FileSystem& files, const std::string& target) {
    switch (files.kindOf(target)) {
        case files::EntryKind::Missing:
        case files::EntryKind::Folder:
            return false;
        case files::EntryKind::Other:
            return true;
        case files::EntryKind::File:
            break;
    }
    // Only the file's first piece is read, however long the file is.
    bool holdsALine = false;
    files.readChunks(target, [&](std::string_view piece) {
        holdsALine = !piece.empty();
        return !holdsALine;
    });
    return holdsALine;
}

// Whether a set script is there already: anything but a folder, whatever it holds.
bool holdsPlayersScript(files::FileSystem& files, const std::string& target) {
    const files::EntryKind kind = files.kindOf(target);
    return kind != files::EntryKind::Missing && kind != files::EntryKind::Folder;
}

// The source of a set script that starts from the game's own script: that script, or the
// shipped file where the game has none.
std::string startingScriptFor(files::FileSystem& files, const std::string& installDir,
                              const CopyRow& row) {
    std::string gameScript = gameScriptOf(installDir, row);
    switch (files.kindOf(gameScript)) {
        case files::EntryKind::Missing:
            return row.source;
        case files::EntryKind::File:
            return gameScript;
        case files::EntryKind::Folder:
        case files::EntryKind::Other:
            break;
    }
    throw files::RuntimeError(
        files::error_number::PathFileAccess,
        "the game's own script \"" + files::shownPath(gameScript) + "\" is not a plain file");
}

// "Can't copy <file> to <target>: <reason>", naming the target once, as the player knows it
// (files::shownPath): where the reason names the target too, it says "it" instead. The
// switcher's own program, refused, is most often the one running (Windows keeps a running
// program from being replaced): the message says how to end it.
std::string copyFailureMessage(std::size_t row, const std::string& shownSource,
                               const std::string& target, const files::RuntimeError& error) {
    const std::string shownTarget = files::shownPath(target);
    const std::string quotedTarget = "\"" + shownTarget + "\"";
    std::string reason = error.what();
    for (const auto& [named, replacement] : {std::pair{quotedTarget + ": ", std::string()},
                                             std::pair{quotedTarget, std::string("it")}}) {
        for (std::size_t at = reason.find(named); at != std::string::npos;
             at = reason.find(named, at + replacement.size())) {
            reason.replace(at, named.size(), replacement);
        }
    }
    std::string message =
        std::string(messages::kCannotCopy) + shownSource + " to " + shownTarget + ": " + reason;
    if (copyTable()[row].targetSuffix == "\\mods\\" + switcherFileName() &&
        error.number() == files::error_number::PermissionDenied) {
        message += messages::kSwitcherMayBeRunning;
    }
    return message;
}

// A row's new version, written beside its target and not yet in place.
struct StagedRow {
    std::size_t row = 0;
    std::string target;
    std::string shownSource;  // the file copied, as the failure message names it
    files::StagedFile file;
};

// What the rows are to hold: each row in turn is looked at and its new version, if any, is
// written beside its target. Stops at the first row that fails, returning its failure; the
// rows before it are staged (or kept). With `sweep`, what an earlier run left beside a target
// is deleted first.
std::optional<CopyFailure> stageRows(files::FileSystem& files, const std::string& installDir,
                                     bool sweep, std::vector<StagedRow>& staged) {
    for (std::size_t row = 0; row < copyTable().size(); ++row) {
        const CopyRow& entry = copyTable()[row];
        std::string target = copyTarget(installDir, entry);
        // What an earlier, interrupted run left half-way beside the target goes first.
        if (sweep) {
            files.discardLeftovers(target);
        }
        std::string shownSource = fileNameOf(entry.source);
        try {
            const std::optional<std::string> source = sourceToCopy(files, installDir, entry);
            if (!source) {
                continue;
            }
            if (*source != entry.source) {
                shownSource = files::shownPath(*source);
            }
            // The game's own script is read only as the plain file it was seen to be: a link put
            // in its place since is refused by the opening that reads it, never followed.
            files::StagedFile file = *source == gameScriptOf(installDir, entry)
                                         ? files.stageCopyOfPlainFile(*source, target)
                                         : files.stageCopy(*source, target);
            staged.push_back(StagedRow{row, std::move(target), std::move(shownSource), file});
        } catch (const files::RuntimeError& error) {
            return CopyFailure{row, error.number(),
                               copyFailureMessage(row, shownSource, target, error)};
        }
    }
    return std::nullopt;
}

CopyFailure failureOf(const StagedRow& staged, const files::RuntimeError& error) {
    return CopyFailure{staged.row, error.number(),
                       copyFailureMessage(staged.row, staged.shownSource, staged.target, error)};
}

// Every row in one sequence: all new versions are written first, flushed to the disk in one
// round, and put in place in the order of the table; then the folders are flushed in one
// round. A failure anywhere leaves the rows before the one that failed in place, that row and
// the later ones as they were, and none of the new versions this run wrote beside them.
std::optional<CopyFailure> deployRows(files::FileSystem& files, const std::string& installDir,
                                      bool sweep) {
    std::vector<StagedRow> staged;
    std::optional<CopyFailure> failure = stageRows(files, installDir, sweep, staged);

    // Only rows whose new version is on the disk are put in place.
    std::size_t onTheDisk = staged.size();
    if (!staged.empty()) {
        std::vector<files::StagedFile> toFlush;
        toFlush.reserve(staged.size());
        for (const StagedRow& row : staged) {
            toFlush.push_back(row.file);
        }
        try {
            files.flush(toFlush);
        } catch (const files::FlushFailure& error) {
            onTheDisk = error.file() < staged.size() ? error.file() : 0;
            failure = failureOf(staged[onTheDisk], error);
        } catch (const files::RuntimeError& error) {
            onTheDisk = 0;  // which file failed is not known: none counts as on the disk
            failure = failureOf(staged.front(), error);
        }
    }

    std::vector<std::string> placed;
    placed.reserve(onTheDisk);
    for (std::size_t i = 0; i < onTheDisk; ++i) {
        try {
            files.moveOver(staged[i].file, staged[i].target);
        } catch (const files::RuntimeError& error) {
            failure = failureOf(staged[i], error);
            break;
        }
        placed.push_back(staged[i].target);
    }
    for (std::size_t i = placed.size(); i < staged.size(); ++i) {
        files.discard(staged[i].file);
    }
    if (!placed.empty()) {
        // A folder that cannot be flushed is no failure of the copy: its files are in place.
        files.flushFolders(placed);
    }
    return failure;
}

// Whether the switcher's redo record is there, which a switch cut short before its clean-up
// leaves pending; recover() tells. One in a folder that cannot be found is none.
bool recordThere(files::FileSystem& files, const std::string& installDir) {
    try {
        return files.factsOfFile(switchRecordIn(installDir)).has_value();
    } catch (const files::RuntimeError&) {
        return false;
    }
}

// A switch cut short leaves the switcher's journal, and the kept versions of the scripts and of
// the state file beside their targets. Under the lock, it is ended first as the switcher's next
// start would end it, so that the copy's sweep finds no version a journal still needs and the
// state file the copy keeps names the scripts installed. The reason when it cannot be ended,
// or when it cannot be told whether there is one.
std::optional<files::RuntimeError> endSwitchCutShort(files::FileSystem& files,
                                                     const std::string& installDir) {
    using Outcome = files::FileTransaction::Outcome;
    const std::string journal = switchJournalIn(installDir);
    try {
        // A journal still under its staged name may be one whose targets' renames reached the
        // disk before its own: recover() tells.
        if (files.kindOf(journal) == files::EntryKind::Missing &&
            files.stagedNamesOf(journal).empty() && !recordThere(files, installDir)) {
            return std::nullopt;
        }
    } catch (const files::RuntimeError& error) {
        return error;
    }
    const files::FileTransaction::Recovery recovery =
        files::FileTransaction::recover(files, journal, switcher::game_files::switchTargets(),
                                        installDir + "\\mods", switchRecordIn(installDir));
    if (recovery.outcome != Outcome::CleanUpPending && recovery.outcome != Outcome::UndoPending) {
        return std::nullopt;
    }
    return files::RuntimeError(
        files::error_number::PathFileAccess,
        "\"" + files::shownPath(journal) + "\"" + std::string(messages::kSwitchPending));
}

// The failure of the whole sequence for `reason`, reported at the first row.
CopyFailure failureBeforeTheRows(const std::string& installDir, const files::RuntimeError& reason) {
    const CopyRow& first = copyTable().front();
    return CopyFailure{
        0, reason.number(),
        copyFailureMessage(0, fileNameOf(first.source), copyTarget(installDir, first), reason)};
}

// The folders a deployment writes in, held open from the first change to the last, so that
// no name on the way to them is looked up again: the game folder as the player chose it (a
// link to it followed), and inside it the mods folder and its cons folder, each opened in the
// one before it and refused where it is a link. Setup may run with more rights than whoever
// can write in the game folder, and writes only in the game's own folders. The cons folder is
// made in the mods folder held.
struct GameFolders {
    std::vector<std::unique_ptr<files::HeldFolder>> folders;
    std::optional<files::RuntimeError> failure;
};

GameFolders holdGameFolders(files::FileSystem& files, const std::string& installDir) {
    GameFolders held;
    const auto hold = [&](const std::string& folder, files::FolderLink link) {
        try {
            held.folders.push_back(files.holdFolder(folder, link));
            return true;
        } catch (const files::LinkRefusal&) {
            held.failure = files::RuntimeError(
                files::error_number::PathFileAccess,
                "\"" + files::shownPath(folder) + "\"" + std::string(messages::kLinkedFolder));
        } catch (const files::RuntimeError& error) {
            // A missing folder is named by the first copy, as a missing cons folder is.
            if (error.number() != files::error_number::PathNotFound) {
                held.failure = error;
            }
        }
        return false;
    };
    const std::string mods = installDir + "\\mods";
    if (!hold(installDir, files::FolderLink::Follow) || !hold(mods, files::FolderLink::Refuse)) {
        return held;
    }
    if (std::optional<files::RuntimeError> reason = makeConsFolder(files, installDir)) {
        held.failure = std::move(reason);
        return held;
    }
    hold(mods + "\\cons", files::FolderLink::Refuse);
    return held;
}

// Everything a deployment does in the game folder, in one sequence.
std::optional<CopyFailure> deployInto(files::FileSystem& files, const std::string& installDir) {
    const GameFolders held = holdGameFolders(files, installDir);
    if (held.failure) {
        return failureBeforeTheRows(installDir, *held.failure);
    }
    // From here on no folder is made or removed: each is looked up once.
    const std::unique_ptr<files::FolderLookups> lookups = files.lookUpFoldersOnce();
    // A switcher running in the game folder changes nothing while the files are copied.
    std::unique_ptr<files::FileLock> lock;
    try {
        lock = files.lock(switcherLockIn(installDir));
    } catch (const files::RuntimeError& error) {
        if (error.number() != files::error_number::PathNotFound) {
            return failureBeforeTheRows(installDir, error);
        }
        // No cons folder: the first copy reports the missing folder.
    }
    // A journal set aside may name the only old version of the state file: nothing is swept
    // while it is there.
    bool sweep = true;
    if (lock) {
        std::optional<files::RuntimeError> refusal = endSwitchCutShort(files, installDir);
        try {
            sweep = !refusal &&
                    !files::FileTransaction::journalSetAside(files, switchJournalIn(installDir));
        } catch (const files::RuntimeError& error) {
            refusal = error;
        }
        if (refusal) {
            return failureBeforeTheRows(installDir, *refusal);
        }
    }
    return deployRows(files, installDir, sweep);
}

}  // namespace

const std::string& switcherFileName() {
    static const std::string name = build_settings::kSwitcherFileName;
    return name;
}

const std::vector<CopyRow>& copyTable() {
    constexpr WhenPresent kReplace = WhenPresent::Replace;
    constexpr WhenPresent kKeep = WhenPresent::Keep;
    constexpr WhenPresent kKeepWithALine = WhenPresent::KeepWithALine;
    constexpr StartsFrom kGames = StartsFrom::GamesScript;
    constexpr StartsFrom kShipped = StartsFrom::ShippedScript;
    static const std::string base = "\\mods\\bf1942\\init.con";
    static const std::string rtr = "\\mods\\xpack1\\init.con";
    static const std::string sw = "\\mods\\xpack2\\init.con";
    static const std::vector<CopyRow> table = {
        {"data\\purebf.con", "\\mods\\cons\\purebf.con", kKeep, base, kGames},
        {"data\\purex1.con", "\\mods\\cons\\purex1.con", kKeep, rtr, kGames},
        {"data\\purex2.con", "\\mods\\cons\\purex2.con", kKeep, sw, kGames},
        {"data\\readme.txt", "\\mods\\readme.txt", kReplace, ""},
        {"data\\settings.ini", "\\mods\\cons\\settings.ini", kKeepWithALine, ""},
        {"data\\stat.inf", "\\mods\\cons\\stat.inf", kKeepWithALine, ""},
        {"data\\unbf.con", "\\mods\\cons\\unbf.con", kKeep, base, kShipped},
        {"data\\unx1.con", "\\mods\\cons\\unx1.con", kKeep, rtr, kShipped},
        {"data\\unx2.con", "\\mods\\cons\\unx2.con", kKeep, sw, kShipped},
        {"data\\" + switcherFileName(), "\\mods\\" + switcherFileName(), kReplace, ""},
    };
    return table;
}

const std::string& sampleMarker() {
    static const std::string marker = build_settings::kSampleMarker;
    return marker;
}

bool isLabelledSample(files::FileSystem& files, const std::string& path) {
    const std::string& marker = sampleMarker();
    std::string start;
    files.readChunks(path, [&](std::string_view piece) {
        start.append(piece.substr(0, marker.size() - start.size()));
        return start.size() < marker.size();
    });
    return start == marker;
}

std::string copyTarget(const std::string& installDir, const CopyRow& row) {
    return installDir + row.targetSuffix;
}

std::string gameScriptOf(const std::string& installDir, const CopyRow& row) {
    return row.gameScriptSuffix.empty() ? std::string() : installDir + row.gameScriptSuffix;
}

std::optional<std::string> sourceToCopy(files::FileSystem& files, const std::string& installDir,
                                        const CopyRow& row) {
    const std::string target = copyTarget(installDir, row);
    switch (row.whenPresent) {
        case WhenPresent::Replace:
            return row.source;
        case WhenPresent::KeepWithALine:
            if (holdsEarlierCopy(files, target)) {
                return std::nullopt;
            }
            return row.source;
        case WhenPresent::Keep:
            if (holdsPlayersScript(files, target)) {
                return std::nullopt;
            }
            if (row.gameScriptSuffix.empty() || (row.startsFrom == StartsFrom::ShippedScript &&
                                                 !isLabelledSample(files, row.source))) {
                return row.source;
            }
            return startingScriptFor(files, installDir, row);
    }
    return row.source;
}

void checkSetupFiles(files::FileSystem& files) {
    files.checkReadable(kSetupCheckFile);
}

std::optional<files::RuntimeError> makeConsFolder(files::FileSystem& files,
                                                  const std::string& installDir) {
    try {
        files.makeFolder(installDir + "\\mods\\cons");
    } catch (const files::RuntimeError& error) {
        // Something there already (the folder, as it should be) or no mods folder.
        if (error.number() == files::error_number::PathFileAccess ||
            error.number() == files::error_number::PathNotFound) {
            return std::nullopt;
        }
        return error;
    }
    return std::nullopt;
}

std::optional<CopyFailure> deployFiles(files::FileSystem& files, const std::string& installDir,
                                       const std::function<void(const std::string&)>& showCopying) {
    if (showCopying) {
        showCopying(switcherFileName());
    }
    // The one place that touches the game folder: the cons folder, then every row.
    return deployInto(files, installDir);
}

}  // namespace installer
