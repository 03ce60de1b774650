#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <ostream>
#endif

#include "files/native_file_system.h"
#include "files/program_path.h"
#include "files/runtime_error.h"
#include "files/testing/case_name.h"
#include "files/testing/error_number_of.h"
#include "files/testing/faulty_file_system.h"
#include "files/testing/symbolic_link.h"
#include "files/testing/temp_folder.h"
#include "installer/core/deployment.h"
#include "installer/core/messages.h"
#include "installer/core/testing/installed_files.h"

#ifndef _WIN32
#include "files/testing/child_process.h"
#include "files/testing/hostile_files.h"
#endif

namespace {

namespace fs = std::filesystem;
using files::test_support::FaultyFileSystem;
using files::test_support::TempWorkingFolder;
using installer::CopyRow;
using installer::copyTable;
using installer::test_support::installedPath;
using installer::test_support::shippedBytes;
using installer::test_support::slashed;

std::string fileNameOf(const std::string& programPath) {
    return programPath.substr(programPath.find_last_of('\\') + 1);
}

std::string earlierBytes(std::size_t row) {
    return "earlier installation, row " + std::to_string(row) + "\r\n";
}

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The installer's working directory: the data folder with the ten shipped files, and a game
// folder with its Mods folder, whose mod folders hold no scripts of their own.
class DeploymentTest : public ::testing::Test {
  protected:
    DeploymentTest() {
        for (std::size_t row = 0; row < copyTable().size(); ++row) {
            m_folder.writeFile(slashed(copyTable()[row].source), shippedBytes(row));
        }
        m_folder.makeFolder("game/Mods/bf1942");
    }

    std::string gameFolder() const { return (m_folder.path() / "game").string(); }
    // A path in the game folder as messages name it: with the system's own separator.
    std::string inGame(const std::string& path) const {
        return (m_folder.path() / "game" / path).make_preferred().string();
    }
    // A copy that stopped at its first row, the game's own base script copied into purebf.con,
    // with `number` and a message that names both and starts its reason with `reason`.
    void expectStoppedAtTheBaseScript(const std::optional<installer::CopyFailure>& failure,
                                      int number, const std::string& reason) const {
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->row, 0u);
        EXPECT_EQ(failure->errorNumber, number);
        EXPECT_EQ(failure->message.rfind("Can't copy " + inGame("Mods/bf1942/init.con") + " to " +
                                             inGame("Mods/cons/purebf.con") + ": " + reason,
                                         0),
                  0u)
            << failure->message;
    }

    // An earlier installation: every file of the table in place with other content.
    void installEarlierCopies() const {
        for (std::size_t row = 0; row < copyTable().size(); ++row) {
            m_folder.writeFile(installedPath(copyTable()[row]), earlierBytes(row));
        }
    }

    // Every row holds the shipped file: the install over a game without scripts of its own.
    void expectShippedFiles() const {
        for (std::size_t row = 0; row < copyTable().size(); ++row) {
            EXPECT_EQ(m_folder.readFile(installedPath(copyTable()[row])), shippedBytes(row))
                << copyTable()[row].source;
        }
        EXPECT_EQ(m_folder.hiddenEntries("game/Mods"), "");
        EXPECT_EQ(m_folder.hiddenEntries("game/Mods/cons"), "");
    }

    TempWorkingFolder m_folder;
    files::NativeFileSystem m_files;
};

TEST(CopyTableTest, ListsTheTenFilesInTheirOrder) {
    const std::string& exe = installer::switcherFileName();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"data\\purebf.con", "\\mods\\cons\\purebf.con"},
        {"data\\purex1.con", "\\mods\\cons\\purex1.con"},
        {"data\\purex2.con", "\\mods\\cons\\purex2.con"},
        {"data\\readme.txt", "\\mods\\readme.txt"},
        {"data\\settings.ini", "\\mods\\cons\\settings.ini"},
        {"data\\stat.inf", "\\mods\\cons\\stat.inf"},
        {"data\\unbf.con", "\\mods\\cons\\unbf.con"},
        {"data\\unx1.con", "\\mods\\cons\\unx1.con"},
        {"data\\unx2.con", "\\mods\\cons\\unx2.con"},
        {"data\\" + exe, "\\mods\\" + exe},
    };
    std::vector<std::pair<std::string, std::string>> actual;
    for (const CopyRow& row : copyTable()) {
        actual.emplace_back(row.source, row.targetSuffix);
    }
    EXPECT_EQ(actual, expected);
}

TEST(CopyTableTest, SwitcherFileNameFollowsThePlatform) {
#ifdef _WIN32
    EXPECT_EQ(installer::switcherFileName(), "kordex.exe");
#else
    EXPECT_EQ(installer::switcherFileName(), "kordex");
#endif
}

TEST(CopyTableTest, SetScriptsAreKeptAndStartFromTheGamesScriptForTheSameGame) {
    using installer::WhenPresent;
    std::map<std::string, std::pair<WhenPresent, std::string>> actual;
    for (const CopyRow& row : copyTable()) {
        actual[row.targetSuffix] = {row.whenPresent, row.gameScriptSuffix};
    }
    const std::string exe = "\\mods\\" + installer::switcherFileName();
    const std::map<std::string, std::pair<WhenPresent, std::string>> expected = {
        {"\\mods\\cons\\purebf.con", {WhenPresent::Keep, "\\mods\\bf1942\\init.con"}},
        {"\\mods\\cons\\unbf.con", {WhenPresent::Keep, "\\mods\\bf1942\\init.con"}},
        {"\\mods\\cons\\purex1.con", {WhenPresent::Keep, "\\mods\\xpack1\\init.con"}},
        {"\\mods\\cons\\unx1.con", {WhenPresent::Keep, "\\mods\\xpack1\\init.con"}},
        {"\\mods\\cons\\purex2.con", {WhenPresent::Keep, "\\mods\\xpack2\\init.con"}},
        {"\\mods\\cons\\unx2.con", {WhenPresent::Keep, "\\mods\\xpack2\\init.con"}},
        {"\\mods\\cons\\stat.inf", {WhenPresent::KeepWithALine, ""}},
        {"\\mods\\cons\\settings.ini", {WhenPresent::KeepWithALine, ""}},
        {"\\mods\\readme.txt", {WhenPresent::Replace, ""}},
        {exe, {WhenPresent::Replace, ""}},
    };
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(installer::gameScriptOf("C:\\BF", copyTable()[7]), "C:\\BF\\mods\\xpack1\\init.con");
    EXPECT_EQ(installer::gameScriptOf("C:\\BF", copyTable()[3]), "");
}

TEST(CopyTableTest, TargetIsTheGameFolderFollowedByTheSuffixAsPlainText) {
    const CopyRow& row = copyTable()[0];
    EXPECT_EQ(installer::copyTarget("C:\\Games\\BF", row), "C:\\Games\\BF\\mods\\cons\\purebf.con");
    EXPECT_EQ(installer::copyTarget("C:\\Games\\BF\\", row),
              "C:\\Games\\BF\\\\mods\\cons\\purebf.con");
    EXPECT_EQ(installer::copyTarget("", row), "\\mods\\cons\\purebf.con");
}

