#include "installer/core/deployment.h"

#include "installer/core/build_settings.h"
#include "installer/core/messages.h"
#include "platform/runtime_error.h"
#include "platform/text_file.h"

namespace installer {
namespace {

std::string fileNameOf(const std::string& programPath) {
    const std::size_t separator = programPath.find_last_of('\\');
    return separator == std::string::npos ? programPath : programPath.substr(separator + 1);
}

// Whether the target already holds a copy worth keeping: a file that can be read and has at
// least one line. A file without any line is of no use to the switcher (it cannot start from
// it), so the shipped copy replaces it.
bool holdsEarlierCopy(platform::FileSystem& files, const std::string& target) {
    try {
        return !platform::splitLines(files.readFile(target)).empty();
    } catch (const platform::RuntimeError&) {
        return false;
    }
}

}  // namespace

const std::string& SwitcherFileName() {
    static const std::string name = build_settings::kSwitcherFileName;
    return name;
}

const std::vector<CopyRow>& CopyTable() {
    static const std::vector<CopyRow> table = {
        {"data\\purebf.con", "\\mods\\cons\\purebf.con"},
        {"data\\purex1.con", "\\mods\\cons\\purex1.con"},
        {"data\\purex2.con", "\\mods\\cons\\purex2.con"},
        {"data\\readme.txt", "\\mods\\readme.txt"},
        {"data\\settings.ini", "\\mods\\cons\\settings.ini", true},
        {"data\\stat.inf", "\\mods\\cons\\stat.inf", true},
        {"data\\unbf.con", "\\mods\\cons\\unbf.con"},
        {"data\\unx1.con", "\\mods\\cons\\unx1.con"},
        {"data\\unx2.con", "\\mods\\cons\\unx2.con"},
        {"data\\" + SwitcherFileName(), "\\mods\\" + SwitcherFileName()},
    };
    return table;
}

std::string CopyTarget(const std::string& installDir, const CopyRow& row) {
    return installDir + row.targetSuffix;
}

void CheckSetupFiles(platform::FileSystem& files) {
    files.checkReadable(kSetupCheckFile);
}

void MakeConsFolder(platform::FileSystem& files, const std::string& installDir) {
    try {
        files.makeFolder(installDir + "\\mods\\cons");
    } catch (const platform::RuntimeError&) {
        // An existing folder is what we want; a missing mods folder is reported by the first
        // copy, which names it.
    }
}

std::optional<CopyFailure> DeployFiles(platform::FileSystem& files, const std::string& installDir,
                                       const std::function<void(const std::string&)>& showCopying) {
    if (showCopying) {
        showCopying(SwitcherFileName());
    }
    MakeConsFolder(files, installDir);

    const std::vector<CopyRow>& table = CopyTable();
    // A switcher running in the game folder changes nothing while the files are copied.
    std::unique_ptr<platform::FileLock> lock;
    try {
        lock = files.lock(installDir + kSwitcherLockSuffix);
    } catch (const platform::RuntimeError& error) {
        if (error.number() != platform::error_number::PathNotFound) {
            return CopyFailure{0, error.number(),
                               std::string(messages::kCannotCopy) + fileNameOf(table[0].source) +
                                   " to " + CopyTarget(installDir, table[0]) + ": " + error.what()};
        }
        // No cons folder: the first copy reports the missing folder.
    }
    for (std::size_t row = 0; row < table.size(); ++row) {
        const CopyRow& entry = table[row];
        const std::string target = CopyTarget(installDir, entry);
        // What an earlier, interrupted run left half-way beside the target goes first.
        files.discardLeftovers(target);
        if (entry.keepExisting && holdsEarlierCopy(files, target)) {
            continue;
        }
        try {
            platform::copyFile(files, entry.source, target);
        } catch (const platform::RuntimeError& error) {
            return CopyFailure{row, error.number(),
                               std::string(messages::kCannotCopy) + fileNameOf(entry.source) +
                                   " to " + target + ": " + error.what()};
        }
    }
    return std::nullopt;
}

}  // namespace installer
