/*
 * Checks the installer's copy table and the functions that work from it against real files in a
 * temporary working folder. The fixture lays out the shipped files and a game folder before each
 * test; a test then changes that layout, runs an installer function and compares what is on disk
 * with the bytes written earlier. Where the order of calls or a failing write matters,
 * FaultyFileSystem stands in for the native file system, logging calls and failing at a chosen
 * one. The last suite builds its cases from the table itself, so a new row brings its own failure
 * cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "installer/core/deployment.h"
#include "installer/core/messages.h"
#include "installer/tests/installed_files.h"
#include "platform/native_file_system.h"
#include "platform/runtime_error.h"
#include "platform/testing/case_name.h"
#include "platform/testing/error_number_of.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using installer::CopyRow;
using installer::CopyTable;
using installer::testing::installedPath;
using installer::testing::shippedBytes;
using installer::testing::slashed;
using platform::testing::FaultyFileSystem;
using platform::testing::TempWorkingFolder;

// For "data\purebf.con" the last backslash is at index 4, so the name starts at 5. Without a
// backslash find_last_of gives npos, which plus 1 wraps to 0, and the whole string comes back.
std::string fileNameOf(const std::string& programPath) {
    return programPath.substr(programPath.find_last_of('\\') + 1);
}

// The row number makes each file's content different, so a copy that landed on the wrong row's
// target would show.
std::string earlierBytes(std::size_t row) {
    return "earlier installation, row " + std::to_string(row) + "\r\n";
}

// Lists one level only, and throws if the folder does not exist.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator has no fixed order; sorting lets tests compare with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// The installer's working directory: the data folder with the ten shipped files, and a game
// folder with its Mods folder and the base game's script.
class DeploymentTest : public ::testing::Test {
  protected:
    // Runs anew for each test, since GoogleTest builds a fresh fixture object every time. There is
    // no cons folder yet.
    DeploymentTest() {
        for (std::size_t row = 0; row < CopyTable().size(); ++row) {
            m_folder.writeFile(slashed(CopyTable()[row].source), shippedBytes(row));
        }
        // This file stands for the game's own content: tests read it back to see that an
        // installation leaves it alone. Its folder is spelt "Mods", while the table writes "mods".
        m_folder.writeFile("game/Mods/bf1942/init.con", "the game's own script\r\n");
    }

    // Ends without a separator, because each target suffix in the table begins with a backslash.
    std::string gameFolder() const { return (m_folder.path() / "game").string(); }

    // An earlier installation: every file of the table in place with other content.
    void installEarlierCopies() const {
        for (std::size_t row = 0; row < CopyTable().size(); ++row) {
            m_folder.writeFile(installedPath(CopyTable()[row]), earlierBytes(row));
        }
    }

    // Besides the content of each target, this looks for hidden leftovers in both folders that
    // receive files.
    void expectFreshInstall() const {
        for (std::size_t row = 0; row < CopyTable().size(); ++row) {
            EXPECT_EQ(m_folder.readFile(installedPath(CopyTable()[row])), shippedBytes(row))
                << CopyTable()[row].source;
        }
        EXPECT_EQ(m_folder.hiddenEntries("game/Mods"), "");
        EXPECT_EQ(m_folder.hiddenEntries("game/Mods/cons"), "");
    }

    TempWorkingFolder m_folder;
    platform::NativeFileSystem m_files;
};

// The table is spelt out here because the other tests take their expected paths from CopyTable()
// and would follow a wrong entry without noticing.
TEST(CopyTableTest, ListsTheTenFilesInTheirOrder) {
    const std::string& exe = installer::SwitcherFileName();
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
    // Comparing one list of pairs covers sources, targets, order and number of rows at once.
    std::vector<std::pair<std::string, std::string>> actual;
    for (const CopyRow& row : CopyTable()) {
        actual.emplace_back(row.source, row.targetSuffix);
    }
    EXPECT_EQ(actual, expected);
}

TEST(CopyTableTest, SwitcherFileNameFollowsThePlatform) {
#ifdef _WIN32
    EXPECT_EQ(installer::SwitcherFileName(), "kordex.exe");
#else
    EXPECT_EQ(installer::SwitcherFileName(), "kordex");
#endif
}

// These two rows behave differently on a reinstall, so a flag set on another row would leave an
// outdated file in place.
TEST(CopyTableTest, OnlyTheStateAndSettingsFilesKeepAnEarlierCopy) {
    std::set<std::string> kept;
    for (const CopyRow& row : CopyTable()) {
        if (row.keepExisting) {
            kept.insert(row.targetSuffix);
        }
    }
    EXPECT_EQ(kept,
              (std::set<std::string>{"\\mods\\cons\\stat.inf", "\\mods\\cons\\settings.ini"}));
}

// The target is formed by joining strings, with no clean-up of separators: a folder that ends in a
// backslash gives two in a row, and an empty folder gives the bare suffix.
TEST(CopyTableTest, TargetIsTheGameFolderFollowedByTheSuffixAsPlainText) {
    const CopyRow& row = CopyTable()[0];
    EXPECT_EQ(installer::CopyTarget("C:\\Games\\BF", row), "C:\\Games\\BF\\mods\\cons\\purebf.con");
    EXPECT_EQ(installer::CopyTarget("C:\\Games\\BF\\", row),
              "C:\\Games\\BF\\\\mods\\cons\\purebf.con");
    EXPECT_EQ(installer::CopyTarget("", row), "\\mods\\cons\\purebf.con");
}

// The cons folder does not exist beforehand, so DeployFiles has to create it. The two directory
// listings also show that nothing beyond the expected files appears.
TEST_F(DeploymentTest, FreshInstallCopiesEveryShippedFileByteForByte) {
    const auto failure = installer::DeployFiles(m_files, gameFolder());

    // The streamed message is evaluated only if the assertion fails, which is just when the
    // optional holds a failure to read from.
    ASSERT_FALSE(failure.has_value()) << failure->message;
    expectFreshInstall();
    EXPECT_EQ(
        entriesOf(m_folder.path() / "game" / "Mods"),
        (std::vector<std::string>{"bf1942", "cons", installer::SwitcherFileName(), "readme.txt"}));
    EXPECT_EQ(entriesOf(m_folder.path() / "game" / "Mods" / "cons"),
              (std::vector<std::string>{"purebf.con", "purex1.con", "purex2.con", "settings.ini",
                                        "stat.inf", "unbf.con", "unx1.con", "unx2.con"}));
    EXPECT_EQ(m_folder.readFile("game/Mods/bf1942/init.con"), "the game's own script\r\n");
}

// On a file system that tells case apart, the table's "mods" does not match the game's "Mods" by
// itself.
TEST_F(DeploymentTest, FindsTheGamesModsFolderWithoutRegardToCase) {
    ASSERT_FALSE(installer::DeployFiles(m_files, gameFolder()).has_value());

    // No second, lower-case "mods" folder beside the game's "Mods".
    EXPECT_EQ(entriesOf(m_folder.path() / "game"), (std::vector<std::string>{"Mods"}));
}

#ifndef _WIN32
TEST_F(DeploymentTest, InstalledSwitcherStaysExecutable) {
    const fs::path shipped = m_folder.path() / "data" / installer::SwitcherFileName();
    // The mode is 0750: everything for the owner, read and execute for the group.
    fs::permissions(shipped, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

    ASSERT_FALSE(installer::DeployFiles(m_files, gameFolder()).has_value());

    const fs::perms installed =
        fs::status(m_folder.path() / "game" / "Mods" / installer::SwitcherFileName()).permissions();
    // Only the owner's execute bit is required; the other bits may differ from the shipped file's.
    EXPECT_NE(installed & fs::perms::owner_exec, fs::perms::none);
}
#endif

TEST_F(DeploymentTest, TellsTheSwitchersFileNameOnceBeforeCopying) {
    FaultyFileSystem files;
    std::vector<std::string> shown;
    // A starting value that cannot pass the check for 0 below, so the test fails if the callback
    // is never called.
    std::size_t copiesBeforeShown = 99;
    installer::DeployFiles(files, gameFolder(), [&](const std::string& name) {
        shown.push_back(name);
        // The count is taken inside the callback, because after DeployFiles returns it would
        // include the copies made later.
        copiesBeforeShown =
            static_cast<std::size_t>(files.callsOf(FaultyFileSystem::Operation::StageCopy));
    });

    // A list with exactly one entry rules out a call for each row.
    EXPECT_EQ(shown, std::vector<std::string>{installer::SwitcherFileName()});
    EXPECT_EQ(copiesBeforeShown, 0u);
}

TEST_F(DeploymentTest, CopiesInTheOrderOfTheTable) {
    FaultyFileSystem files;
    ASSERT_FALSE(installer::DeployFiles(files, gameFolder()).has_value());

    std::vector<std::string> copies;
    for (const std::string& entry : files.log()) {
        // Finding the prefix at position 0 means the entry starts with it; log entries of other
        // operations are skipped.
        if (entry.rfind("stageCopy ", 0) == 0) {
            copies.push_back(entry.substr(std::string("stageCopy ").size()));
        }
    }
    std::vector<std::string> expected;
    for (const CopyRow& row : CopyTable()) {
        expected.push_back(installer::CopyTarget(gameFolder(), row));
    }
    EXPECT_EQ(copies, expected);
}

// The first log entry shows that the doubled backslash is handed on as it is, while the files
// still arrive in the usual folders.
TEST_F(DeploymentTest, TrailingBackslashInTheGameFolderStillReachesTheModsFolder) {
    FaultyFileSystem files;
    const auto failure = installer::DeployFiles(files, gameFolder() + "\\");

    ASSERT_FALSE(failure.has_value()) << failure->message;
    expectFreshInstall();
    // Stops the test here if the log is empty, since front() on an empty container is undefined.
    ASSERT_FALSE(files.log().empty());
    EXPECT_EQ(files.log().front(), "stageCopy " + gameFolder() + "\\\\mods\\cons\\purebf.con");
}

// "game" resolves because the temporary folder is the working directory during the test.
TEST_F(DeploymentTest, RelativeGameFolderIsTakenFromTheWorkingDirectory) {
    ASSERT_FALSE(installer::DeployFiles(m_files, "game").has_value());
    expectFreshInstall();
}

TEST_F(DeploymentTest, ReinstallKeepsStateAndSettingsAndReplacesEverythingElse) {
    installEarlierCopies();
    // Both kept files get a line of text, since an empty one would be replaced, as the next test
    // shows.
    m_folder.writeFile("game/Mods/cons/stat.inf", "110\r\n");
    m_folder.writeFile("game/Mods/cons/settings.ini", "C:\\Games\\Battlefield 1942\r\n");

    const auto failure = installer::DeployFiles(m_files, gameFolder());

    ASSERT_FALSE(failure.has_value()) << failure->message;
    for (std::size_t row = 0; row < CopyTable().size(); ++row) {
        const CopyRow& entry = CopyTable()[row];
        // Kept rows are left out here and compared with their own content below.
        if (!entry.keepExisting) {
            EXPECT_EQ(m_folder.readFile(installedPath(entry)), shippedBytes(row)) << entry.source;
        }
    }
    EXPECT_EQ(m_folder.readFile("game/Mods/cons/stat.inf"), "110\r\n");
    EXPECT_EQ(m_folder.readFile("game/Mods/cons/settings.ini"), "C:\\Games\\Battlefield 1942\r\n");
    EXPECT_EQ(m_folder.readFile("game/Mods/bf1942/init.con"), "the game's own script\r\n");
    EXPECT_EQ(m_folder.hiddenEntries("game/Mods/cons"), "");
}

// Keeping an earlier copy depends on its having content: an empty state or settings file counts as
// nothing to keep, so the full check for a fresh installation applies although both files existed.
TEST_F(DeploymentTest, ReinstallReplacesAStateOrSettingsFileWithoutAnyLine) {
    installEarlierCopies();
    m_folder.writeFile("game/Mods/cons/stat.inf", "");
    m_folder.writeFile("game/Mods/cons/settings.ini", "");

    ASSERT_FALSE(installer::DeployFiles(m_files, gameFolder()).has_value());

    expectFreshInstall();
}

TEST_F(DeploymentTest, GameFolderWithoutModsFolderFailsAtTheFirstCopyNamingTheFolder) {
    fs::remove_all(m_folder.path() / "game" / "Mods");

    const auto failure = installer::DeployFiles(m_files, gameFolder());

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->row, 0u);
    EXPECT_EQ(failure->errorNumber, platform::error_number::PathNotFound);
    const std::string target = gameFolder() + "\\mods\\cons\\purebf.con";
    // Position 0 again means "starts with"; the text after "Path not found" is left open.
    EXPECT_EQ(failure->message.rfind("Can't copy purebf.con to " + target + ": Path not found", 0),
              0u)
        << failure->message;
    // The quotes matter: the target path in the message already contains mods without them.
    EXPECT_NE(failure->message.find("\"mods\""), std::string::npos) << failure->message;
    // Nothing was created in the game folder: the cons folder needs its parent.
    EXPECT_TRUE(entriesOf(m_folder.path() / "game").empty());
}

// Both the game folder and the mods folder below it are missing; the message has to name the outer
// one, in quotes to tell it from the same name within the target path.
TEST_F(DeploymentTest, MissingGameFolderFailsAtTheFirstCopyNamingTheFolder) {
    const auto failure = installer::DeployFiles(m_files, gameFolder() + "\\Battlefield 1942");

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->row, 0u);
    EXPECT_EQ(failure->errorNumber, platform::error_number::PathNotFound);
    EXPECT_NE(failure->message.find("\"Battlefield 1942\""), std::string::npos) << failure->message;
}

// A failed run must leave nothing behind, on disk or in m_files, that hinders the next one.
TEST_F(DeploymentTest, CopyAgainAfterTheCauseIsFixedCompletesTheInstallation) {
    fs::remove_all(m_folder.path() / "game" / "Mods");
    ASSERT_TRUE(installer::DeployFiles(m_files, gameFolder()).has_value());

    m_folder.makeFolder("game/Mods");
    const auto failure = installer::DeployFiles(m_files, gameFolder());

    ASSERT_FALSE(failure.has_value()) << failure->message;
    expectFreshInstall();
}

TEST_F(DeploymentTest, MakeConsFolderCreatesTheOneFolder) {
    installer::MakeConsFolder(m_files, gameFolder());

    EXPECT_TRUE(fs::is_directory(m_folder.path() / "game" / "Mods" / "cons"));
    EXPECT_TRUE(entriesOf(m_folder.path() / "game" / "Mods" / "cons").empty());
}

// Calling it over an earlier installation is a normal case, so an existing folder is no error and
// its content stays.
TEST_F(DeploymentTest, MakeConsFolderIgnoresAnExistingFolderAndKeepsItsFiles) {
    m_folder.writeFile("game/Mods/cons/stat.inf", "011\r\n");

    EXPECT_NO_THROW(installer::MakeConsFolder(m_files, gameFolder()));

    EXPECT_EQ(m_folder.readFile("game/Mods/cons/stat.inf"), "011\r\n");
}

// The missing folder is not reported here; DeployFiles reports it at its first copy.
TEST_F(DeploymentTest, MakeConsFolderIgnoresAMissingModsFolderAndCreatesNoParents) {
    fs::remove_all(m_folder.path() / "game" / "Mods");

    EXPECT_NO_THROW(installer::MakeConsFolder(m_files, gameFolder()));

    EXPECT_TRUE(entriesOf(m_folder.path() / "game").empty());
}

// CheckSetupFiles is given no folder, so it looks for data in the working directory.
TEST_F(DeploymentTest, SetupCheckPassesWhenTheDataFolderHoldsTheStateFile) {
    EXPECT_NO_THROW(installer::CheckSetupFiles(m_files));
}

struct SetupCheckCase {
    std::string name;
    std::string removed;  // slash-separated, relative to the working directory
    int errorNumber;
};

// GoogleTest finds this by argument type and shows the name in its output instead of the raw bytes
// of the struct.
void PrintTo(const SetupCheckCase& c, std::ostream* out) {
    *out << c.name;
}

// Deriving from DeploymentTest gives each case the complete layout, from which it then removes one
// thing.
class SetupCheckTest : public DeploymentTest,
                       public ::testing::WithParamInterface<SetupCheckCase> {};

TEST_P(SetupCheckTest, FailsWithoutCreatingTheFile) {
    // remove_all takes a single file as well as a folder with its content, so both cases share
    // this line.
    fs::remove_all(m_folder.path() / fs::path(GetParam().removed));

    EXPECT_EQ(platform::testing::errorNumberOf([&] { installer::CheckSetupFiles(m_files); }),
              GetParam().errorNumber);
    // readFile gives "<missing>" for a file that is not there, so this catches a check that
    // creates the file by opening it.
    EXPECT_EQ(m_folder.readFile("data/stat.inf"), "<missing>");
}

// The two cases tell a missing file in an existing folder from a missing folder, which have
// different error numbers.
INSTANTIATE_TEST_SUITE_P(Missing, SetupCheckTest,
                         ::testing::Values(SetupCheckCase{"StateFile", "data/stat.inf",
                                                          platform::error_number::FileNotFound},
                                           SetupCheckCase{"DataFolder", "data",
                                                          platform::error_number::PathNotFound}),
                         platform::testing::CaseName());

// A copy that fails at row k of the table, for each k and each way a copy can fail.
enum class Fault {
    MissingSource,  // the shipped file is not in the data folder
    WriteFails,     // writing the new copy beside its target fails (a full disk)
    ReplaceFails,   // putting the new copy over an earlier installation's file fails
};

// row counts from 0 while the name counts from 1: "Row1_purebf_con_WriteFails" has row 0.
struct FailedCopyCase {
    std::string name;
    std::size_t row;
    Fault fault;
};

void PrintTo(const FailedCopyCase& c, std::ostream* out) {
    *out << c.name;
}

// Runs before the first test, when the suite is set up. Ten rows with two faults each, plus
// ReplaceFails for the eight rows that are not kept, make 28 cases.
std::vector<FailedCopyCase> failedCopyCases() {
    std::vector<FailedCopyCase> cases;
    for (std::size_t row = 0; row < CopyTable().size(); ++row) {
        const std::string base = fileNameOf(CopyTable()[row].source);
        std::string tag;
        for (char c : base) {
            // GoogleTest allows only letters, digits and underscores in case names. The cast is
            // needed because isalnum is undefined for negative char values.
            tag += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        const std::string prefix = "Row" + std::to_string(row + 1) + "_" + tag + "_";
        cases.push_back({prefix + "MissingSource", row, Fault::MissingSource});
        cases.push_back({prefix + "WriteFails", row, Fault::WriteFails});
        // An earlier installation's state and settings files are kept, not replaced.
        if (!CopyTable()[row].keepExisting) {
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
            // A kept file causes no copy, so over an earlier installation the call number falls
            // behind the row. For unbf.con, row 6, a fresh run counts 7 copies; over earlier files
            // settings.ini and stat.inf drop out and it is 5.
            if (!(overEarlier && CopyTable()[i].keepExisting)) {
                ++copies;
            }
        }
        return copies;
    }
};

// Each case causes one failure at its row, then checks the reported failure and the state of the
// whole table on disk.
TEST_P(FailedCopyTest, StopsAtThatRowLeavingEarlierRowsCopiedAndNoLaterOne) {
    const FailedCopyCase& c = GetParam();
    // Only a replacement needs files already in place; the other two faults run on a fresh game
    // folder.
    const bool overEarlier = c.fault == Fault::ReplaceFails;
    if (overEarlier) {
        installEarlierCopies();
    }
    FaultyFileSystem files;
    int expectedNumber = 0;
    switch (c.fault) {
        case Fault::MissingSource:
            // This fault is real, so the file system needs no arranged failure.
            fs::remove(m_folder.path() / slashed(CopyTable()[c.row].source));
            expectedNumber = platform::error_number::FileNotFound;
            break;
        case Fault::WriteFails:
            expectedNumber = platform::error_number::DiskFull;
            // failOn takes the number of the call that is to fail, counted from 1, not the row.
            files.failOn(FaultyFileSystem::Operation::StageCopy, copiesUpTo(c.row, overEarlier),
                         expectedNumber);
            break;
        case Fault::ReplaceFails:
            expectedNumber = platform::error_number::PermissionDenied;
            // A replaced row makes one such move, so the count of copies also picks the right
            // move.
            files.failOn(FaultyFileSystem::Operation::MoveOver, copiesUpTo(c.row, overEarlier),
                         expectedNumber);
            break;
    }

    const auto failure = installer::DeployFiles(files, gameFolder());

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->row, c.row);
    EXPECT_EQ(failure->errorNumber, expectedNumber);
    const CopyRow& failed = CopyTable()[c.row];
    EXPECT_EQ(failure->message.rfind(std::string(installer::messages::kCannotCopy) +
                                         fileNameOf(failed.source) + " to " +
                                         installer::CopyTarget(gameFolder(), failed) + ": ",
                                     0),
              0u)
        << failure->message;
    EXPECT_NE(failure->message.find(platform::describeErrorNumber(expectedNumber)),
              std::string::npos)
        << failure->message;

    for (std::size_t row = 0; row < CopyTable().size(); ++row) {
        const std::string installed = m_folder.readFile(installedPath(CopyTable()[row]));
        // What a target holds if the run has not changed it: the earlier content, or no file at
        // all.
        const std::string untouched = overEarlier ? earlierBytes(row) : "<missing>";
        if (row < c.row) {
            // A kept row before the failed one counts as done, yet still has its earlier bytes.
            const bool kept = overEarlier && CopyTable()[row].keepExisting;
            EXPECT_EQ(installed, kept ? earlierBytes(row) : shippedBytes(row)) << "row " << row;
        } else {
            // The failed row too: its target holds all of its old content or nothing.
            EXPECT_EQ(installed, untouched) << "row " << row;
        }
    }
    // The new copy is first written beside its target, so a failed run must also remove that
    // unfinished file.
    EXPECT_EQ(m_folder.hiddenEntries("game/Mods"), "");
    EXPECT_EQ(m_folder.hiddenEntries("game/Mods/cons"), "");
}

INSTANTIATE_TEST_SUITE_P(EachRow, FailedCopyTest, ::testing::ValuesIn(failedCopyCases()),
                         platform::testing::CaseName());

}  // namespace
