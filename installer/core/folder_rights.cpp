/*
 * Resolves each of four folders under the install folder's mods on disk and passes the path found
 * to the rights service. A failure does not end the loop: its reason is collected, so the later
 * folders still get their rights and the player gets one message naming each reason.
 */
#include "installer/core/folder_rights.h"

#include <array>

#include "files/native_text.h"
#include "files/program_path.h"
#include "files/runtime_error.h"

namespace installer {

std::optional<std::string> letUsersSwitch(FolderRights& rights, const std::string& installDir) {
    std::string failures;
    for (const char* folder : std::array{"bf1942", "xpack1", "xpack2", "cons"}) {
        const files::ResolvedPath found =
            files::resolveProgramPath(installDir + "\\mods\\" + folder);
        if (found.status != files::ResolvedPath::Status::Found) {
            continue;  // an expansion the game does not have
        }
        try {
            rights.letUsersChangeFiles(files::programTextOf(found.native));
        } catch (const files::RuntimeError& failure) {
            // Two failures A and B read "A; B" in the message.
            failures += std::string(failures.empty() ? "" : "; ") + failure.what();
        }
    }
    if (failures.empty()) {
        return std::nullopt;
    }
    return "The switcher is installed, but only an administrator may switch with it: " + failures +
           ". Run setup again, or start the switcher as administrator.";
}

}  // namespace installer
