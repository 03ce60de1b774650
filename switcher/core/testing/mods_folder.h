#pragma once

#include <string>

#include "files/program_path.h"
#include "files/testing/faulty_file_system.h"
#include "files/testing/temp_folder.h"
#include "switcher/core/messages.h"
#include "switcher/core/switcher.h"

namespace switcher::test_support {

// A temporary game Mods folder as the installer leaves it, as the working directory: the six
// scripts in cons (each file's content is its own name), the game's three scripts holding
// "original ...", a state file and a settings file.
class ModsFolder {
  public:
    explicit ModsFolder(const std::string& stateFile = "000\r\n",
                        const std::string& settingsFile = "\r\n") {
        for (const char* script :
             {"purebf.con", "purex1.con", "purex2.con", "unbf.con", "unx1.con", "unx2.con"}) {
            folder.writeFile(std::string("cons/") + script, script);
        }
        folder.writeFile("bf1942/init.con", "original bf1942");
        folder.writeFile("xpack1/init.con", "original xpack1");
        folder.writeFile("xpack2/init.con", "original xpack2");
        folder.writeFile("cons/stat.inf", stateFile);
        folder.writeFile("cons/settings.ini", settingsFile);
    }

    std::string base() const { return folder.readFile("bf1942/init.con"); }
    std::string rtr() const { return folder.readFile("xpack1/init.con"); }
    std::string sw() const { return folder.readFile("xpack2/init.con"); }
    std::string stateFile() const { return folder.readFile("cons/stat.inf"); }

    files::test_support::TempWorkingFolder folder;
    files::test_support::FaultyFileSystem files;
};

// What start-up or a switch says of a journal set aside under `newName`, the paths as the
// player knows them.
inline std::string SetAsideNotice(const char* newName) {
    return "The file " + files::shownPath("cons\\switch.jnl") +
           std::string(messages::kJournalSetAside) + files::shownPath(newName) + ".";
}

inline SwitchState State(const char* mode, const char* rtr, const char* sw) {
    return SwitchState{mode, rtr, sw};
}

}  // namespace switcher::test_support
