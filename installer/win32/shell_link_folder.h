#pragma once

#include <optional>
#include <string>

#include "installer/core/start_menu_shortcut.h"

namespace installer::win32 {

// The Start menu's folder of programs through the shell: shortcuts read and written as shell
// links (IShellLinkA and IPersistFile, COM initialised for each call). By default the folder
// for all users (CSIDL_COMMON_PROGRAMS): setup runs elevated, perhaps as an administrator who is
// not the player, and the switcher it installs lies in the game folder, which every account
// shares. A new shortcut is saved beside its target under a staged name and renamed over it
// (MoveFileExA), so that a shortcut is never half-written; it inherits the folder's access
// rights as any file made there does.
class ShellLinkFolder final : public ShortcutFolder {
  public:
    // The all-users Programs folder, made if missing; empty when the shell names none, and
    // every write then fails.
    ShellLinkFolder();
    // Another folder, which must exist (for the tests).
    explicit ShellLinkFolder(std::string location) : m_location(std::move(location)) {}

    std::string location() const override { return m_location; }
    // Reads only a plain file of at most 64 KiB as a shell link.
    std::optional<std::string> descriptionOf(const std::string& name) override;
    void replace(const std::string& name, const Shortcut& shortcut) override;

  private:
    std::string m_location;
};

}  // namespace installer::win32
