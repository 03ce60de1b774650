#include "installer/core/deployment.h"

#include <string_view>

#include "installer/core/build_settings.h"
#include "installer/core/messages.h"
#include "platform/file_system.h"
#include "platform/runtime_error.h"

namespace installer {
namespace {

std::string fileNameOf(const std::string& programPath) {
    const std::size_t separator = programPath.find_last_of('\\');
    return separator == std::string::npos ? programPath : programPath.substr(separator + 1);
}

// Whether the target already holds a copy worth keeping: a regular file that can be read and
// has at least one line, that is, is not empty. A file without any line is of no use to the
// switcher (it cannot start from it), so the shipped copy replaces it. Only the file's first
// piece is read, however long the file is.
bool holdsEarlierCopy(platform::FileSystem& files, const std::string& target) {
    bool holdsALine = false;
    try {
        files.readChunks(target, [&](std::string_view piece) {
            holdsALine = !piece.empty();
            return !holdsALine;
        });
    } catch (const platform::RuntimeError&) {
        return false;
    }
    return holdsALine;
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
