#pragma once

#include <cstddef>
#include <string>

#include "files/testing/slashed_path.h"
#include "files/testing/temp_folder.h"
#include "installer/core/deployment.h"

namespace installer::test_support {

using files::test_support::slashed;

// Where a row of the copy table lands in a test's "game" folder, whose mod folder is spelt
// "Mods" as the game spells it, while the copy table writes "mods".
inline std::string installedPath(const CopyRow& row) {
    const std::string suffix = slashed(row.targetSuffix);  // "/mods/cons/purebf.con"
    return "game/Mods" + suffix.substr(std::string("/mods").size());
}

// The bytes a test ships in a row's data file: every file different, with bytes a text
// conversion would damage.
inline std::string shippedBytes(std::size_t row) {
    return "shipped row " + std::to_string(row) + "\r\nline two\nthree\r" + std::string(1, '\0') +
           "\xff";
}

// The installer's working directory as a temporary folder: the data folder with the ten
// shipped files (shippedBytes), and a game folder "game" with its Mods folder.
class SetupFolder {
  public:
    SetupFolder() {
        for (std::size_t row = 0; row < copyTable().size(); ++row) {
            folder.writeFile(slashed(copyTable()[row].source), shippedBytes(row));
        }
        folder.makeFolder("game/Mods");
    }

    // The game folder as a full native path, as the player would choose it.
    std::string gameFolder() const { return (folder.path() / "game").string(); }

    files::test_support::TempWorkingFolder folder;
};

}  // namespace installer::test_support
