// Where the first window's text box starts: the game folder search over fake registries and
// fake folder layouts, and the native probe over temporary folders.
#include "installer/core/game_folder_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "files/native_file_system.h"
#include "files/testing/case_name.h"
#include "files/testing/temp_folder.h"
#include "installer/core/native_folder_probe.h"

namespace installer {
namespace {

using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL
using View = RegistryReader::View;
using Folders = std::vector<std::string>;

// A registry in memory: string values by view, key and name; a key's subkeys are the keys
// below it that hold a value.
class FakeRegistry final : public RegistryReader {
  public:
    struct Value {
        View view;
        std::string key;
        std::string name;
        std::string text;
    };

    // When two values have the same view, key and name, the later one wins.
    explicit FakeRegistry(const std::vector<Value>& values) {
        for (const Value& value : values) {
            m_values[{value.view, value.key, value.name}] = value.text;
        }
    }

    // Derives the subkeys from the stored keys. With a value under "K\A\B", the subkeys of "K" are
    // just "A". The set drops the repeats that come from several values in one subkey, and returns
    // the names sorted, whatever order the test listed them in.
    std::vector<std::string> subkeyNames(View view, const std::string& key) override {
        std::set<std::string> names;
        // The backslash at the end keeps a key that merely begins with the same letters, such as
        // "KX" for "K", from counting as below it.
        const std::string start = key + "\\";
        for (const auto& [where, text] : m_values) {
            const auto& [valueView, valueKey, name] = where;
            if (valueView == view && valueKey.rfind(start, 0) == 0) {
                const std::string below = valueKey.substr(start.size());
                // When there is no further backslash, find gives npos and substr takes the whole
                // rest.
                names.insert(below.substr(0, below.find('\\')));
            }
        }
        return {names.begin(), names.end()};
    }

    // Gives nullopt for a value that does not exist, which is not the same as an empty text. Keys
    // and names are compared exactly, case included, unlike in the real registry, so the tests
    // have to spell them as the search does.
    std::optional<std::string> stringValue(View view, const std::string& key,
                                           const std::string& name) override {
        const auto found = m_values.find({view, key, name});
        if (found == m_values.end()) {
            return std::nullopt;
        }
        return found->second;
    }

  private:
    std::map<std::tuple<View, std::string, std::string>, std::string> m_values;
};

// Folders in memory: those that hold the game, and the subfolders of others. Records each
// folder asked about.
class FakeFolders final : public FolderProbe {
  public:
    // The folder names are plain text and matched exactly: "E:\BF\" is not "E:\BF". A search that
    // failed to trim or unquote a path would therefore not find the game here.
    FakeFolders(Folders games, std::map<std::string, Folders> subfolders)
        : m_games(games.begin(), games.end()), m_subfolders(std::move(subfolders)) {}

    bool holdsModsFolder(const std::string& folder) override {
        // Recorded before the answer, so folders without the game are in the list too, in the
        // order they were asked about.
        probed.push_back(folder);
        return m_games.contains(folder);
    }
    std::vector<std::string> subfolders(const std::string& folder) override {
        const auto found = m_subfolders.find(folder);
        // A folder the test did not describe has no subfolders; asking about it is not an error.
        return found == m_subfolders.end() ? Folders{} : found->second;
    }

    Folders probed;

