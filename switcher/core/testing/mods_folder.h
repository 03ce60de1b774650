#pragma once

#include <string>

#include "files/program_path.h"
#include "files/redo_record.h"
#include "files/testing/faulty_file_system.h"
#include "files/testing/temp_folder.h"
#include "switcher/core/messages.h"
#include "switcher/core/switcher.h"

namespace switcher::test_support {

// A temporary game Mods folder as a switch leaves it, as the working directory: the six
// scripts in cons (each file's content is its own name), the game's three scripts holding the
// copies of the set the state file names (the pure set's when it names none), the state file,
// a settings file and the switch's record file, made at its full size (of zeros: no record).
class ModsFolder {
  public:
    explicit ModsFolder(const std::string& stateFile = "000\r\n",
                        const std::string& settingsFile = "\r\n") {
        for (const char* script :
             {"purebf.con", "purex1.con", "purex2.con", "unbf.con", "unx1.con", "unx2.con"}) {
            folder.writeFile(std::string("cons/") + script, script);
        }
        StateFileDecoder decoder;
        decoder.feed(stateFile);
        SwitchState state;
        decoder.applyTo(state);
        const bool unpure = state.ModeFlag == "1";
        folder.writeFile("bf1942/init.con", unpure ? "unbf.con" : "purebf.con");
        folder.writeFile("xpack1/init.con", unpure ? "unx1.con" : "purex1.con");
        folder.writeFile("xpack2/init.con", unpure ? "unx2.con" : "purex2.con");
        folder.writeFile("cons/stat.inf", stateFile);
        folder.writeFile("cons/settings.ini", settingsFile);
        folder.writeFile("cons/switch.rec", std::string(files::redo_record::kRecordFileSize, '\0'));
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
