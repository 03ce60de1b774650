#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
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
// Exists only while a switch that goes by its journal replaces files, or after one was cut
// short; see readStartupFiles().
inline constexpr const char* kSwitchJournal = "cons\\switch.jnl";
// The redo record of the last switch (files/redo_record.h), made at its full size by the first
// switch and written in place by each one after it; a switch is made once its record is.
inline constexpr const char* kSwitchRecord = "cons\\switch.rec";
// Locked by every program while it changes the files above (FileSystem::lock()), so that two
// switchers, or a switcher and the installer, never change them at the same time.
inline constexpr const char* kSwitchLock = "cons\\switch.lck";

// The longest first line of the settings file that is read as the game folder: far longer than
// any folder's path. A longer one is not a folder and fails start-up with PathFileAccess.
inline constexpr std::size_t kMaxSettingsLine = std::size_t{32} * 1024;

// The two sets' copies of the three scripts, in the order of the scripts above.
inline constexpr std::array<const char*, 3> kPureSet = {"cons\\purebf.con", "cons\\purex1.con",
                                                        "cons\\purex2.con"};
inline constexpr std::array<const char*, 3> kUnpureSet = {"cons\\unbf.con", "cons\\unx1.con",
                                                          "cons\\unx2.con"};

// A script the player changed where the game reads it is kept before a switch replaces it. Its
// set's copy takes the changed version, and the copy it held before is kept under the name of
// the set's copy + kEarlierCopySuffix: "cons\purebf.con.before-edit". One earlier copy is kept.
inline constexpr std::string_view kEarlierCopySuffix = ".before-edit";
// Where no set is known to be installed, a script that is neither set's copy is kept under a
// name of its own, in the order of the scripts above.
inline constexpr std::array<const char*, 3> kKeptScripts = {
    "cons\\bf1942-init.con.kept", "cons\\xpack1-init.con.kept", "cons\\xpack2-init.con.kept"};

// The files a switch may replace; its journal may name no others: the three scripts and the
// state file, in the order a switch replaces them, and the files that keep a changed script.
inline const std::vector<std::string>& switchTargets() {
    static const std::vector<std::string> targets = [] {
        std::vector<std::string> all = {kBaseScript, kRtrScript, kSwScript, kStateFile};
        for (const auto& set : {kPureSet, kUnpureSet}) {
            for (const char* copy : set) {
                all.emplace_back(copy);
                all.push_back(std::string(copy) + std::string(kEarlierCopySuffix));
            }
        }
        all.insert(all.end(), kKeptScripts.begin(), kKeptScripts.end());
        return all;
    }();
    return targets;
}
}  // namespace switcher::game_files