  private:
    std::set<std::string> m_games;
    std::map<std::string, Folders> m_subfolders;
};

// An uninstall entry of the registry: its DisplayName and InstallLocation.
std::vector<FakeRegistry::Value> uninstallEntry(View view, const std::string& subkey,
                                                const std::string& displayName,
                                                const std::optional<std::string>& location) {
    const std::string key = std::string(kUninstallKey) + "\\" + subkey;
    std::vector<FakeRegistry::Value> values{{view, key, "DisplayName", displayName}};
    // Without a location the value is left out altogether, so the search meets a missing
    // InstallLocation and not an empty one.
    if (location) {
        values.push_back({view, key, "InstallLocation", *location});
    }
    return values;
}

FakeRegistry::Value appPath(View view, const std::string& path) {
    return {view, kGameAppPathKey, "Path", path};
}

// The order of the parts has no effect on a search, because FakeRegistry sorts the values into a
// map. What comes first in a result is decided by the search alone.
std::vector<FakeRegistry::Value> joined(
    std::initializer_list<std::vector<FakeRegistry::Value>> parts) {
    std::vector<FakeRegistry::Value> values;
    for (const auto& part : parts) {
        values.insert(values.end(), part.begin(), part.end());
    }
    return values;
}

constexpr const char* kX86Folder = kProgramFilesX86InstallDir;

// One row of the table: what the registry holds, which folders hold the game, and the folder the
// text box should start with. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct WindowsCase {
    const char* name;
    std::vector<FakeRegistry::Value> registry;
    Folders games;  // the folders that hold Mods
    std::string expected;
};

class WindowsSearch : public ::testing::TestWithParam<WindowsCase> {};

TEST_P(WindowsSearch, TakesTheFirstFolderThatHoldsTheGame) {
    FakeRegistry registry(GetParam().registry);
    FakeFolders folders(GetParam().games, {});

    // Two steps: windowsGameFolders lists the candidates in order, and firstGameFolder asks the
    // probe about them and gives the default folder when none holds the game.
    EXPECT_EQ(firstGameFolder(windowsGameFolders(registry), folders), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Registry, WindowsSearch,
    ::testing::Values(
        WindowsCase{"NothingFoundGivesTheDefault", {}, {}, kDefaultInstallDir},
        WindowsCase{"DefaultHoldingTheGameStays",
                    uninstallEntry(View::Bits32, "EA BF1942", "Battlefield 1942", "D:\\BF1942"),
                    {kDefaultInstallDir, "D:\\BF1942"},
                    kDefaultInstallDir},
        WindowsCase{"UninstallEntryInThe32BitView",
                    uninstallEntry(View::Bits32, "{F8E2A0C1}", "Battlefield 1942",
                                   "D:\\Games\\EA GAMES\\Battlefield 1942\\"),
                    {"D:\\Games\\EA GAMES\\Battlefield 1942"},
                    "D:\\Games\\EA GAMES\\Battlefield 1942"},
        WindowsCase{"UninstallEntryInThe64BitView",
                    uninstallEntry(View::Bits64, "BF1942", "Battlefield 1942", "E:\\BF"),
                    {"E:\\BF"},
                    "E:\\BF"},
        WindowsCase{"AnExpansionsEntry",
                    uninstallEntry(View::Bits32, "BF1942SW",
                                   "Battlefield 1942: Secret Weapons of WWII", "\"E:\\BF\""),
                    {"E:\\BF"},
                    "E:\\BF"},
        WindowsCase{"DisplayNameInOtherCase",
                    uninstallEntry(View::Bits32, "X", "BATTLEFIELD 1942", "E:\\BF"),
                    {"E:\\BF"},
                    "E:\\BF"},
        WindowsCase{
            "OtherGamesEntriesAreNotTheGames",
            joined({uninstallEntry(View::Bits32, "BFV", "Battlefield Vietnam", "E:\\BFV"),
                    uninstallEntry(View::Bits32, "BF2", "Battlefield 2", "E:\\BF2"),
                    uninstallEntry(View::Bits32, "Tool", "Tool for Battlefield 1942", "E:\\Tool")}),
            {"E:\\BFV", "E:\\BF2", "E:\\Tool"},
            kDefaultInstallDir},
        WindowsCase{"EntryWithoutLocationThenAppPaths",
                    joined({uninstallEntry(View::Bits32, "BF", "Battlefield 1942", std::nullopt),
                            {appPath(View::Bits32, "F:\\Games\\BF1942")}}),
                    {"F:\\Games\\BF1942"},
                    "F:\\Games\\BF1942"},
        WindowsCase{"AppPathsInThe64BitViewQuotedAndEnded",
                    {appPath(View::Bits64, "\"F:\\Games\\BF1942\\\";")},
                    {"F:\\Games\\BF1942"},
                    "F:\\Games\\BF1942"},
        WindowsCase{"AppPathsListingSeveralFolders",
                    {appPath(View::Bits32, "F:\\Tools;F:\\Games\\BF1942")},
                    {"F:\\Games\\BF1942"},
                    "F:\\Games\\BF1942"},
        WindowsCase{"ADrivesRootKeepsItsBackslash",
                    uninstallEntry(View::Bits32, "BF", "Battlefield 1942", "G:\\\\"),
                    {"G:\\"},
                    "G:\\"},
        WindowsCase{"The32BitViewBeforeThe64BitOne",
                    joined({uninstallEntry(View::Bits64, "BF", "Battlefield 1942", "E:\\Bits64"),
                            uninstallEntry(View::Bits32, "BF", "Battlefield 1942", "E:\\Bits32")}),
                    {"E:\\Bits64", "E:\\Bits32"},
                    "E:\\Bits32"},
        WindowsCase{"UninstallEntryBeforeAppPaths",
                    joined({{appPath(View::Bits32, "F:\\AppPath")},
                            uninstallEntry(View::Bits64, "BF", "Battlefield 1942", "E:\\Entry")}),
                    {"F:\\AppPath", "E:\\Entry"},
                    "E:\\Entry"},
        WindowsCase{"RegistryFoldersWithoutTheGameThenProgramFilesX86",
                    joined({uninstallEntry(View::Bits32, "BF", "Battlefield 1942", "E:\\Gone"),
                            {appPath(View::Bits64, "F:\\Gone")}}),
                    {kX86Folder},
                    kX86Folder},
        WindowsCase{"ProgramFilesX86Last",
                    uninstallEntry(View::Bits32, "BF", "Battlefield 1942", "E:\\BF"),
                    {kX86Folder, "E:\\BF"},
                    "E:\\BF"}),
    files::test_support::CaseName());

// Every place once, in order, and the probe stops at the first that holds the game.
TEST(WindowsSearchOrder, NamesEachPlaceOnceAndStopsAtTheGame) {
    // Seven places in all with the default and Program Files (x86), but E:\A comes up three times:
    // from entry A, from B in lower case with a backslash at its end, and from the 64-bit App
    // Paths. Five are left, and the first spelling is the one kept.
    FakeRegistry registry(joined({
        uninstallEntry(View::Bits32, "A", "Battlefield 1942", "E:\\A"),
        uninstallEntry(View::Bits32, "B", "Battlefield 1942: The Road to Rome", "e:\\a\\"),
        uninstallEntry(View::Bits64, "C", "Battlefield 1942", "E:\\C"),
        {appPath(View::Bits32, "E:\\D"), appPath(View::Bits64, "E:\\A")},
    }));
    const Folders expected{kDefaultInstallDir, "E:\\A", "E:\\C", "E:\\D", kX86Folder};
    EXPECT_EQ(windowsGameFolders(registry), expected);

    // Two of the five hold the game, so the result shows that the earlier one wins.
    FakeFolders folders({"E:\\C", kX86Folder}, {});
    EXPECT_EQ(firstGameFolder(expected, folders), "E:\\C");
    // E:\D and Program Files (x86) are missing here: once the game is found, no further folder is
    // looked at.
    EXPECT_EQ(folders.probed, (Folders{kDefaultInstallDir, "E:\\A", "E:\\C"}));
}

// A game folder in a Wine prefix.
std::string inPrefix(const std::string& prefix, bool x86 = false) {
    // With "/pfx" this gives "/pfx/drive_c/" and then the game's folder below it, in Program Files
    // or, with x86 set, in the 32-bit one. The prefix must come without a slash at its end, or the
    // result would have two.
    return prefix + "/drive_c/" + (x86 ? kProgramFilesX86GameFolder : kProgramFilesGameFolder);
}

// One row of the table. The two variables are pointers so that unset, a null pointer, can be told
// from empty; subfolders is what the fake probe lists below the launchers' folders.
struct WineCase {
    const char* name;
    const char* winePrefix;  // null: unset
    const char* home;        // null: unset
    std::map<std::string, Folders> subfolders;
    Folders games;
    std::string expected;
};

class WineSearch : public ::testing::TestWithParam<WineCase> {};

TEST_P(WineSearch, TakesTheFirstPrefixThatHoldsTheGame) {
    // The same fake serves both steps: wineGameFolders lists subfolders through it to find the
    // prefixes, and firstGameFolder then asks it which folder holds the game.
    FakeFolders folders(GetParam().games, GetParam().subfolders);

    EXPECT_EQ(
        firstGameFolder(wineGameFolders(GetParam().winePrefix, GetParam().home, folders), folders),
        GetParam().expected);
}

// Lutris's game folders, winetricks's prefixes and Bottles's bottles in the home folder.
std::map<std::string, Folders> launchers() {
    // Describes only which prefixes exist. Whether one of them holds the game is up to the row's
    // own list, so the same layout can serve a row for each launcher and the one where nothing is
    // found.
    return {
        {"/home/p/Games", {"/home/p/Games/battlefield-1942", "/home/p/Games/other"}},
        {"/home/p/.local/share/wineprefixes", {"/home/p/.local/share/wineprefixes/bf"}},
        {"/home/p/.local/share/bottles/bottles", {"/home/p/.local/share/bottles/bottles/BF1942"}},
    };
}

// The order is WINEPREFIX, then ~/.wine, then the launchers' prefixes. In the row with relative
// paths the game does lie in both folders, yet the default is expected: a relative WINEPREFIX or
// HOME is passed over without asking. Without HOME the search is left with WINEPREFIX, and the
// game in /home/p/.wine is not found.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, WineSearch,
    ::testing::Values(
        WineCase{
            "NothingFoundGivesTheDefault", "/pfx", "/home/p", launchers(), {}, kDefaultInstallDir},
        WineCase{"WinePrefix", "/pfx", "/home/p", {}, {inPrefix("/pfx")}, inPrefix("/pfx")},
        WineCase{"WinePrefixProgramFilesX86",
                 "/pfx",
                 "/home/p",
                 {},
                 {inPrefix("/pfx", true)},
                 inPrefix("/pfx", true)},
        WineCase{"WinePrefixWithASlashAtItsEnd",
                 "/pfx/",
                 nullptr,
                 {},
                 {inPrefix("/pfx")},
                 inPrefix("/pfx")},
        WineCase{"WinePrefixBeforeWinesOwn",
                 "/pfx",
                 "/home/p",
                 {},
                 {inPrefix("/home/p/.wine"), inPrefix("/pfx")},
                 inPrefix("/pfx")},
        WineCase{"WinesOwnPrefix",
                 nullptr,
                 "/home/p",
                 launchers(),
                 {inPrefix("/home/p/.wine"), inPrefix("/home/p/Games/battlefield-1942")},
                 inPrefix("/home/p/.wine")},
        WineCase{"LutrisGameFolder",
                 nullptr,
                 "/home/p",
                 launchers(),
                 {inPrefix("/home/p/Games/battlefield-1942", true)},
                 inPrefix("/home/p/Games/battlefield-1942", true)},
        WineCase{"WinetricksPrefix",
                 nullptr,
                 "/home/p",
                 launchers(),
                 {inPrefix("/home/p/.local/share/wineprefixes/bf")},
                 inPrefix("/home/p/.local/share/wineprefixes/bf")},
        WineCase{"BottlesBottle",
                 nullptr,
                 "/home/p",
                 launchers(),
                 {inPrefix("/home/p/.local/share/bottles/bottles/BF1942")},
                 inPrefix("/home/p/.local/share/bottles/bottles/BF1942")},
        WineCase{"RelativeWinePrefixAndHomeAreNotUsed",
                 "pfx",
                 "home/p",
                 {},
                 {inPrefix("pfx"), inPrefix("home/p/.wine")},
                 kDefaultInstallDir},
        WineCase{"WithoutHomeOnlyTheWinePrefix",
                 "/pfx",
                 nullptr,
                 {},
                 {inPrefix("/home/p/.wine")},
                 kDefaultInstallDir}),
    files::test_support::CaseName());

TEST(WineSearchOrder, NamesEachPrefixsTwoFoldersInOrder) {
    // No folder holds the game, which does not matter here: the test compares the list of
    // candidates and chooses none.
    FakeFolders folders({}, launchers());
    // Six prefixes with two folders each make twelve places. Both folders of one prefix come
    // before the next prefix, so a game in the 32-bit folder of an earlier prefix wins over one in
    // a later prefix. The comparison below with WINEPREFIX set to ~/.wine skips the first two and
    // expects the remaining ten, with ~/.wine named once.
    const Folders expected{inPrefix("/pfx"),
                           inPrefix("/pfx", true),
                           inPrefix("/home/p/.wine"),
                           inPrefix("/home/p/.wine", true),
                           inPrefix("/home/p/Games/battlefield-1942"),
                           inPrefix("/home/p/Games/battlefield-1942", true),
                           inPrefix("/home/p/Games/other"),
                           inPrefix("/home/p/Games/other", true),
                           inPrefix("/home/p/.local/share/wineprefixes/bf"),
                           inPrefix("/home/p/.local/share/wineprefixes/bf", true),
                           inPrefix("/home/p/.local/share/bottles/bottles/BF1942"),
                           inPrefix("/home/p/.local/share/bottles/bottles/BF1942", true)};
    EXPECT_EQ(wineGameFolders("/pfx", "/home/p", folders), expected);
    // $WINEPREFIX that is ~/.wine is one place.
    EXPECT_EQ(wineGameFolders("/home/p/.wine", "/home/p", folders),
              Folders(expected.begin() + 2, expected.end()));
}

// ---- The native probe --------------------------------------------------------------------

class NativeProbe : public ::testing::Test {
  protected:
    // The absolute path in the platform's own spelling: make_preferred turns the slashes into
    // backslashes on Windows and changes nothing on POSIX.
    std::string at(const std::string& relative) const {
        return (m_folder.path() / relative).make_preferred().string();
    }

