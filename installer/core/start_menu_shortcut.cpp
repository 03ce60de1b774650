/*
 * Puts the switcher's Start menu shortcut in place, or returns the text that tells the player why
 * it is not there. It resolves the Mods folder and the program on disk, then checks whose shortcut
 * already has the name, and replaces it last, so every earlier return leaves the Start menu
 * unchanged. A RuntimeError from reading or replacing the shortcut becomes part of that text.
 */
#include "installer/core/start_menu_shortcut.h"

#include "files/program_path.h"
#include "files/runtime_error.h"
#include "installer/core/deployment.h"

namespace installer {
namespace {

std::string noShortcut(const std::string& why) {
    return "The switcher is installed, but it has no Start menu entry: " + why +
           " Start it in the game's Mods folder.";
}

}  // namespace

std::optional<std::string> writeSwitcherShortcut(ShortcutFolder& folder,
                                                 const std::string& installDir) {
    const files::ResolvedPath mods = files::resolveProgramPath(installDir + "\\mods");
    const files::ResolvedPath program =
        files::resolveProgramPath(installDir + "\\mods\\" + switcherFileName());
    // Being found is not enough: the first path becomes the working folder and the second the
    // target, so a folder named like the program is refused too.
    if (mods.status != files::ResolvedPath::Status::Found || !mods.isFolder ||
        program.status != files::ResolvedPath::Status::Found || program.isFolder) {
        return noShortcut("its folder " + installDir + "\\mods cannot be found.");
    }
    const std::string shown = folder.location() + "\\" + kSwitcherShortcutName;
    try {
        const std::optional<std::string> existing = folder.descriptionOf(kSwitcherShortcutName);
        // With no shortcut there, or one with setup's description, control goes on to the
        // replacement; an empty description counts as foreign.
        if (existing && *existing != kSwitcherShortcutDescription) {
            return noShortcut(shown + " was not made by setup, so it is left as it is.");
        }
    } catch (const files::RuntimeError& failure) {
        return noShortcut(shown + " is not a shortcut made by setup (" + failure.what() +
                          "), so it is left as it is.");
    }
    try {
        folder.replace(
            kSwitcherShortcutName,
            Shortcut{program.native.string(), mods.native.string(), kSwitcherShortcutDescription});
    } catch (const files::RuntimeError& failure) {
        return noShortcut(shown + " cannot be written: " + failure.what() + ".");
    }
    return std::nullopt;
}

}  // namespace installer