TEST_F(DeploymentTest, InstallOverAGameWithoutScriptsCopiesEveryShippedFileByteForByte) {
    const auto failure = installer::deployFiles(m_files, gameFolder());

    ASSERT_FALSE(failure.has_value()) << failure->message;
    expectShippedFiles();
    EXPECT_EQ(
        entriesOf(m_folder.path() / "game" / "Mods"),
        (std::vector<std::string>{"bf1942", "cons", installer::switcherFileName(), "readme.txt"}));
    EXPECT_EQ(
        entriesOf(m_folder.path() / "game" / "Mods" / "cons"),
        (std::vector<std::string>{"purebf.con", "purex1.con", "purex2.con", "settings.ini",
                                  "stat.inf", "switch.lck", "unbf.con", "unx1.con", "unx2.con"}));
    EXPECT_TRUE(entriesOf(m_folder.path() / "game" / "Mods" / "bf1942").empty());
}

TEST_F(DeploymentTest, FindsTheGamesModsFolderWithoutRegardToCase) {
    ASSERT_FALSE(installer::deployFiles(m_files, gameFolder()).has_value());

    // No second, lower-case "mods" folder beside the game's "Mods".
    EXPECT_EQ(entriesOf(m_folder.path() / "game"), (std::vector<std::string>{"Mods"}));
}

