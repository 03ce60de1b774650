#pragma once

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

}  // namespace installer
