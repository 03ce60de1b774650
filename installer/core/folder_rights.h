#pragma once

#include <optional>
#include <string>

namespace installer {

// The rights of the folders the switcher writes in. On Windows setup runs as an administrator
// and the switcher as the player, an ordinary user, who may not write under Program Files:
// setup gives the local users group the right to change the files there, as installers of games
// that write into their own folders do. The Windows service is
// installer::win32::UsersFolderRights; where setup runs as the player (Linux), there is nothing
// to change and no service.
class FolderRights {
  public:
    virtual ~FolderRights() = default;

    // Lets the local users group create, write, rename and delete the files in `folder` (a
    // native path to an existing folder) and read it, and everything made in it from now on
    // inherit that. The folder is opened once, without following a link: a link or junction in
    // its place, or anything but a folder, is refused. Throws files::RuntimeError.
    virtual void letUsersChangeFiles(const std::string& folder) = 0;
};

// After a successful deployment into `installDir` (as the wizard holds it): lets the local
// users group change the files of the folders a switch writes in, Mods\bf1942, Mods\xpack1,
// Mods\xpack2 (those the game has) and Mods\cons. Returns nothing when every one could be
// changed, otherwise what the player is told: the switcher is installed, but a switch there
// needs an administrator.
std::optional<std::string> letUsersSwitch(FolderRights& rights, const std::string& installDir);

}  // namespace installer