#ifndef _WIN32
TEST_F(DeploymentTest, InstalledSwitcherStaysExecutable) {
    const fs::path shipped = m_folder.path() / "data" / installer::switcherFileName();
    fs::permissions(shipped, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

    ASSERT_FALSE(installer::deployFiles(m_files, gameFolder()).has_value());

    const fs::perms installed =
        fs::status(m_folder.path() / "game" / "Mods" / installer::switcherFileName()).permissions();
    EXPECT_NE(installed & fs::perms::owner_exec, fs::perms::none);
}
#endif

TEST_F(DeploymentTest, TellsTheSwitchersFileNameOnceBeforeCopying) {
    FaultyFileSystem files;
    std::vector<std::string> shown;
    std::size_t copiesBeforeShown = 99;
    installer::deployFiles(files, gameFolder(), [&](const std::string& name) {
        shown.push_back(name);
        copiesBeforeShown =
            static_cast<std::size_t>(files.callsOf(FaultyFileSystem::Operation::StageCopy));
    });

    EXPECT_EQ(shown, std::vector<std::string>{installer::switcherFileName()});
    EXPECT_EQ(copiesBeforeShown, 0u);
}

TEST_F(DeploymentTest, CopiesInTheOrderOfTheTable) {
    FaultyFileSystem files;
    ASSERT_FALSE(installer::deployFiles(files, gameFolder()).has_value());

    std::vector<std::string> copies;
    for (const std::string& entry : files.log()) {
        if (entry.rfind("stageCopy ", 0) == 0) {
            copies.push_back(entry.substr(std::string("stageCopy ").size()));
        }
    }
    std::vector<std::string> expected;
    for (const CopyRow& row : copyTable()) {
        expected.push_back(installer::copyTarget(gameFolder(), row));
    }
    EXPECT_EQ(copies, expected);
}

TEST_F(DeploymentTest, TrailingBackslashInTheGameFolderStillReachesTheModsFolder) {
    FaultyFileSystem files;
    const auto failure = installer::deployFiles(files, gameFolder() + "\\");

    ASSERT_FALSE(failure.has_value()) << failure->message;
    expectShippedFiles();
    const std::string target = gameFolder() + "\\\\mods\\cons\\purebf.con";
    ASSERT_GE(files.log().size(), 6u);
    EXPECT_EQ(files.log()[0], "lock " + gameFolder() + "\\\\mods\\cons\\switch.lck");
    EXPECT_EQ(files.log()[1], "kindOf " + gameFolder() + "\\\\mods\\cons\\switch.jnl");
    EXPECT_EQ(files.log()[2], "kindOf " + gameFolder() + "\\\\mods\\cons\\switch.jnl.unknown");
    EXPECT_EQ(files.log()[3], "kindOf " + target);
    EXPECT_EQ(files.log()[4], "kindOf " + gameFolder() + "\\\\mods\\bf1942\\init.con");
    EXPECT_EQ(files.log()[5], "stageCopy " + target);
}

TEST_F(DeploymentTest, RelativeGameFolderIsTakenFromTheWorkingDirectory) {
    ASSERT_FALSE(installer::deployFiles(m_files, "game").has_value());
    expectShippedFiles();
}

// The player edited both sets after the first install; the game holds a script of its own.
TEST_F(DeploymentTest, ReinstallKeepsTheSetsStateAndSettingsAndReplacesTheSwitcherAndReadme) {
    installEarlierCopies();
    m_folder.writeFile("game/Mods/cons/stat.inf", "110\r\n");
    m_folder.writeFile("game/Mods/cons/settings.ini", "C:\\Games\\Battlefield 1942\r\n");
    m_folder.writeFile("game/Mods/bf1942/init.con", "the game's own script\r\n");

    const auto failure = installer::deployFiles(m_files, gameFolder());

    ASSERT_FALSE(failure.has_value()) << failure->message;
    for (std::size_t row = 0; row < copyTable().size(); ++row) {
        const CopyRow& entry = copyTable()[row];
        if (entry.whenPresent == installer::WhenPresent::Keep) {
            EXPECT_EQ(m_folder.readFile(installedPath(entry)), earlierBytes(row)) << entry.source;
        } else if (entry.whenPresent == installer::WhenPresent::Replace) {
            EXPECT_EQ(m_folder.readFile(installedPath(entry)), shippedBytes(row)) << entry.source;
        }
    }
    EXPECT_EQ(m_folder.readFile("game/Mods/cons/stat.inf"), "110\r\n");
    EXPECT_EQ(m_folder.readFile("game/Mods/cons/settings.ini"), "C:\\Games\\Battlefield 1942\r\n");
    EXPECT_EQ(m_folder.readFile("game/Mods/bf1942/init.con"), "the game's own script\r\n");
    EXPECT_EQ(m_folder.hiddenEntries("game/Mods/cons"), "");
}

TEST_F(DeploymentTest, ReinstallReplacesAStateOrSettingsFileWithoutAnyLine) {
    installEarlierCopies();
    m_folder.writeFile("game/Mods/cons/stat.inf", "");
    m_folder.writeFile("game/Mods/cons/settings.ini", "");

    ASSERT_FALSE(installer::deployFiles(m_files, gameFolder()).has_value());

    for (std::size_t row = 0; row < copyTable().size(); ++row) {
        const CopyRow& entry = copyTable()[row];
        EXPECT_EQ(m_folder.readFile(installedPath(entry)),
                  entry.whenPresent == installer::WhenPresent::Keep ? earlierBytes(row)
                                                                    : shippedBytes(row))
            << entry.source;
    }
}

// ---- The two script sets of each game ------------------------------------------------------

// A game's two set scripts and its own script, spelt as the game spells its folders: the
// copy table's lower-case names must find them all the same.
struct GameScripts {
    const char* name;
    std::size_t pureRow;
    std::size_t unpureRow;
    const char* ownScript;  // in the test's game folder
};

const std::array<GameScripts, 3> kGames = {{
    {"Base", 0, 6, "game/Mods/bf1942/init.con"},
    {"Rtr", 1, 7, "game/Mods/XPack1/INIT.CON"},
    {"Sw", 2, 8, "game/Mods/xpack2/Init.con"},
}};

// The game's own script: a text conversion or a partial copy would show.
std::string ownScriptBytes(const GameScripts& game) {
    return std::string("rem the game's own ") + game.name + " script\r\nrun x\n\r" +
           std::string(1, '\0') + "\xfe\r\n";
}

// What a set script holds after the install.
enum class Becomes { PlayersOwn, GamesOwn, Shipped };

struct SetScriptCase {
    std::string name;
    GameScripts game;
    std::optional<std::string> pureBefore;    // in cons before the install; nullopt: none
    std::optional<std::string> unpureBefore;  // likewise
    bool gameHasScript;
    bool modFolderExists;  // without its script; an expansion that is not installed has none
    Becomes pure;
    Becomes unpure;
};

void PrintTo(const SetScriptCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<SetScriptCase> setScriptCases() {
    const std::string edited = "rem the player's own set\r\n";
    std::vector<SetScriptCase> cases;
    for (const GameScripts& game : kGames) {
        const std::string prefix = std::string(game.name) + "_";
        cases.push_back({prefix + "BothSetsThere", game, edited + "pure", edited + "unpure", true,
                         true, Becomes::PlayersOwn, Becomes::PlayersOwn});
        cases.push_back({prefix + "EmptySetsThere", game, "", "", true, true, Becomes::PlayersOwn,
                         Becomes::PlayersOwn});
        // The shipped Torvane scripts here are no labelled samples: they are installed.
        cases.push_back({prefix + "GamesScriptOnly", game, std::nullopt, std::nullopt, true, true,
                         Becomes::GamesOwn, Becomes::Shipped});
        cases.push_back({prefix + "OnlyThePureSetThere", game, edited, std::nullopt, true, true,
                         Becomes::PlayersOwn, Becomes::Shipped});
        cases.push_back({prefix + "NeitherModFolderWithoutScript", game, std::nullopt, std::nullopt,
                         false, true, Becomes::Shipped, Becomes::Shipped});
        cases.push_back({prefix + "NeitherNoModFolder", game, std::nullopt, std::nullopt, false,
                         false, Becomes::Shipped, Becomes::Shipped});
    }
    return cases;
}

class SetScriptTest : public DeploymentTest, public ::testing::WithParamInterface<SetScriptCase> {
  protected:
    static std::string expectedBytes(std::size_t row, const std::optional<std::string>& before,
                                     Becomes becomes) {
        switch (becomes) {
            case Becomes::PlayersOwn:
                return before.value_or("<no script before>");
            case Becomes::GamesOwn:
                return ownScriptBytes(GetParam().game);
            case Becomes::Shipped:
                break;
        }
        return shippedBytes(row);
    }
};

TEST_P(SetScriptTest, InstallKeepsTheSetsAndStartsNewOnes) {
    const SetScriptCase& c = GetParam();
    const std::string pureTarget = installedPath(copyTable()[c.game.pureRow]);
    const std::string unpureTarget = installedPath(copyTable()[c.game.unpureRow]);
    if (c.pureBefore) {
        m_folder.writeFile(pureTarget, *c.pureBefore);
    }
    if (c.unpureBefore) {
        m_folder.writeFile(unpureTarget, *c.unpureBefore);
    }
    const fs::path modFolder = fs::path(c.game.ownScript).parent_path();
    if (c.gameHasScript) {
        m_folder.writeFile(c.game.ownScript, ownScriptBytes(c.game));
    } else if (c.modFolderExists) {
        m_folder.makeFolder(modFolder.string());
    }

    const auto failure = installer::deployFiles(m_files, gameFolder());

    ASSERT_FALSE(failure.has_value()) << failure->message;
    EXPECT_EQ(m_folder.readFile(pureTarget), expectedBytes(c.game.pureRow, c.pureBefore, c.pure));
    EXPECT_EQ(m_folder.readFile(unpureTarget),
              expectedBytes(c.game.unpureRow, c.unpureBefore, c.unpure));
    // The other games have no scripts here: their sets are the shipped files.
    for (const GameScripts& other : kGames) {
        if (other.pureRow != c.game.pureRow) {
            for (const std::size_t row : {other.pureRow, other.unpureRow}) {
                EXPECT_EQ(m_folder.readFile(installedPath(copyTable()[row])), shippedBytes(row))
                    << copyTable()[row].source;
            }
        }
    }
    EXPECT_EQ(m_folder.readFile(c.game.ownScript),
              c.gameHasScript ? ownScriptBytes(c.game) : "<missing>");
    EXPECT_EQ(m_folder.hiddenEntries("game/Mods/cons"), "");
    if (c.modFolderExists) {
        EXPECT_EQ(m_folder.hiddenEntries(modFolder.string()), "");
    }
}

INSTANTIATE_TEST_SUITE_P(EachGame, SetScriptTest, ::testing::ValuesIn(setScriptCases()),
                         files::test_support::CaseName());

// ---- Where a first install takes each set from ---------------------------------------------

// A shipped set script that is one of this project's labelled samples.
std::string sampleBytes(std::size_t row) {
    return installer::sampleMarker() + " - row " + std::to_string(row) + "\r\nrem\r\n";
}

std::string playersSetBytes(std::size_t row) {
    return "rem the player's own set script, row " + std::to_string(row) + "\r\n";
}

struct FirstInstallCase {
    const char* name;
    bool shipsSamples;    // the data folder's six set scripts are labelled samples, else real
    bool gameHasScripts;  // the game has its own init.con for all three games, else none
    bool playersSets;     // cons holds the player's six set scripts already
    Becomes pure;         // what each game's pure script holds after the install
    Becomes torvane;      // likewise its Torvane script
};

void PrintTo(const FirstInstallCase& c, std::ostream* out) {
    *out << c.name;
}

// The pure set starts as the game's own scripts; the Torvane set is the distribution's unless
// it ships samples, which never stand where the game has a script; the player's sets stay.
constexpr std::array<FirstInstallCase, 8> kFirstInstallCases = {{
    {"RealScriptsGameScripts", false, true, false, Becomes::GamesOwn, Becomes::Shipped},
    {"RealScriptsNoGameScripts", false, false, false, Becomes::Shipped, Becomes::Shipped},
    {"RealScriptsGameScriptsPlayersSets", false, true, true, Becomes::PlayersOwn,
     Becomes::PlayersOwn},
    {"RealScriptsNoGameScriptsPlayersSets", false, false, true, Becomes::PlayersOwn,
     Becomes::PlayersOwn},
    {"SamplesGameScripts", true, true, false, Becomes::GamesOwn, Becomes::GamesOwn},
    {"SamplesNoGameScripts", true, false, false, Becomes::Shipped, Becomes::Shipped},
    {"SamplesGameScriptsPlayersSets", true, true, true, Becomes::PlayersOwn, Becomes::PlayersOwn},
    {"SamplesNoGameScriptsPlayersSets", true, false, true, Becomes::PlayersOwn,
     Becomes::PlayersOwn},
}};

class FirstInstallTest : public DeploymentTest,
                         public ::testing::WithParamInterface<FirstInstallCase> {
  protected:
    static std::string shipped(std::size_t row) {
        return GetParam().shipsSamples ? sampleBytes(row) : shippedBytes(row);
    }
    static std::string expectedBytes(const GameScripts& game, std::size_t row, Becomes becomes) {
        switch (becomes) {
            case Becomes::PlayersOwn:
                return playersSetBytes(row);
            case Becomes::GamesOwn:
                return ownScriptBytes(game);
            case Becomes::Shipped:
                break;
        }
        return shipped(row);
    }
};

TEST_P(FirstInstallTest, EachSetStartsFromItsSource) {
    const FirstInstallCase& c = GetParam();
    for (const GameScripts& game : kGames) {
        for (const std::size_t row : {game.pureRow, game.unpureRow}) {
            m_folder.writeFile(slashed(copyTable()[row].source), shipped(row));
            if (c.playersSets) {
                m_folder.writeFile(installedPath(copyTable()[row]), playersSetBytes(row));
            }
        }
        if (c.gameHasScripts) {
            m_folder.writeFile(game.ownScript, ownScriptBytes(game));
        }
    }

    const auto failure = installer::deployFiles(m_files, gameFolder());

    ASSERT_FALSE(failure.has_value()) << failure->message;
    for (const GameScripts& game : kGames) {
        EXPECT_EQ(m_folder.readFile(installedPath(copyTable()[game.pureRow])),
                  expectedBytes(game, game.pureRow, c.pure))
            << game.name;
        EXPECT_EQ(m_folder.readFile(installedPath(copyTable()[game.unpureRow])),
                  expectedBytes(game, game.unpureRow, c.torvane))
            << game.name;
        EXPECT_EQ(m_folder.readFile(game.ownScript),
                  c.gameHasScripts ? ownScriptBytes(game) : "<missing>")
            << game.name;
    }
    EXPECT_EQ(m_folder.hiddenEntries("game/Mods/cons"), "");
}

INSTANTIATE_TEST_SUITE_P(Sources, FirstInstallTest, ::testing::ValuesIn(kFirstInstallCases),
                         files::test_support::CaseName());

struct SampleCase {
    const char* name;
    std::string bytes;
    bool sample;
};

void PrintTo(const SampleCase& c, std::ostream* out) {
    *out << c.name;
}

class LabelledSampleTest : public ::testing::TestWithParam<SampleCase> {};

// A sample is told by its first bytes alone, however long the file is.
TEST_P(LabelledSampleTest, IsToldByItsFirstBytes) {
    TempWorkingFolder folder;
    folder.writeFile("data/unbf.con", GetParam().bytes);
    files::NativeFileSystem files;

    EXPECT_EQ(installer::isLabelledSample(files, "data\\unbf.con"), GetParam().sample);
}

INSTANTIATE_TEST_SUITE_P(
    FirstBytes, LabelledSampleTest,
    ::testing::Values(
        SampleCase{"MarkerAlone", installer::sampleMarker(), true},
        SampleCase{"MarkerStartsTheFirstLine",
                   installer::sampleMarker() + " - Torvane set, base game\r\nrem\r\n", true},
        SampleCase{"MarkerThenAMegabyte",
                   installer::sampleMarker() + std::string(std::size_t{1} << 20, 'x'), true},
        SampleCase{"Empty", "", false},
        SampleCase{"MarkerCutShort",
                   installer::sampleMarker().substr(0, installer::sampleMarker().size() - 1),
                   false},
        SampleCase{"MarkerInOtherCase", "REM KORDEX SAMPLE SCRIPT\r\n", false},
        SampleCase{"MarkerOnTheSecondLine", "rem Torvane\r\n" + installer::sampleMarker(), false},
        SampleCase{"MarkerAfterABlank", " " + installer::sampleMarker(), false},
        SampleCase{"MarkerAfterAByteOrderMark", "\xef\xbb\xbf" + installer::sampleMarker(), false},
        SampleCase{"RealScript", "rem Torvane script\r\nrun x\r\n", false}),
    files::test_support::CaseName());

#ifdef KORDEX_SAMPLES_DIR
// The samples this project ships are recognised as such.
TEST(ShippedSamples, AreRecognisedAsSamples) {
    files::NativeFileSystem files;
    for (const CopyRow& row : copyTable()) {
        if (!row.gameScriptSuffix.empty()) {
            const std::string sample = KORDEX_SAMPLES_DIR "/" + fileNameOf(row.source);
            EXPECT_TRUE(installer::isLabelledSample(files, sample)) << sample;
        }
    }
}
#endif

// A Torvane script that the distribution carries is installed without looking at the game's
// script; a sample is not, so the game's script that is no plain file stops the install there.
TEST(TorvaneSetSource, ShippedScriptNeedsNoPlainGameScriptButASampleDoes) {
    files::NativeFileSystem files;
    for (const bool samples : {false, true}) {
        TempWorkingFolder folder;
        for (std::size_t row = 0; row < copyTable().size(); ++row) {
            folder.writeFile(slashed(copyTable()[row].source),
                             samples ? sampleBytes(row) : shippedBytes(row));
        }
        folder.writeFile("game/Mods/cons/purebf.con", playersSetBytes(0));
        folder.makeFolder("game/Mods/bf1942/init.con");
        const std::string game = (folder.path() / "game").string();

        const auto failure = installer::deployFiles(files, game);

        if (samples) {
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->row, 6u);
            EXPECT_EQ(failure->errorNumber, files::error_number::PathFileAccess);
            EXPECT_EQ(folder.readFile("game/Mods/cons/unbf.con"), "<missing>");
        } else {
            ASSERT_FALSE(failure.has_value()) << failure->message;
            EXPECT_EQ(folder.readFile("game/Mods/cons/unbf.con"), shippedBytes(6));
        }
        EXPECT_EQ(folder.readFile("game/Mods/cons/purebf.con"), playersSetBytes(0));
    }
}

#ifndef _WIN32
// A shipped Torvane script is read to tell whether it is a sample: one that is no regular file
// is not waited for, and stops the install at its row.
TEST_F(DeploymentTest, ShippedTorvaneScriptThatIsAPipeStopsTheInstallAtItsRow) {
    fs::remove(m_folder.path() / "data/unx1.con");
    ASSERT_EQ(::mkfifo((m_folder.path() / "data/unx1.con").c_str(), 0600), 0);

    const auto failure = installer::deployFiles(m_files, gameFolder());

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->row, 7u);
    EXPECT_EQ(failure->errorNumber, files::error_number::PathFileAccess);
    EXPECT_EQ(
        failure->message.rfind("Can't copy unx1.con to " + inGame("Mods/cons/unx1.con") + ": ", 0),
        0u)
        << failure->message;
    EXPECT_EQ(m_folder.readFile("game/Mods/cons/unx1.con"), "<missing>");
    EXPECT_EQ(m_folder.readFile("game/Mods/cons/unbf.con"), shippedBytes(6));
}
#endif

