#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Where the first window's text box starts: the game folder where the game is commonly found.
// The default folder when it holds the game (a Mods folder inside it); otherwise the first of
// the places the game is commonly installed to that holds one; the default when none does.
namespace installer {

// Where the game installs itself by default, on Windows and in a Wine prefix's drive C.
inline constexpr const char* kDefaultInstallDir = "C:\\Program Files\\EA GAMES\\Battlefield 1942";
// The same under Program Files (x86), where a 64-bit Windows installs the 32-bit game.
inline constexpr const char* kProgramFilesX86InstallDir =
    "C:\\Program Files (x86)\\EA GAMES\\Battlefield 1942";

// The game's folder under a Wine prefix's drive_c: the default folder, and the same under
// Program Files (x86), where a 64-bit system installs the 32-bit game.
inline constexpr const char* kProgramFilesGameFolder = "Program Files/EA GAMES/Battlefield 1942";
inline constexpr const char* kProgramFilesX86GameFolder =
    "Program Files (x86)/EA GAMES/Battlefield 1942";

// What setup reads of HKEY_LOCAL_MACHINE, in either registry view: a 32-bit program such as
// the game writes its entries in the 32-bit view (WOW6432Node on a 64-bit system), others in
// the 64-bit one. The Windows reader is installer::win32::Win32RegistryReader; the tests use a
// fake.
class RegistryReader {
  public:
    enum class View { Bits32, Bits64 };

    // At most this many subkeys are listed, and no value longer than this is read.
    static constexpr std::size_t kMaxSubkeys = 4096;
    static constexpr std::size_t kMaxValueBytes = 1024;

    virtual ~RegistryReader() = default;

    // The names of the subkeys of `key` (a path under HKEY_LOCAL_MACHINE) in `view`, at most
    // kMaxSubkeys of them; none when the key is not there or cannot be opened.
    virtual std::vector<std::string> subkeyNames(View view, const std::string& key) = 0;
    // The text of the string value `name` of `key` in `view` (REG_SZ, or REG_EXPAND_SZ as it
    // is written, unexpanded); nothing when it is not there, is no string, or is longer than
    // kMaxValueBytes.
    virtual std::optional<std::string> stringValue(View view, const std::string& key,
                                                   const std::string& name) = 0;
};

// What setup asks of the folders where the game may be. The real one is NativeFolderProbe;
// the tests use a fake.
class FolderProbe {
  public:
    // At most this many subfolders of one folder are listed.
    static constexpr std::size_t kMaxSubfolders = 256;

    virtual ~FolderProbe() = default;

    // Whether `folder` holds the game: a folder Mods (found without regard to case) inside it.
    // Never throws: a folder that cannot be looked at does not hold the game.
    virtual bool holdsModsFolder(const std::string& folder) = 0;
    // The folders inside `folder` (no links to folders, nothing else), each as `folder`, the
    // system's separator and its name, sorted by name, at most kMaxSubfolders; none when it
    // cannot be listed.
    virtual std::vector<std::string> subfolders(const std::string& folder) = 0;
};

// The registry keys the Windows search reads, under HKEY_LOCAL_MACHINE.
inline constexpr const char* kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr const char* kGameAppPathKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\BF1942.exe";
// An uninstall entry is the game's (or one of its expansions') when its DisplayName starts
// with this, without regard to case.
inline constexpr const char* kGameDisplayName = "Battlefield 1942";

// The places the game is looked for on Windows, in order: the default folder; the
// InstallLocation of every uninstall entry whose DisplayName starts with "Battlefield 1942",
// then the Path of the App Paths entry of BF1942.exe, each in the 32-bit view first, then in
// the 64-bit one; then the default folder under C:\Program Files (x86). A registry text is
// taken without the quotes around it and without backslashes at its end (a drive's root keeps
// its own); an App Paths Path may list several folders, separated by semicolons. Each folder
// is named once.
std::vector<std::string> windowsGameFolders(RegistryReader& registry);

// The places the game is looked for in Wine prefixes on Linux, where the default folder names
// no folder: in each prefix, drive_c's Program Files and Program Files (x86) game folders, in
// this order. The prefixes, in order: $WINEPREFIX; ~/.wine, Wine's own; then every
// folder in ~/Games (Lutris's game folders, each the prefix of one game), in
// ~/.local/share/wineprefixes (winetricks's prefixes) and in ~/.local/share/bottles/bottles
// (Bottles's). `winePrefix` and `home` are the environment's WINEPREFIX and HOME, either null
// when unset; one that is not an absolute path is not used.
std::vector<std::string> wineGameFolders(const char* winePrefix, const char* home,
                                         FolderProbe& probe);

// The first of `folders` that holds the game, or kDefaultInstallDir when none does. Stops at
// the first that does.
std::string firstGameFolder(const std::vector<std::string>& folders, FolderProbe& probe);

// The text box's folder on Windows: the first of windowsGameFolders that holds the game.
std::string findWindowsGameFolder(RegistryReader& registry, FolderProbe& probe);
// The text box's folder on Linux: the first of wineGameFolders, from the environment's
// WINEPREFIX and HOME, that holds the game.
std::string findWineGameFolder(FolderProbe& probe);

}  // namespace installer
