#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ui/core/message_box.h"

// The switcher's menu entry on Linux desktops. The switcher must run in the game's Mods folder;
// a player who starts programs from the menu cannot give it a working directory, so after a
// deployment setup writes a desktop entry (freedesktop.org Desktop Entry format) into the
// player's applications folder that starts the installed switcher in its Mods folder. Setup
// writes one file there, kordex.desktop, and replaces only a file that it wrote itself.
namespace installer {

// The folder the player's menu entries live in, and the few operations setup needs on it.
class MenuEntryFolder {
  public:
    virtual ~MenuEntryFolder() = default;

    // The folder, as the player's messages name it.
    virtual std::string location() const = 0;
    // The content of the entry `name`, or nothing when there is none (nor the folder). Throws
    // files::RuntimeError when `name` is something else than a plain file (a folder, a
    // link, a device, a pipe), is longer than `maxBytes`, or cannot be read.
    virtual std::optional<std::string> read(const std::string& name, std::size_t maxBytes) = 0;
    // Puts `content` in place as the entry `name` in one step, creating the folder and its
    // missing parents first. Throws files::RuntimeError; the earlier entry is then unchanged.
    virtual void replace(const std::string& name, std::string_view content) = 0;
};

// The switcher's entry in the applications folder.
inline constexpr const char* kSwitcherEntryName = "kordex.desktop";
// The line that marks an entry as setup's own: only an entry holding it is ever replaced.
inline constexpr std::string_view kWrittenBySetupLine = "X-Kordex-Written-By=setup";
// Longer files are not setup's entry, and are not read any further.
inline constexpr std::size_t kMaxEntryBytes = std::size_t{64} * 1024;

// The applications folder by the XDG base directory rules: $XDG_DATA_HOME/applications, or
// $HOME/.local/share/applications when XDG_DATA_HOME is unset, empty or not an absolute path.
// Nothing when HOME is not an absolute path either. Either argument may be null (unset).
std::optional<std::string> applicationsFolderFrom(const char* xdgDataHome, const char* home);

// The desktop entry that starts `program` in `modsFolder`, both absolute native paths.
// Nothing when a path cannot be written in a desktop entry: it is not UTF-8 or holds a control
// character.
std::optional<std::string> switcherDesktopEntry(const std::string& modsFolder,
                                                const std::string& program);

// After a successful deployment into `installDir` (as the wizard holds it: relative to the
// working directory, looked up without regard to case): writes the entry for the installed
// switcher into `folder`. Returns nothing when the entry is in place, otherwise what the
// player is told. An entry that setup did not write is left as it is.
std::optional<std::string> writeSwitcherMenuEntry(MenuEntryFolder& folder,
                                                  const std::string& installDir);

// The wizard's step after a successful copy: on Linux and other XDG systems, writes the entry
// into the player's applications folder (from XDG_DATA_HOME and HOME) and returns the message
// for the player when that fails; on Windows it does nothing: setup.exe adds a Start menu
// shortcut instead, whose "Start in" folder does this (start_menu_shortcut.h).
std::optional<std::string> addSwitcherToMenu(const std::string& installDir);

}  // namespace installer