// A game script that fails to copy is named by its whole path: "init.con" alone could be any
// of the three.
TEST_F(DeploymentTest, FailedCopyOfTheGamesScriptNamesItAndStopsBeforeTheNextRow) {
    m_folder.writeFile("game/Mods/bf1942/init.con", "the game's own script\r\n");
    FaultyFileSystem files;
    files.failOn(FaultyFileSystem::Operation::StageCopy, 1, files::error_number::DiskFull);

    const auto failure = installer::deployFiles(files, gameFolder());

    expectStoppedAtTheBaseScript(failure, files::error_number::DiskFull, "Disk full: ");
    EXPECT_EQ(m_folder.readFile("game/Mods/cons/purebf.con"), "<missing>");
    EXPECT_EQ(m_folder.readFile("game/Mods/cons/purex1.con"), "<missing>");
    EXPECT_EQ(m_folder.readFile("game/Mods/bf1942/init.con"), "the game's own script\r\n");
}

// Where the game's script is something other than a plain file, it is neither read (a pipe
// would block, a link leads elsewhere) nor passed over for the sample, which a switch would
// then put in the game's place: the install stops at that row, saying why.
struct OddGameScriptCase {
    std::string name;
    std::function<void(const fs::path&)> make;  // makes the entry at the game script's path
};

