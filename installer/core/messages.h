#pragma once

#include <string_view>

namespace installer::messages {

// Everything the installer tells the player, word for word.
inline constexpr std::string_view kTitle = "Torvane Switcher Setup";

inline constexpr std::string_view kSetupFilesMissing =
    "Can't find setup files, Please unzip setup.exe and data folder to a directory before "
    "installing";
inline constexpr std::string_view kNoFolderChosen = "please choose your battlefield directly";

// The copy window, once it has loaded.
inline constexpr std::string_view kPressCopy = "Press Copy to continue.";

// A failed copy: "Can't copy <file> to <target>: <reason>".
inline constexpr std::string_view kCannotCopy = "Can't copy ";
// After a failed copy of the switcher's program for lack of permission, which is what Windows
// answers while the switcher runs.
inline constexpr std::string_view kSwitcherMayBeRunning =
    ". If the switcher is running, right-click its icon in the notification area, choose "
    "\"exit\", then press Copy again";
// The reason when a switch of the scripts was cut short and could not be ended before the copy
// (a script held open by another program): after the journal's path.
inline constexpr std::string_view kSwitchPending =
    " is there: a switch of the scripts was cut short and could not be ended yet. Close the "
    "game, start the switcher once, which finishes or undoes it, then press Copy again";

// The reason when the game's mods folder, or its cons folder, is a symbolic link or a junction to
// a folder elsewhere: after the folder's path.
inline constexpr std::string_view kLinkedFolder =
    " is a link to another place, and setup copies only into the game's own folders. Put the "
    "folder itself in its place, then press Copy again";

}  // namespace installer::messages
