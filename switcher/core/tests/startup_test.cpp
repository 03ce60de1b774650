/*
 * Reads a switcher's two start-up files, cons/stat.inf and cons/settings.ini, from a Mods folder
 * fixture and checks what is left in memory and on the disk. A test lays out the files, calls
 * readStartupFiles(), and then looks at the state, the game folder and the start-up notice, or
 * catches the error and hands it to startupFailureFor(), which decides on the message and whether
 * the program ends. The journal tests plant cons/switch.jnl before a start and expect it to be
 * moved to a name with .unknown instead of being acted on. Writing the game folder back is checked
 * last.
 */
#include <gtest/gtest.h>

#include "files/program_path.h"
#include "files/runtime_error.h"
#include "files/testing/case_name.h"
#include "files/testing/error_number_of.h"
#include "switcher/core/messages.h"
#include "switcher/core/testing/mods_folder.h"

namespace switcher {
namespace {

using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL

using test_support::State;
namespace error_number = files::error_number;

using namespace std::string_literals;
// Not the same as an empty string: "" leaves an empty file, which makes start-up ask for the game
// folder, while a file that is not there makes it fail.
const std::optional<std::string> kMissing;

struct StartupCase {
    const char* name;
    std::optional<std::string> stateFile;     // kMissing: no file
    std::optional<std::string> settingsFile;  // kMissing: no file
    int errorNumber;                          // 0: no failure
    bool asksForGameDir;
    SwitchState state;
    const char* gameDir;
};

class StartupFiles : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupFiles, ReadStateAndGameFolder) {
    const StartupCase& c = GetParam();
    test_support::ModsFolder mods;
    // Brings one file to the row's content, or takes away whatever the fixture put there; removing
    // a file that does not exist is no error.
    const auto place = [&](const std::optional<std::string>& content, const char* file) {
        if (content) {
            mods.folder.writeFile(file, *content);
        } else {
            std::filesystem::remove(mods.folder.path() / file);
        }
    };
    place(c.stateFile, "cons/stat.inf");
    place(c.settingsFile, "cons/settings.ini");
    Switcher switcher(mods.files, "support");