void PrintTo(const OddGameScriptCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<OddGameScriptCase> oddGameScriptCases() {
    std::vector<OddGameScriptCase> cases = {
        {"Folder", [](const fs::path& at) { fs::create_directory(at); }},
    };
#ifndef _WIN32
    cases.push_back({"Link", [](const fs::path& at) { fs::create_symlink("real.con", at); }});
    cases.push_back({"Pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }});
#endif
    return cases;
}

class OddGameScriptTest : public DeploymentTest,
                          public ::testing::WithParamInterface<OddGameScriptCase> {};

TEST_P(OddGameScriptTest, StopsTheInstallAtItsFirstSetScript) {
    m_folder.writeFile("game/Mods/XPACK1/real.con", "elsewhere\r\n");
    GetParam().make(m_folder.path() / "game/Mods/XPACK1/init.con");

    const auto failure = installer::deployFiles(m_files, gameFolder());

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->row, 1u);
    EXPECT_EQ(failure->errorNumber, files::error_number::PathFileAccess);
    EXPECT_EQ(failure->message, "Can't copy purex1.con to " + inGame("Mods/cons/purex1.con") +
                                    ": Path/File access error: the game's own script \"" +
                                    inGame("Mods/XPACK1/init.con") + "\" is not a plain file");
    EXPECT_EQ(m_folder.readFile("game/Mods/cons/purebf.con"), shippedBytes(0));
    EXPECT_EQ(m_folder.readFile("game/Mods/cons/purex1.con"), "<missing>");
    EXPECT_EQ(m_folder.readFile("game/Mods/XPACK1/real.con"), "elsewhere\r\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddGameScriptTest, ::testing::ValuesIn(oddGameScriptCases()),
                         files::test_support::CaseName());

#ifndef _WIN32
// A link or a pipe the player put in place of a set script is theirs: kept, and never opened.
TEST_F(DeploymentTest, LinkOrPipeInPlaceOfASetScriptIsKeptUnread) {
    m_folder.writeFile("game/Mods/bf1942/init.con", "the game's own script\r\n");
    m_folder.writeFile("game/Mods/cons/mine.con", "the player's own\r\n");
    const fs::path cons = m_folder.path() / "game/Mods/cons";
    fs::create_symlink("mine.con", cons / "purebf.con");
    ASSERT_EQ(::mkfifo((cons / "unbf.con").c_str(), 0600), 0);

    const auto failure = installer::deployFiles(m_files, gameFolder());

    ASSERT_FALSE(failure.has_value()) << failure->message;
    EXPECT_TRUE(fs::is_symlink(cons / "purebf.con"));
    EXPECT_EQ(fs::read_symlink(cons / "purebf.con"), "mine.con");
    EXPECT_TRUE(fs::is_fifo(cons / "unbf.con"));
    EXPECT_EQ(m_folder.readFile("game/Mods/cons/mine.con"), "the player's own\r\n");
}

// Earlier state and settings files that are no regular file are kept without being opened;
// a huge one holds a line and is kept after reading its first piece only. In a child process
// that SIGALRM ends if it hangs, with its peak memory measured.
struct HostileEarlierCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool regular;  // a regular file, which is read
};

class HostileEarlierCopies : public DeploymentTest,
                             public ::testing::WithParamInterface<HostileEarlierCase> {};

TEST_P(HostileEarlierCopies, AreKeptWithoutWaitingOrReadingThemWhole) {
    installEarlierCopies();
    const std::array<const char*, 2> files = {"game/Mods/cons/stat.inf",
                                              "game/Mods/cons/settings.ini"};
    for (const char* file : files) {
        GetParam().make(m_folder.path() / file);
    }
    const std::optional<std::string> result = files::test_support::resultOfChild(
        [&] {
            const long before = files::test_support::peakMemoryKiB();
            const auto failure = installer::deployFiles(m_files, gameFolder());
            return (failure ? failure->message : std::string("done")) + "\n" +
                   std::to_string(files::test_support::peakMemoryKiB() - before);
        },
        60);
    ASSERT_TRUE(result.has_value()) << "the deployment hung, aborted or crashed";
    const std::size_t lastLine = result->rfind('\n') + 1;
    EXPECT_EQ(result->substr(0, lastLine), "done\n");
    EXPECT_LT(std::stol(result->substr(lastLine)), 32 * 1024) << "KiB more at the peak";
    for (std::size_t row = 0; row < copyTable().size(); ++row) {
        const std::string target = installedPath(copyTable()[row]);
        switch (copyTable()[row].whenPresent) {
            case installer::WhenPresent::KeepWithALine: {
                const fs::file_status status = fs::symlink_status(m_folder.path() / target);
                EXPECT_EQ(status.type() == fs::file_type::regular, GetParam().regular) << target;
                if (GetParam().regular) {
                    EXPECT_EQ(fs::file_size(m_folder.path() / target), std::size_t{2} << 30);
                }
                break;
            }
            case installer::WhenPresent::Keep:
                EXPECT_EQ(m_folder.readFile(target), earlierBytes(row)) << target;
                break;
            case installer::WhenPresent::Replace:
                EXPECT_EQ(m_folder.readFile(target), shippedBytes(row)) << target;
                break;
        }
    }
    EXPECT_EQ(m_folder.hiddenEntries("game/Mods/cons"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileEarlierCopies,
    ::testing::Values(HostileEarlierCase{"Fifo",
                                         [](const fs::path& file) {
                                             files::test_support::makeSpecialFile(
                                                 file, files::test_support::SpecialFile::Fifo);
                                         },
                                         false},
                      HostileEarlierCase{
                          "LinkToDevZero",
                          [](const fs::path& file) {
                              files::test_support::makeSpecialFile(
                                  file, files::test_support::SpecialFile::SymlinkToDevZero);
                          },
                          false},
                      HostileEarlierCase{"Socket",
                                         [](const fs::path& file) {
                                             files::test_support::makeSpecialFile(
                                                 file, files::test_support::SpecialFile::Socket);
                                         },
                                         false},
                      HostileEarlierCase{"Sparse2GiB",
                                         [](const fs::path& file) {
                                             files::test_support::makeLargeFile(
                                                 file, std::size_t{2} << 30, '\0', "");
                                         },
                                         true}),
    files::test_support::CaseName());
#endif

TEST_F(DeploymentTest, GameFolderWithoutModsFolderFailsAtTheFirstCopyNamingTheFolder) {
    fs::remove_all(m_folder.path() / "game" / "Mods");

    const auto failure = installer::deployFiles(m_files, gameFolder());

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->row, 0u);
    EXPECT_EQ(failure->errorNumber, files::error_number::PathNotFound);
    // The folders that exist as the disk spells them, the rest as written; the target once.
    EXPECT_EQ(failure->message, "Can't copy purebf.con to " + inGame("mods/cons/purebf.con") +
                                    ": Path not found: there is no folder \"mods\"")
        << failure->message;
    EXPECT_NE(failure->message.find("\"mods\""), std::string::npos) << failure->message;
    // Nothing was created in the game folder: the cons folder needs its parent.
    EXPECT_TRUE(entriesOf(m_folder.path() / "game").empty());
}

TEST_F(DeploymentTest, MissingGameFolderFailsAtTheFirstCopyNamingTheFolder) {
    const auto failure = installer::deployFiles(m_files, gameFolder() + "\\Battlefield 1942");

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->row, 0u);
    EXPECT_EQ(failure->errorNumber, files::error_number::PathNotFound);
    EXPECT_NE(failure->message.find("\"Battlefield 1942\""), std::string::npos) << failure->message;
}

TEST_F(DeploymentTest, CopyAgainAfterTheCauseIsFixedCompletesTheInstallation) {
    fs::remove_all(m_folder.path() / "game" / "Mods");
    ASSERT_TRUE(installer::deployFiles(m_files, gameFolder()).has_value());

    m_folder.makeFolder("game/Mods");
    const auto failure = installer::deployFiles(m_files, gameFolder());

    ASSERT_FALSE(failure.has_value()) << failure->message;
    expectShippedFiles();
}

TEST_F(DeploymentTest, MakeConsFolderCreatesTheOneFolder) {
    installer::makeConsFolder(m_files, gameFolder());

    EXPECT_TRUE(fs::is_directory(m_folder.path() / "game" / "Mods" / "cons"));
    EXPECT_TRUE(entriesOf(m_folder.path() / "game" / "Mods" / "cons").empty());
}

TEST_F(DeploymentTest, MakeConsFolderIgnoresAnExistingFolderAndKeepsItsFiles) {
    m_folder.writeFile("game/Mods/cons/stat.inf", "011\r\n");

    EXPECT_FALSE(installer::makeConsFolder(m_files, gameFolder()).has_value());

    EXPECT_EQ(m_folder.readFile("game/Mods/cons/stat.inf"), "011\r\n");
}

TEST_F(DeploymentTest, MakeConsFolderIgnoresAMissingModsFolderAndCreatesNoParents) {
    fs::remove_all(m_folder.path() / "game" / "Mods");

    EXPECT_FALSE(installer::makeConsFolder(m_files, gameFolder()).has_value());

    EXPECT_TRUE(entriesOf(m_folder.path() / "game").empty());
}

// A cons folder that cannot be made for another reason than one already there or no mods
// folder (a read-only disk, no permission, a full disk) fails the copy with that reason, not
// with the missing folder the first copy would find.
TEST_F(DeploymentTest, ConsFolderThatCannotBeMadeFailsWithItsReason) {
    for (const int number :
         {files::error_number::PermissionDenied, files::error_number::DiskFull}) {
        FaultyFileSystem files;
        files.failFolderMaking(number);
        const auto failure = installer::deployFiles(files, gameFolder());
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->row, 0U);
        EXPECT_EQ(failure->errorNumber, number);
        EXPECT_NE(failure->message.find("cannot create the folder"), std::string::npos)
            << failure->message;
        EXPECT_EQ(failure->message.find("there is no folder"), std::string::npos)
            << failure->message;
        EXPECT_FALSE(fs::exists(m_folder.path() / "game" / "Mods" / "cons"));
    }
}

#ifndef _WIN32
// A game folder where setup cannot make or look at the cons folder, as a player finds it.
struct UnwritableGameCase {
    std::string name;
    // Whether the game folder is a file system of its own, mounted read-only once laid out.
    bool readOnly;
    // Lays out the game folder in the working folder; returns it as the player would choose it.
    std::string (*layOut)(const TempWorkingFolder& folder);
    int errorNumber;
    const char* reason;  // the system's own words, in the message
};

void PrintTo(const UnwritableGameCase& c, std::ostream* out) {
    *out << c.name;
}

// The game's Mods folder, with its cons folder from an earlier installation or without one.
std::string gameWithMods(const TempWorkingFolder& folder, bool withCons) {
    folder.makeFolder("game/Mods/bf1942");
    if (withCons) {
        folder.writeFile("game/Mods/cons/stat.inf", earlierBytes(5));
    }
    return (folder.path() / "game").string();
}

class UnwritableGameTest : public DeploymentTest,
                           public ::testing::WithParamInterface<UnwritableGameCase> {
  protected:
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(m_folder.path() / "game" / "Mods", fs::perms::owner_all, ignored);
    }
};

