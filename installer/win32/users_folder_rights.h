#pragma once

#include <cstdint>
#include <string>

#include "installer/core/folder_rights.h"

namespace installer::win32 {

// FolderRights through the folder's own security descriptor: one inheritable entry for the
// local users group (S-1-5-32-545) is added to its access list, by handle.
class UsersFolderRights final : public FolderRights {
  public:
    void letUsersChangeFiles(const std::string& folder) override;
};

// What the entry grants: modify (read, write, execute, delete) and the deletion of the
// folder's files, so that a switch may replace a file that was there before the entry and
// so did not inherit it, such as the game's own init.con.
inline constexpr std::uint32_t kUsersFolderAccess = 0x001301BFU | 0x00000040U;

// The access the local users group has to `folder` by an entry inherited by files and folders
// made in it, as its access list holds it; 0 when there is none. For the tests. Throws
// files::RuntimeError.
std::uint32_t inheritedUsersAccess(const std::string& folder);

}  // namespace installer::win32