    // Stays false when readStartupFiles() throws, since the assignment is then skipped; the rows
    // with an error number therefore expect false.
    bool asks = false;
    EXPECT_EQ(files::test_support::errorNumberOf([&] { asks = switcher.readStartupFiles(); }),
              c.errorNumber);
    EXPECT_EQ(asks, c.asksForGameDir);
    // Checked after a failure too: with settings.ini missing the state stays empty although
    // stat.inf holds a valid 011, so nothing may be decoded before both files have been read.
    EXPECT_EQ(switcher.state(), c.state);
    EXPECT_EQ(switcher.gameDir(), c.gameDir);
}

// BinaryStateFile needs the s suffix, because its content starts with a NUL and a plain literal
// would give an empty string. It splits at CR LF or a lone CR into "\0\xff", "\n", "010" and
// "\x01", of which 010 alone is a valid code.
INSTANTIATE_TEST_SUITE_P(
    Files, StartupFiles,
    ::testing::Values(StartupCase{"StoredFolder", "011\r\n", "C:\\Games\\BF1942\r\nignored\r\n", 0,
                                  false, State("0", "1", "1"), "C:\\Games\\BF1942"},
                      StartupCase{"EmptyFirstLineAsks", "100\r\n", "\r\nC:\\later\r\n", 0, true,
                                  State("1", "0", "0"), ""},
                      StartupCase{"SettingsWithoutAnyLineAsks", "100\r\n", "", 0, true,
                                  State("1", "0", "0"), ""},
                      StartupCase{"NoValidStateLine", "junk\r\n", "D:\\BF\r\n", 0, false,
                                  State("", "", ""), "D:\\BF"},
                      StartupCase{"BinaryStateFile", "\0\xff\r\n\n\r010\r\x01"s, "x", 0, false,
                                  State("0", "1", "0"), "x"},
                      StartupCase{"StateFileMissing", kMissing, "\r\n", error_number::FileNotFound,
                                  false, State("", "", ""), ""},
                      StartupCase{"SettingsMissingDecodesNothing", "011\r\n", kMissing,
                                  error_number::FileNotFound, false, State("", "", ""), ""}),
    files::test_support::CaseName());

// With the folder gone the number is PathNotFound, not the FileNotFound of a missing file, and
// this failure ends the program.
TEST(StartupFiles, MissingConsFolderIsPathNotFound) {
    test_support::ModsFolder mods;
    std::filesystem::remove_all(mods.folder.path() / "cons");
    Switcher switcher(mods.files, "support");
    const auto error = files::test_support::errorOf([&] { switcher.readStartupFiles(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number(), error_number::PathNotFound);
    const StartupFailure failure = switcher.startupFailureFor(*error);
    EXPECT_EQ(failure.message, messages::kNotInModsFolder);
    EXPECT_TRUE(failure.endsProgram);
}

// An error other than the missing folder gets the general message, which ends with the contact
// given to the Switcher's constructor, and start-up may go on.
TEST(StartupFiles, StateFileThatIsAFolderIsReportedAndStartUpGoesOn) {
    test_support::ModsFolder mods;
    std::filesystem::remove(mods.folder.path() / "cons/stat.inf");
    mods.folder.makeFolder("cons/stat.inf");
    Switcher switcher(mods.files, "help@example.org");
    const auto error = files::test_support::errorOf([&] { switcher.readStartupFiles(); });
    ASSERT_TRUE(error);
    const StartupFailure failure = switcher.startupFailureFor(*error);
    EXPECT_EQ(failure.message, "We have an error please report to help@example.org");
    EXPECT_FALSE(failure.endsProgram);
}

// A journal that names other files than a switch's own is set aside, start-up tells the player
// and goes on, and a switch after it works.
TEST(StartupFiles, ForeignJournalIsSetAsideAndThePlayerTold) {
    test_support::ModsFolder mods("011\r\n", "C:\\Games\r\n");
    // The NULs between the fields are added one by one as characters: inside a single literal the
    // first would end the string. The path in it climbs out of the Mods folder.
    const std::string journal = std::string("kordex file transaction 3") + '\0' + "..\\..\\victim" +
                                '\0' + ".victim.kordex-AAAAAA" + '\0' + '\0' + "1:2" + '\0' +
                                "1:3:4:5" + '\0' + '\0';
    mods.folder.writeFile("cons/switch.jnl", journal);
    Switcher switcher(mods.files, "support");

    // False, as settings.ini names a folder and there is nothing to ask; the journal is told of by
    // the notice and not by an error.
    EXPECT_FALSE(switcher.readStartupFiles());
    ASSERT_TRUE(switcher.startupNotice().has_value());
    EXPECT_EQ(*switcher.startupNotice(), test_support::SetAsideNotice("cons\\switch.jnl.unknown"));
    EXPECT_EQ(mods.folder.readFile("cons/switch.jnl.unknown"), journal);
    EXPECT_EQ(switcher.state(), State("0", "1", "1"));
    EXPECT_EQ(mods.base(), "purebf.con");

    EXPECT_TRUE(switcher.switchToUnpure().switched);
    EXPECT_EQ(mods.base(), "unbf.con");

    // A journal dropped in while the switcher runs stops the next switch once, with the notice.
    mods.folder.writeFile("cons/switch.jnl", "garbage");
    // The name switch.jnl.unknown is still taken by the first journal, so this one gets -2. The
    // view stays Unpure, the set installed just before, and the same request then succeeds because
    // the journal is out of the way.
    const SwitchResult refused = switcher.switchToPure();
    EXPECT_FALSE(refused.switched);
    EXPECT_EQ(refused.message, test_support::SetAsideNotice("cons\\switch.jnl.unknown-2"));
    EXPECT_EQ(refused.view, ScriptSet::Unpure);
    EXPECT_TRUE(switcher.switchToPure().switched);

    // Journals set aside earlier are still in the folder, but a later start must not tell of them
    // again.
    Switcher nextStart(mods.files, "support");
    nextStart.readStartupFiles();
    EXPECT_EQ(nextStart.startupNotice(), std::nullopt);
}

// A journal that cannot be acted on may name the only copy of a script's old version: nothing
// beside the switcher's files is swept while the journal set aside is there.
TEST(StartupFiles, VersionsBesideTheFilesOutliveAJournalSetAside) {
    test_support::ModsFolder mods("011\r\n", "C:\\Games\r\n");
    mods.folder.writeFile("cons/switch.jnl", "damaged");
    mods.folder.writeFile("bf1942/.init.con.kordex-AAAAAA", "the only old version");
    // The first start moves the journal aside and the second finds just the moved one; the hidden
    // old version has to outlive both.
    for (int start = 0; start < 2; ++start) {
        Switcher switcher(mods.files, "support");
        switcher.readStartupFiles();
        EXPECT_EQ(mods.folder.readFile("bf1942/.init.con.kordex-AAAAAA"), "the only old version")
            << "start " << start;
    }
    // Once the journal set aside is gone, nothing protects the old version any more and the next
    // start sweeps it.
    std::filesystem::remove(mods.folder.path() / "cons/switch.jnl.unknown");
    Switcher switcher(mods.files, "support");
    switcher.readStartupFiles();
    EXPECT_EQ(mods.folder.readFile("bf1942/.init.con.kordex-AAAAAA"), "<missing>");
}

// A folder where the journal goes would stop every switch (its journal cannot be put there):
// it is set aside like any other journal that is none of this program's.
TEST(StartupFiles, FolderInPlaceOfTheJournalIsSetAside) {
    // Writing a file below switch.jnl is what makes it a folder; its content has to move along
    // with it.
    test_support::ModsFolder mods("011\r\n", "C:\\Games\r\n");
    mods.folder.writeFile("cons/switch.jnl/inside", "the player's");
    Switcher switcher(mods.files, "support");

    switcher.readStartupFiles();
    EXPECT_EQ(switcher.startupNotice(), test_support::SetAsideNotice("cons\\switch.jnl.unknown"));
    EXPECT_EQ(mods.folder.readFile("cons/switch.jnl.unknown/inside"), "the player's");
    EXPECT_TRUE(switcher.switchToUnpure().switched);
    EXPECT_EQ(mods.base(), "unbf.con");
}

// The old content is replaced as a whole. An empty game folder still gives a line ending, and such
// an empty first line makes the next start ask again.
TEST(GameFolder, WritingStoresExactlyOneLine) {
    test_support::ModsFolder mods("000\r\n", "old\r\nlines\r\n");
    Switcher switcher(mods.files, "support");
    switcher.setGameDir("/home/player/Battlefield 1942");
    switcher.writeGameDir();
    EXPECT_EQ(mods.folder.readFile("cons/settings.ini"), "/home/player/Battlefield 1942\r\n");
    switcher.setGameDir("");
    switcher.writeGameDir();
    EXPECT_EQ(mods.folder.readFile("cons/settings.ini"), "\r\n");
}

}  // namespace
}  // namespace switcher