// Setup into a game folder it cannot write or look into fails at the first row with the
// system's reason, never sending the player to look for a folder that may well be there; run
// in a process of its own (a mount namespace for a read-only game folder, and permission bits
// heeded as a player's programs heed them).
TEST_P(UnwritableGameTest, FailsAtTheFirstRowNamingTheReason) {
    const UnwritableGameCase& c = GetParam();
    const fs::path game = m_folder.path() / "game";
    fs::remove_all(game);
    fs::create_directory(game);
    const std::optional<std::string> outcome = files::test_support::resultOfChild(
        [&]() -> std::string {
            if (c.readOnly && (::unshare(CLONE_NEWNS) != 0 ||
                               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                               ::mount("kordex-test", game.c_str(), "tmpfs", 0, nullptr) != 0)) {
                return "skip";
            }
            const std::string gameFolder = c.layOut(m_folder);
            if ((c.readOnly &&
                 ::mount(nullptr, game.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) ||
                !files::test_support::honourPermissionBits()) {
                return "skip";
            }
            const auto failure = installer::deployFiles(m_files, gameFolder);
            if (!failure) {
                return "installed";
            }
            return std::to_string(failure->row) + " " + std::to_string(failure->errorNumber) + " " +
                   failure->message;
        },
        10);
    ASSERT_TRUE(outcome.has_value());
    if (*outcome == "skip") {
        GTEST_SKIP() << "no mount namespace of its own, or permission bits not heeded: not root";
    }
    const std::string start = "0 " + std::to_string(c.errorNumber) + " " +
                              std::string(installer::messages::kCannotCopy) + "purebf.con to ";
    EXPECT_EQ(outcome->rfind(start, 0), 0U) << *outcome;
    EXPECT_NE(outcome->find(std::string("(") + c.reason + ")"), std::string::npos) << *outcome;
    EXPECT_EQ(outcome->find("there is no folder"), std::string::npos) << *outcome;
    EXPECT_EQ(outcome->find("does not exist"), std::string::npos) << *outcome;
}

INSTANTIATE_TEST_SUITE_P(
    Games, UnwritableGameTest,
    ::testing::Values(
        UnwritableGameCase{
            "ReadOnlyWithoutConsFolder", true,
            [](const TempWorkingFolder& folder) { return gameWithMods(folder, false); },
            files::error_number::PermissionDenied, "Read-only file system"},
        UnwritableGameCase{
            "ReadOnlyWithConsFolder", true,
            [](const TempWorkingFolder& folder) { return gameWithMods(folder, true); },
            files::error_number::PermissionDenied, "Read-only file system"},
        UnwritableGameCase{"ModsFolderWithoutSearchPermission", false,
                           [](const TempWorkingFolder& folder) {
                               std::string game = gameWithMods(folder, true);
                               fs::permissions(folder.path() / "game" / "Mods",
                                               fs::perms::owner_read | fs::perms::owner_write);
                               return game;
                           },
                           files::error_number::PermissionDenied, "Permission denied"},
        UnwritableGameCase{"DeeperThanPathMax", false,
                           [](const TempWorkingFolder& folder) {
                               fs::current_path(folder.path() / "game");
                               const std::string deep = files::test_support::makeDeepFolders(
                                   4096, [] { fs::create_directories("Mods/cons"); });
                               fs::current_path(folder.path());
                               return (folder.path() / "game").string() + "/" + deep;
                           },
                           files::error_number::BadFileName, "File name too long"}),
    files::test_support::CaseName());
#endif

TEST_F(DeploymentTest, SetupCheckPassesWhenTheDataFolderHoldsTheStateFile) {
    EXPECT_NO_THROW(installer::checkSetupFiles(m_files));
}

struct SetupCheckCase {
    std::string name;
    std::string removed;  // slash-separated, relative to the working directory
    int errorNumber;
};

void PrintTo(const SetupCheckCase& c, std::ostream* out) {
    *out << c.name;
}

class SetupCheckTest : public DeploymentTest,
                       public ::testing::WithParamInterface<SetupCheckCase> {};

TEST_P(SetupCheckTest, FailsWithoutCreatingTheFile) {
    fs::remove_all(m_folder.path() / fs::path(GetParam().removed));

    EXPECT_EQ(files::test_support::errorNumberOf([&] { installer::checkSetupFiles(m_files); }),
              GetParam().errorNumber);
    EXPECT_EQ(m_folder.readFile("data/stat.inf"), "<missing>");
}

INSTANTIATE_TEST_SUITE_P(Missing, SetupCheckTest,
                         ::testing::Values(SetupCheckCase{"StateFile", "data/stat.inf",
                                                          files::error_number::FileNotFound},
                                           SetupCheckCase{"DataFolder", "data",
                                                          files::error_number::PathNotFound}),
                         files::test_support::CaseName());

// A copy that fails at row k of the table, for each k and each way a copy can fail.
enum class Fault {
    MissingSource,  // the shipped file is not in the data folder
    WriteFails,     // writing the new copy beside its target fails (a full disk)
    ReplaceFails,   // putting the new copy over an earlier installation's file fails
};

struct FailedCopyCase {
    std::string name;
    std::size_t row;
    Fault fault;
};

void PrintTo(const FailedCopyCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<FailedCopyCase> failedCopyCases() {
    std::vector<FailedCopyCase> cases;
    for (std::size_t row = 0; row < copyTable().size(); ++row) {
        const std::string base = fileNameOf(copyTable()[row].source);
        std::string tag;
        for (char c : base) {
            tag += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        const std::string prefix = "Row" + std::to_string(row + 1) + "_" + tag + "_";
        cases.push_back({prefix + "MissingSource", row, Fault::MissingSource});
        cases.push_back({prefix + "WriteFails", row, Fault::WriteFails});
        // Only the switcher and the readme replace an earlier installation's copy.
        if (copyTable()[row].whenPresent == installer::WhenPresent::Replace) {
            cases.push_back({prefix + "ReplaceFails", row, Fault::ReplaceFails});
        }
    }
    return cases;
}

class FailedCopyTest : public DeploymentTest, public ::testing::WithParamInterface<FailedCopyCase> {
  protected:
    // How many copies there are up to and including `row`, in a run over an earlier
    // installation or a fresh one.
    static int copiesUpTo(std::size_t row, bool overEarlier) {
        int copies = 0;
        for (std::size_t i = 0; i <= row; ++i) {
            if (!overEarlier || copyTable()[i].whenPresent == installer::WhenPresent::Replace) {
                ++copies;
            }
        }
        return copies;
    }
};

TEST_P(FailedCopyTest, StopsAtThatRowLeavingEarlierRowsCopiedAndNoLaterOne) {
    const FailedCopyCase& c = GetParam();
    const bool overEarlier = c.fault == Fault::ReplaceFails;
    if (overEarlier) {
        installEarlierCopies();
    }
    FaultyFileSystem files;
    int expectedNumber = 0;
    switch (c.fault) {
        case Fault::MissingSource:
            fs::remove(m_folder.path() / slashed(copyTable()[c.row].source));
            expectedNumber = files::error_number::FileNotFound;
            break;
        case Fault::WriteFails:
            expectedNumber = files::error_number::DiskFull;
            files.failOn(FaultyFileSystem::Operation::StageCopy, copiesUpTo(c.row, overEarlier),
                         expectedNumber);
            break;
        case Fault::ReplaceFails:
            expectedNumber = files::error_number::PermissionDenied;
            files.failOn(FaultyFileSystem::Operation::MoveOver, copiesUpTo(c.row, overEarlier),
                         expectedNumber);
            break;
    }

    const auto failure = installer::deployFiles(files, gameFolder());

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->row, c.row);
    EXPECT_EQ(failure->errorNumber, expectedNumber);
    const CopyRow& failed = copyTable()[c.row];
    EXPECT_EQ(failure->message.rfind(
                  std::string(installer::messages::kCannotCopy) + fileNameOf(failed.source) +
                      " to " + files::shownPath(installer::copyTarget(gameFolder(), failed)) + ": ",
                  0),
              0u)
        << failure->message;
    EXPECT_NE(failure->message.find(files::describeErrorNumber(expectedNumber)), std::string::npos)
        << failure->message;
    // Only the switcher's own program, refused, says how to end the switcher that may run it.
    const bool programRefused = failed.targetSuffix == "\\mods\\" + installer::switcherFileName() &&
                                expectedNumber == files::error_number::PermissionDenied;
    EXPECT_EQ(
        failure->message.find(installer::messages::kSwitcherMayBeRunning) != std::string::npos,
        programRefused)
        << failure->message;

    for (std::size_t row = 0; row < copyTable().size(); ++row) {
        const std::string installed = m_folder.readFile(installedPath(copyTable()[row]));
        const std::string untouched = overEarlier ? earlierBytes(row) : "<missing>";
        if (row < c.row) {
            const bool kept =
                overEarlier && copyTable()[row].whenPresent != installer::WhenPresent::Replace;
            EXPECT_EQ(installed, kept ? earlierBytes(row) : shippedBytes(row)) << "row " << row;
        } else {
            // The failed row too: its target holds all of its old content or nothing.
            EXPECT_EQ(installed, untouched) << "row " << row;
        }
    }
    EXPECT_EQ(m_folder.hiddenEntries("game/Mods"), "");
    EXPECT_EQ(m_folder.hiddenEntries("game/Mods/cons"), "");
}

INSTANTIATE_TEST_SUITE_P(EachRow, FailedCopyTest, ::testing::ValuesIn(failedCopyCases()),
                         files::test_support::CaseName());

// ---- Links out of the game folder ----
//
// Setup may run with more rights than whoever can write in the game folder (elevated, on
// Windows): what they put there must not lead it to write or read anywhere else.

namespace links {

using files::test_support::SymbolicLink;

// A folder "elsewhere" beside the game folder, as another program's or a private one, with a
// readme and a cons folder of its own.
class LinkedGameTest : public DeploymentTest {
  protected:
    LinkedGameTest() {
        m_folder.writeFile("elsewhere/readme.txt", "not setup's");
        m_folder.writeFile("elsewhere/cons/keep.txt", "not setup's");
        m_folder.writeFile("elsewhere/secret.con", "private");
    }

    fs::path at(const std::string& relative) const { return m_folder.path() / relative; }
    // Makes `link` a link to `target`, both in the working folder; false when it cannot be.
    bool link(const std::string& target, const std::string& link) {
        m_links.push_back(std::make_unique<SymbolicLink>(at(target), at(link)));
        return m_links.back()->made();
    }

    // Nothing of the folder elsewhere was written, made or replaced.
    void expectElsewhereUntouched() const {
        EXPECT_EQ(entriesOf(at("elsewhere")),
                  (std::vector<std::string>{"cons", "readme.txt", "secret.con"}));
        EXPECT_EQ(entriesOf(at("elsewhere/cons")), std::vector<std::string>{"keep.txt"});
        EXPECT_EQ(m_folder.readFile("elsewhere/readme.txt"), "not setup's");
    }

    std::vector<std::unique_ptr<SymbolicLink>> m_links;  // removed before the folder
};

struct LinkedFolderCase {
    std::string name;
    std::string folder;  // of the game, put aside for a link
    std::string target;  // where the link leads
};

std::vector<LinkedFolderCase> linkedFolderCases() {
    return {
        {"ModsLinkedElsewhere", "game/Mods", "elsewhere"},
        {"ConsLinkedElsewhere", "game/Mods/cons", "elsewhere/cons"},
    };
}

class LinkedFolderTest : public LinkedGameTest,
                         public ::testing::WithParamInterface<LinkedFolderCase> {};

TEST_P(LinkedFolderTest, IsRefusedBeforeAnythingIsWritten) {
    const LinkedFolderCase& row = GetParam();
    m_folder.makeFolder("game/Mods/cons");
    fs::rename(at(row.folder), at(row.folder + ".moved"));
    ASSERT_TRUE(link(row.target, row.folder));

    const auto failure = installer::deployFiles(m_files, gameFolder());

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->row, 0u);
    EXPECT_EQ(failure->errorNumber, files::error_number::PathFileAccess);
    EXPECT_EQ(failure->message, "Can't copy purebf.con to " + inGame("Mods/cons/purebf.con") +
                                    ": Path/File access error: \"" +
                                    inGame(row.folder.substr(std::string("game/").size())) + "\"" +
                                    std::string(installer::messages::kLinkedFolder))
        << failure->message;
    expectElsewhereUntouched();
}

INSTANTIATE_TEST_SUITE_P(Folders, LinkedFolderTest, ::testing::ValuesIn(linkedFolderCases()),
                         files::test_support::CaseName());

// The Mods folder moved aside and a link put in its place once setup has begun: every file
// still goes into the folder setup opened (on Windows, a folder setup holds cannot be moved).
TEST_F(LinkedGameTest, ModsSwappedForALinkWhileCopyingLeavesTheOtherFolderAlone) {
    FaultyFileSystem files;
    bool moved = false;
    files.beforeCallOf(FaultyFileSystem::Operation::Lock, 1, [&] {
        std::error_code error;
        fs::rename(at("game/Mods"), at("game/Mods.moved"), error);
        moved = !error && link("elsewhere", "game/Mods");
    });

    const auto failure = installer::deployFiles(files, gameFolder());

    ASSERT_FALSE(failure.has_value()) << failure->message;
#ifdef _WIN32
    EXPECT_FALSE(moved) << "a folder setup holds was moved";
#else
    EXPECT_TRUE(moved);
#endif
    const std::string installed = moved ? "game/Mods.moved" : "game/Mods";
    for (std::size_t row = 0; row < copyTable().size(); ++row) {
        const std::string path = installedPath(copyTable()[row]);
        EXPECT_EQ(m_folder.readFile(installed + path.substr(std::string("game/Mods").size())),
                  shippedBytes(row))
            << path;
    }
    expectElsewhereUntouched();
}

// The game's own script, looked at and then read: what is read is what was looked at, a plain
// file inside the game folder.
struct GameScriptLinkCase {
    std::string name;
    bool swappedAfterTheLook = false;  // or the mod folder linked elsewhere from the start
    std::string reason;                // a part of the failure's message
};

std::vector<GameScriptLinkCase> gameScriptLinkCases() {
    return {
        {"SwappedForALinkAfterTheLook", true, "it is a symbolic link"},
        {"ModFolderLinkedOutsideTheGame", false, "outside the game folder"},
    };
}

class GameScriptLinkTest : public LinkedGameTest,
                           public ::testing::WithParamInterface<GameScriptLinkCase> {};

TEST_P(GameScriptLinkTest, IsNotReadAndStopsTheInstallAtItsRow) {
    const GameScriptLinkCase& row = GetParam();
    m_folder.writeFile("game/Mods/bf1942/init.con", "the game's own script\r\n");
    FaultyFileSystem files;
    if (row.swappedAfterTheLook) {
        files.beforeCallOf(FaultyFileSystem::Operation::StageCopy, 1, [&] {
            fs::remove(at("game/Mods/bf1942/init.con"));
            ASSERT_TRUE(link("elsewhere/secret.con", "game/Mods/bf1942/init.con"));
        });
    } else {
        m_folder.writeFile("elsewhere/bf1942/init.con", "private");
        fs::remove_all(at("game/Mods/bf1942"));
        ASSERT_TRUE(link("elsewhere/bf1942", "game/Mods/bf1942"));
    }

    const auto failure = installer::deployFiles(files, gameFolder());

    expectStoppedAtTheBaseScript(failure, files::error_number::PathFileAccess, "");
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->message.find(row.reason), std::string::npos) << failure->message;
    EXPECT_EQ(m_folder.readFile("game/Mods/cons/purebf.con"), "<missing>");
    EXPECT_EQ(m_folder.hiddenEntries("game/Mods/cons"), "");
    EXPECT_EQ(m_folder.readFile("elsewhere/secret.con"), "private");
}

INSTANTIATE_TEST_SUITE_P(Scripts, GameScriptLinkTest, ::testing::ValuesIn(gameScriptLinkCases()),
                         files::test_support::CaseName());

}  // namespace links

}  // namespace
