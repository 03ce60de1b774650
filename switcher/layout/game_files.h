#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The switcher's files in the game's Mods folder, shared by both programs: the switcher works
// with them, and the installer puts them in place and ends a switch cut short before it copies.

// The files the switcher works with, relative to its working directory (the game's Mods folder).
namespace switcher::game_files {
inline constexpr const char* kStateFile = "cons\\stat.inf";
inline constexpr const char* kSettingsFile = "cons\\settings.ini";
inline constexpr const char* kBaseScript = "bf1942\\init.con";
inline constexpr const char* kRtrScript = "xpack1\\init.con";
inline constexpr const char* kSwScript = "xpack2\\init.con";
// Exists only while a switch replaces files, or after one was cut short; see readStartupFiles().
inline constexpr const char* kSwitchJournal = "cons\\switch.jnl";
// Locked by every program while it changes the files above (FileSystem::lock()), so that two
// switchers, or a switcher and the installer, never change them at the same time.
inline constexpr const char* kSwitchLock = "cons\\switch.lck";

// The longest first line of the settings file that is read as the game folder: far longer than
// any folder's path. A longer one is not a folder and fails start-up with PathFileAccess.
inline constexpr std::size_t kMaxSettingsLine = std::size_t{32} * 1024;

// The files a switch replaces, in the order it replaces them; its journal may name no others.
inline const std::vector<std::string>& switchTargets() {
    static const std::vector<std::string> targets = {kBaseScript, kRtrScript, kSwScript,
                                                     kStateFile};
    return targets;
}
}  // namespace switcher::game_files