    files::test_support::TempWorkingFolder m_folder;
    // Has to be declared before m_probe, which is built from it: members are initialised in the
    // order of their declaration.
    files::NativeFileSystem m_files;
    NativeFolderProbe m_probe{m_files};
};

TEST_F(NativeProbe, AFolderHoldsTheGameWhenAModsFolderIsInIt) {
    // The two spellings show that the case of the folder's name does not matter, even where the
    // file system tells "Mods" from "mods".
    m_folder.makeFolder("game/Mods");
    m_folder.makeFolder("lower/mods");
    m_folder.makeFolder("empty");
    // The right name on the wrong kind of thing: a file called Mods must not make its folder a
    // game folder.
    m_folder.writeFile("file/Mods", "not a folder");

    EXPECT_TRUE(m_probe.holdsModsFolder(at("game")));
    EXPECT_TRUE(m_probe.holdsModsFolder(at("lower")));
    EXPECT_TRUE(m_probe.holdsModsFolder("game"));  // relative to the working directory
    EXPECT_FALSE(m_probe.holdsModsFolder(at("empty")));
    EXPECT_FALSE(m_probe.holdsModsFolder(at("file")));
    // A missing folder, and below it a file given as the folder, are answered with false and not
    // with an exception, so the search can go on to its next candidate.
    EXPECT_FALSE(m_probe.holdsModsFolder(at("missing")));
    EXPECT_FALSE(m_probe.holdsModsFolder(at("file/Mods")));
}

TEST_F(NativeProbe, ListsTheFoldersInAFolderSortedAndNothingElse) {
    // Created out of order, so that the sorted result cannot simply be the order of creation. The
    // dot in "c.d" checks that a folder is not taken for a file because of its name.
    for (const char* name : {"b", "a", "c.d"}) {
        m_folder.makeFolder(std::string("prefixes/") + name);
    }
    m_folder.writeFile("prefixes/file", "");
#ifndef _WIN32
    // A link to a folder is not listed, although it leads to one, so the folder "a" does not turn
    // up twice under different names.
    std::filesystem::create_directory_symlink(m_folder.path() / "prefixes" / "a",
                                              m_folder.path() / "prefixes" / "link");
#endif

    const std::string prefixes = at("prefixes");
    // The constant is a wide character on Windows, hence the cast before it is joined to a
    // std::string.
    const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    // The results are whole paths and not bare names, so they can be used as prefixes as they are.
    EXPECT_EQ(m_probe.subfolders(prefixes),
              (Folders{prefixes + separator + "a", prefixes + separator + "b",
                       prefixes + separator + "c.d"}));
    // A missing folder gives an empty list, as does a file in the next check: a launcher that is
    // not installed simply adds no prefixes.
    EXPECT_EQ(m_probe.subfolders(at("missing")), Folders{});
    EXPECT_EQ(m_probe.subfolders(at("prefixes/file")), Folders{});
}

TEST_F(NativeProbe, ListsNoMoreThanItsLimit) {
    // Ten folders more than the limit, so that a probe without one would return too many. The
    // folders need no order here, since the check is on the number and not on which ones are kept.
    for (std::size_t i = 0; i < FolderProbe::kMaxSubfolders + 10; ++i) {
        m_folder.makeFolder("many/" + std::to_string(i));
    }

    // Exactly the limit is expected, so a probe that gave up on a large folder and returned
    // nothing would fail as well.
    EXPECT_EQ(m_probe.subfolders(at("many")).size(), FolderProbe::kMaxSubfolders);
}

}  // namespace
}  // namespace installer
