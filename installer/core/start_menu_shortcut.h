#pragma once

#include <optional>
#include <string>

// The switcher's entry in the Windows Start menu. The switcher must run in the game's Mods
// folder; a shortcut names the folder a program starts in ("Start in"), so after a deployment
// setup.exe adds a shortcut "Torvane Switcher" that starts the installed switcher there, as
// the Linux setup adds its menu entry (desktop_entry.h). Setup writes one shortcut and
// replaces only one that it wrote itself, which it knows by its description.
namespace installer {

// A shell link (.lnk) as setup writes it.
struct Shortcut {
    std::string target;         // the program, a native path
    std::string workingFolder;  // its "Start in" folder, a native path
    std::string description;    // its comment, shown as its tooltip
};

// The Start menu's folder of programs, and what setup does with its one shortcut there. The
// Windows folder is installer::win32::ShellLinkFolder; the tests use a fake.
class ShortcutFolder {
  public:
    virtual ~ShortcutFolder() = default;

    // The folder, as the player's messages name it.
    virtual std::string location() const = 0;
    // The description of the shortcut `name`, or nothing when there is none. Throws
    // files::RuntimeError when `name` is something else than a shortcut (a folder, another
    // file, a link that cannot be read).
    virtual std::optional<std::string> descriptionOf(const std::string& name) = 0;
    // Writes `shortcut` as `name`, replacing what is there; its paths, which may be relative
    // to the working directory, are written as absolute paths. Throws files::RuntimeError.
    virtual void replace(const std::string& name, const Shortcut& shortcut) = 0;
};

// The shortcut's file name in the Start menu, and the description that marks it as setup's.
inline constexpr const char* kSwitcherShortcutName = "Torvane Switcher.lnk";
inline constexpr const char* kSwitcherShortcutDescription =
    "Switch Battlefield 1942's init.con scripts between the pure and the Torvane set (added "
    "by Torvane Switcher Setup)";

// After a successful deployment into `installDir` (as the wizard holds it, looked up without
// regard to case): writes the shortcut to the installed switcher, starting in the game's Mods
// folder as the disk spells it, into `folder`. Returns nothing when the shortcut is in place,
// otherwise what the player is told. A shortcut that setup did not write is left as it is.
std::optional<std::string> writeSwitcherShortcut(ShortcutFolder& folder,
                                                 const std::string& installDir);

}  // namespace installer
