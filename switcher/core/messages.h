#pragma once

#include <string_view>

namespace switcher::messages {

// Everything the switcher tells the player, word for word.
inline constexpr std::string_view kTitle = "Torvane switch";

inline constexpr std::string_view kNotInModsFolder =
    "Can't find files, Please make sure your installed in the correct directory.";
inline constexpr std::string_view kPleaseReportTo = "We have an error please report to ";

inline constexpr std::string_view kCheckYourOptions = "Please check your options";
inline constexpr std::string_view kSwitchFailed = "opps";
// A switch refused as a script of the set leads outside the game folder (a link to a file
// elsewhere, which may be private): before the reason, which names the script.
inline constexpr std::string_view kScriptOutsideGameFolder =
    "Nothing was switched: a script of the set leads outside the game folder. ";
inline constexpr std::string_view kAlreadyPure = "you are already in pure mode";
inline constexpr std::string_view kAlreadyUnpure = "you are already in Torvane mode";

// A switch that may not write in the game's folders: kFolderNotWritable + the reason (the
// file and the system's words) + kFolderNotWritableRemedy.
inline constexpr std::string_view kFolderNotWritable =
    "The switcher may not write in the game's folders, so nothing was changed: ";
#ifdef _WIN32
inline constexpr std::string_view kFolderNotWritableRemedy =
    ". Run setup again, which lets every user of this computer switch, or start the switcher as "
    "administrator.";
#else
inline constexpr std::string_view kFolderNotWritableRemedy =
    ". Give your user write permission on the game's Mods folders (bf1942, xpack1, xpack2 and "
    "cons), or switch as the user who owns them.";
#endif

// The one line a switch adds when it kept scripts the player changed: this, then each script
// "as" where it was kept, separated by "; ", then ".".
inline constexpr std::string_view kKeptChangedScripts = "Your changed scripts were kept: ";
inline constexpr std::string_view kCannotSaveFlags = "Can't save your choice in cons\\stat.inf. ";
// Shown when cons\\switch.jnl names files that no switch writes: "The file " + its path +
// kJournalSetAside + its new path + ".", both paths as the player knows them.
inline constexpr std::string_view kJournalSetAside =
    " was not written by this switcher, or it is damaged, so nothing was changed by it. Please "
    "check that your scripts are the set you want. The file has been renamed ";
inline constexpr std::string_view kCannotSaveGameDir =
    "Can't save the game folder in cons\\settings.ini. ";

// Tray tooltips: at start-up, and after a switch command.
inline constexpr std::string_view kTipStartPure = "pure";
inline constexpr std::string_view kTipStartUnpure = "unpure";
inline constexpr std::string_view kTipPure = "Pure";
inline constexpr std::string_view kTipUnpure = "Unpure";

}  // namespace switcher::messages
