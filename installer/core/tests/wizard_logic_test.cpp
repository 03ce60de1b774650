// The wizard's logic, driven through fake windows.
#include "installer/core/wizard_logic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "files/native_file_system.h"
#include "files/native_text.h"
#include "files/testing/case_name.h"
#include "installer/core/deployment.h"
#include "installer/core/messages.h"
#include "installer/core/testing/fake_wizard_windows.h"
#include "installer/core/testing/installed_files.h"

namespace installer {
namespace {

using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL
using Log = std::vector<std::string>;

// Gives the form in which the fake windows log a message box, so that expected logs can be built
// from the constants in messages.
std::string Message(std::string_view text) {
    return "message: " + std::string(text);
}

std::string Prompt() {
    return "Fcopy: prompt " + std::string(messages::kPressCopy);
}

// The wizard over a temporary setup folder, started, with what start-up logged forgotten.
struct StartedWizard {
    // Member order matters here, because members are initialised from top to bottom. The setup
    // folder must exist before start() looks for the setup files, files and windows must exist
    // before logic takes them, and started comes last because its initialiser runs start(). The
    // entries logged by start-up stay in windows.log, so a test that wants only later ones clears
    // the log itself.
    test_support::SetupFolder setup;
    files::NativeFileSystem files;
    test_support::FakeWizardWindows windows;
    int programEnds = 0;
    // The callback captures this, so a StartedWizard must stay where it was built; a copy's
    // callback would still count in the original. No step after the copy and no game search are
    // passed, which gives the default folder in the text box.
    WizardLogic logic{files, windows, [this] { ++programEnds; }};
    bool started = logic.start();
};

TEST(WizardStart, ShowsTheFolderWindowWithTheDefaultFolderWhenTheSetupFilesAreThere) {
    StartedWizard wizard;
    EXPECT_TRUE(wizard.started);
    EXPECT_EQ(wizard.windows.log,
              (Log{"Fpath: loaded", "Fpath: text C:\\Program Files\\EA GAMES\\Battlefield 1942",
                   "Fpath: shown"}));
    // The default folder is only a proposal in the text box: the install folder stays empty until
    // the player confirms one.
    EXPECT_EQ(wizard.logic.installDir(), "");
    EXPECT_EQ(wizard.programEnds, 0);
}

// The text box starts with the folder where the game was found; InstallDir waits for "OK".
TEST(WizardStart, PutsTheFolderWhereTheGameIsFoundIntoTheTextBox) {
    test_support::SetupFolder setup;
    files::NativeFileSystem files;
    test_support::FakeWizardWindows windows;
    int searches = 0;
    // The empty fourth argument is the step after the copy, unused here. The fifth is the search
    // for the game, whose result replaces the default folder in the text box.
    WizardLogic logic(
        files, windows, [] {}, {},
        [&searches] {
            ++searches;
            return std::string(
                "/home/player/.wine/drive_c/Program Files/EA GAMES/Battlefield 1942");
        });

    ASSERT_TRUE(logic.start());

    EXPECT_EQ(windows.log,
              (Log{"Fpath: loaded",
                   "Fpath: text /home/player/.wine/drive_c/Program Files/EA GAMES/Battlefield 1942",
                   "Fpath: shown"}));
    // One search per start is enough; the log alone would not reveal a second one.
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(logic.installDir(), "");
}

// Without its data folder setup ends before it looks for the game.
TEST(WizardStart, WithoutTheSetupFilesLooksForNoGame) {
    test_support::SetupFolder setup;
    // The folder has to go before start() runs, since that is where the setup files are checked.
    std::filesystem::remove_all(setup.folder.path() / "data");
    files::NativeFileSystem files;
    test_support::FakeWizardWindows windows;
    int searches = 0;
    WizardLogic logic(
        files, windows, [] {}, {},
        [&searches] {
            ++searches;
            return std::string();
        });

    EXPECT_FALSE(logic.start());

    EXPECT_EQ(searches, 0);
    EXPECT_EQ(windows.log, Log{Message(messages::kSetupFilesMissing)});
}

// Covers a single missing file as well as a missing data folder, with a new setup folder for each
// so that the removals do not add up. In both cases start() returns false and also calls the end
// callback exactly once, and the message is the only thing logged.
TEST(WizardStart, WithoutTheSetupFilesEndsBeforeAnyWindow) {
    for (const char* removed : {"data/stat.inf", "data"}) {
        test_support::SetupFolder setup;
        std::filesystem::remove_all(setup.folder.path() / removed);
        files::NativeFileSystem files;
        test_support::FakeWizardWindows windows;
        int programEnds = 0;
        WizardLogic logic(files, windows, [&] { ++programEnds; });

        EXPECT_FALSE(logic.start()) << removed;

        EXPECT_EQ(windows.log, Log{Message(messages::kSetupFilesMissing)}) << removed;
        EXPECT_EQ(programEnds, 1) << removed;
        // The check only opens the file; it never creates it.
        EXPECT_EQ(setup.folder.readFile("data/stat.inf"), "<missing>") << removed;
    }
}

struct EventCase {
    const char* name;
    // Called on a wizard that has already started and shows the folder window, so a case lists
    // only what the player does next.
    std::function<void(WizardLogic&)> events;
    Log log;  // after start-up's
    const char* installDir;
    int programEnds;
};

class WizardEvents : public ::testing::TestWithParam<EventCase> {};

// Each case replays its events on a new wizard and compares the whole log, so an extra window
// change fails as surely as a missing one. The install folder and the number of program ends are
// checked too, which catches changes that leave no log entry.
TEST_P(WizardEvents, MoveBetweenTheWindows) {
    const EventCase& c = GetParam();
    StartedWizard wizard;
    // Drops the three entries from start-up, so that a case's log begins with its first event.
    wizard.windows.log.clear();

    c.events(wizard.logic);

    EXPECT_EQ(wizard.windows.log, c.log);
    EXPECT_EQ(wizard.logic.installDir(), c.installDir);
    EXPECT_EQ(wizard.programEnds, c.programEnds);
    // Nothing is copied before "Copy".
    EXPECT_FALSE(std::filesystem::exists(wizard.setup.folder.path() / "game/Mods/cons"));
}

INSTANTIATE_TEST_SUITE_P(
    Events, WizardEvents,
    ::testing::Values(
        EventCase{"OkWithAnEmptyTextBoxAsksForTheFolder",
                  [](WizardLogic& logic) { logic.folderOkClicked(""); },
                  Log{Message(messages::kNoFolderChosen)}, "", 0},
        EventCase{"OkWithTheDefaultFolderMovesToTheCopyWindow",
                  [](WizardLogic& logic) {
                      // The copy window is loaded, given its prompt and shown before the folder
                      // window is hidden, so the wizard does not vanish between the two steps. The
                      // typed text becomes the install folder although nothing checks here that it
                      // exists.
                      logic.folderOkClicked("C:\\Program Files\\EA GAMES\\Battlefield 1942");
                  },
                  Log{"Fcopy: loaded", Prompt(), "Fcopy: shown", "Fpath: hidden"},
                  "C:\\Program Files\\EA GAMES\\Battlefield 1942", 0},
        EventCase{"OkTakesTheTextUnaltered",
                  [](WizardLogic& logic) { logic.folderOkClicked(" D:\\Games\\BF1942\\ "); },
                  Log{"Fcopy: loaded", Prompt(), "Fcopy: shown", "Fpath: hidden"},
                  " D:\\Games\\BF1942\\ ", 0},
        EventCase{"BrowseOpensTheBrowserModally", [](WizardLogic& logic) { logic.browseClicked(); },
                  Log{"Fbrowse: loaded", "Fbrowse: modal"}, "", 0},
        EventCase{"BrowserFolderChangeShowsTheFolder",
                  [](WizardLogic& logic) { logic.browseFolderChanged("D:\\Games"); },
                  Log{"Fbrowse: loaded", "Fbrowse: folder D:\\Games"}, "", 0},
        EventCase{
            "BrowserOkFillsTheTextBoxAndHides",
            [](WizardLogic& logic) {
                // The fake only logs the modal opening and returns at once, so the browser's own
                // buttons can be pressed by the next call. The browser's "Ok" sets the install
                // folder as well as the text box, before the first window's "OK" is pressed.
                logic.browseClicked();
                logic.browseOkClicked("D:\\Games");
            },
            Log{"Fbrowse: loaded", "Fbrowse: modal", "Fpath: text D:\\Games", "Fbrowse: hidden"},
            "D:\\Games", 0},
        EventCase{"BrowserCancelOnlyHides",
                  [](WizardLogic& logic) {
                      // Unlike "Ok", cancelling leaves both the text box and the install folder as
                      // they were, hence the empty folder expected below.
                      logic.browseClicked();
                      logic.browseCancelClicked();
                  },
                  Log{"Fbrowse: loaded", "Fbrowse: modal", "Fbrowse: hidden"}, "", 0},
        EventCase{"BrowserCloseBoxActsLikeCancel",
                  [](WizardLogic& logic) {
                      // The close box gives the same log as "Cancel" and, unlike the close boxes
                      // of the other windows, does not end the program.
                      logic.browseClicked();
                      logic.closeAsked(WizardWindow::Browse);
                  },
                  Log{"Fbrowse: loaded", "Fbrowse: modal", "Fbrowse: hidden"}, "", 0},
        EventCase{
            "EditingTheTextBoxAfterBrowsingWins",
            [](WizardLogic& logic) {
                // The browser first sets the install folder to D:\Games. The first window's "OK"
                // then takes the text it is given, so E:\Elsewhere replaces it.
                logic.browseClicked();
                logic.browseOkClicked("D:\\Games");
                logic.folderOkClicked("E:\\Elsewhere");
            },
            Log{"Fbrowse: loaded", "Fbrowse: modal", "Fpath: text D:\\Games", "Fbrowse: hidden",
                "Fcopy: loaded", Prompt(), "Fcopy: shown", "Fpath: hidden"},
            "E:\\Elsewhere", 0},
        EventCase{"BrowseAgainAfterTheBrowserClosedOpensIt",
                  [](WizardLogic& logic) {
                      // The second opening logs "modal" but no second "loaded": the browser window
                      // is kept when hidden and shown again. Cancelling also returns to the folder
                      // step, or the second "Browse" would be ignored.
                      logic.browseClicked();
                      logic.browseCancelClicked();
                      logic.browseClicked();
                  },
                  Log{"Fbrowse: loaded", "Fbrowse: modal", "Fbrowse: hidden", "Fbrowse: modal"}, "",
                  0},
        // While the browser is open, the first window is not the step: its "OK" and "Browse"
        // do nothing.
        EventCase{"FirstWindowOkWhileBrowsingDoesNothing",
                  [](WizardLogic& logic) {
                      // Only the first call has an effect. "OK" must not move on to the copy
                      // window beneath an open browser, and a second "Browse" must not open it
                      // twice.
                      logic.browseClicked();
                      logic.folderOkClicked("C:\\Typed");
                      logic.browseClicked();
                  },
                  Log{"Fbrowse: loaded", "Fbrowse: modal"}, "", 0},
        // The browser's buttons count only while it is open: a late "Ok" changes no folder.
        EventCase{"BrowserOkOnceItIsClosedDoesNothing",
                  [](WizardLogic& logic) {
                      // After the first cancel, "Ok", "Cancel" and the close box of the browser
                      // all arrive late. None adds a log entry, so not even a second "hidden"
                      // appears, and the install folder stays empty.
                      logic.browseClicked();
                      logic.browseCancelClicked();
                      logic.browseOkClicked("D:\\Games");
                      logic.browseCancelClicked();
                      logic.closeAsked(WizardWindow::Browse);
                  },
                  Log{"Fbrowse: loaded", "Fbrowse: modal", "Fbrowse: hidden"}, "", 0},
        EventCase{"BrowserOkNeverOpenedDoesNothing",
                  [](WizardLogic& logic) { logic.browseOkClicked("D:\\Games"); }, Log{}, "", 0},
        EventCase{"BrowserOkAfterTheCopyWindowOpenedDoesNothing",
                  [](WizardLogic& logic) {
                      // Once the copy window is the step, the folder is settled: "Browse", the
                      // browser's "Ok" and a second "OK" are all ignored, and C:\Typed stays.
                      logic.folderOkClicked("C:\\Typed");
                      logic.browseClicked();
                      logic.browseOkClicked("D:\\Games");
                      logic.folderOkClicked("E:\\Elsewhere");
                  },
                  Log{"Fcopy: loaded", Prompt(), "Fcopy: shown", "Fpath: hidden"}, "C:\\Typed", 0},
        EventCase{"CopyBeforeTheCopyWindowDoesNothing",
                  [](WizardLogic& logic) {
                      // "Copy" is tried in two wrong steps, first with the folder window showing
                      // and then with the browser open. Neither try logs a copy.
                      logic.copyClicked();
                      logic.browseClicked();
                      logic.copyClicked();
                  },
                  Log{"Fbrowse: loaded", "Fbrowse: modal"}, "", 0},
        EventCase{"UnreadableFolderIsReported",
                  [](WizardLogic& logic) { logic.browseFolderUnreadable("Can't read E:\\"); },
                  Log{"message: Can't read E:\\"}, "", 0},
        EventCase{"CancelOrFinishEndsTheProgram", [](WizardLogic& logic) { logic.endClicked(); },
                  Log{}, "", 1},
        EventCase{"FolderWindowCloseBoxEnds",
                  [](WizardLogic& logic) { logic.closeAsked(WizardWindow::Folder); }, Log{}, "", 1},
        EventCase{"CopyWindowCloseBoxEnds",
                  [](WizardLogic& logic) { logic.closeAsked(WizardWindow::Copy); }, Log{}, "", 1},
        EventCase{"FinishWindowCloseBoxEnds",
                  [](WizardLogic& logic) { logic.closeAsked(WizardWindow::Finish); }, Log{}, "",
                  1}),
    files::test_support::CaseName());

TEST(WizardCopy, CopiesThenMovesToTheFinishWindow) {
    StartedWizard wizard;
    // Points the wizard at the temporary game folder and moves it to the copy step; without this
    // "Copy" would be ignored.
    wizard.logic.folderOkClicked(wizard.setup.gameFolder());
    wizard.windows.log.clear();

    wizard.logic.copyClicked();

    // The log has one "copying" entry, for the switcher, however many rows the copy table has. The
    // other files show up only in the content check below.
    EXPECT_EQ(wizard.windows.log, (Log{"Fcopy: copying " + switcherFileName(), "Ffinish: loaded",
                                       "Ffinish: shown", "Fcopy: hidden"}));
    // shippedBytes is looked up by row number, so the contents prove that each file reached its
    // own row's destination and was not swapped with another.
    for (std::size_t row = 0; row < copyTable().size(); ++row) {
        EXPECT_EQ(wizard.setup.folder.readFile(test_support::installedPath(copyTable()[row])),
                  test_support::shippedBytes(row))
            << row;
    }
    EXPECT_EQ(wizard.programEnds, 0);

    // The finish window is the step now: a late "Copy" copies nothing again.
    wizard.windows.log.clear();
    wizard.logic.copyClicked();
    EXPECT_EQ(wizard.windows.log, Log{});
}

// A game folder whose name is 8-bit text, chosen in the browser: the text box gets its bytes,
// and the copy lands in that very folder.
TEST(WizardCopy, IntoAnEightBitGameFolderChosenInTheBrowser) {
    // The lone byte E9 and the pair 81 FF are not valid UTF-8, while C3 A9 is. A conversion that
    // assumed UTF-8 throughout, or one that replaced bytes it could not read, would miss the
    // folder for some of these names.
    for (const std::string name : {"Spiel\xE9", "Spiel\xC3\xA9", "Jeu\x81\xFF"}) {
        StartedWizard wizard;
        wizard.setup.folder.makeFolder(name + "/Mods");
        // The folder's program text, converted as the file layer converts names.
        const std::filesystem::path native =
            wizard.setup.folder.path() / std::filesystem::path(files::nativePathOf(name));
        // This one text is passed to every event below and compared with the log and the install
        // folder, so any change to its bytes on the way makes the test fail.
        const std::string game = files::programTextOf(files::NativePath(native.native()));
        wizard.windows.log.clear();

        // The order follows a real session: the browser has to be open for its "Ok" to count, and
        // closed again for the first window's "OK" to count.
        wizard.logic.browseClicked();
        wizard.logic.browseFolderChanged(game);
        wizard.logic.browseOkClicked(game);
        wizard.logic.folderOkClicked(game);
        wizard.logic.copyClicked();

        const Log expected{"Fbrowse: loaded",
                           "Fbrowse: modal",
                           "Fbrowse: folder " + game,
                           "Fpath: text " + game,
                           "Fbrowse: hidden",
                           "Fcopy: loaded",
                           Prompt(),
                           "Fcopy: shown",
                           "Fpath: hidden"};
        // Guards the iterator arithmetic below: with fewer entries than expected, the range would
        // run past the end of the log.
        ASSERT_GE(wizard.windows.log.size(), expected.size());
        // Only the entries up to the copy window are compared one by one. What the copy itself
        // logs is covered by the test before, so here the last entry is enough to show that it
        // finished.
        EXPECT_EQ(Log(wizard.windows.log.begin(),
                      wizard.windows.log.begin() + static_cast<std::ptrdiff_t>(expected.size())),
                  expected);
        EXPECT_EQ(wizard.windows.log.back(), "Fcopy: hidden");
        EXPECT_EQ(wizard.logic.installDir(), game);
        for (std::size_t row = 0; row < copyTable().size(); ++row) {
            const std::string installed = test_support::installedPath(copyTable()[row]);
            // The installed path starts with "game", so cutting those four characters and putting
            // the folder's name in front gives the same file in this folder:
            // "game/Mods/cons/stat.inf" becomes name + "/Mods/cons/stat.inf".
            EXPECT_EQ(
                wizard.setup.folder.readFile(name + installed.substr(std::string("game").size())),
                test_support::shippedBytes(row))
                << row;
        }
    }
}

TEST(WizardCopy, FailedCopyIsReportedAndCopyCanBePressedAgain) {
    StartedWizard wizard;
    // With no Mods folder the copy has nowhere to go. The folder window's "OK" still accepts the
    // game folder, so the failure comes only when "Copy" is pressed.
    std::filesystem::remove_all(wizard.setup.folder.path() / "game/Mods");
    wizard.logic.folderOkClicked(wizard.setup.gameFolder());
    wizard.windows.log.clear();

    wizard.logic.copyClicked();

    // Two entries mean the copy stopped at the first failure, with one message and no finish
    // window. It is an ASSERT because the checks below read both entries by index.
    ASSERT_EQ(wizard.windows.log.size(), 2u);
    EXPECT_EQ(wizard.windows.log[0], "Fcopy: copying " + switcherFileName());
    // The expected text stops after the colon, because the reason that follows is left open. The
    // target is spelt with a small "mods", unlike the folder made by the test.
    const std::string expected =
        Message(messages::kCannotCopy) + "purebf.con to " +
        (wizard.setup.folder.path() / "game/mods/cons/purebf.con").make_preferred().string() + ": ";
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the message begins with the expected text.
    EXPECT_EQ(wizard.windows.log[1].rfind(expected, 0), 0u) << wizard.windows.log[1];

    // The player creates the missing folder and presses "Copy" again.
    wizard.setup.folder.makeFolder("game/Mods");
    wizard.windows.log.clear();
    // The retry works without going back through the folder window, so a failed copy must leave
    // the wizard in the copy step with its install folder kept.
    wizard.logic.copyClicked();
    EXPECT_EQ(wizard.windows.log.back(), "Fcopy: hidden");
    // The 5 is the row of stat.inf in the copy table, counted from 0; reordering the table means
    // changing it here.
    EXPECT_EQ(wizard.setup.folder.readFile("game/Mods/cons/stat.inf"),
              test_support::shippedBytes(5));
}

// The step after the copy (the switcher's menu entry on Linux) runs only after a copy that
// succeeded, with the game folder; what it reports is shown before the finish window.
TEST(WizardCopy, StepAfterTheCopyRunsOnlyOnceTheCopySucceeded) {
    test_support::SetupFolder setup;
    std::filesystem::remove_all(setup.folder.path() / "game/Mods");
    files::NativeFileSystem files;
    test_support::FakeWizardWindows windows;
    std::vector<std::string> stepsFor;
    // The fourth argument is the step after the copy. It records each folder it is called with and
    // returns a text, which stands for a problem to be reported to the player.
    WizardLogic logic(
        files, windows, [] {},
        [&](const std::string& installDir) {
            stepsFor.push_back(installDir);
            return std::optional<std::string>("no menu entry");
        });
    ASSERT_TRUE(logic.start());
    logic.folderOkClicked(setup.gameFolder());

    logic.copyClicked();  // fails: no Mods folder
    // The failed copy must not reach the step at all, not even with an empty folder name.
    EXPECT_EQ(stepsFor, std::vector<std::string>{});

    setup.folder.makeFolder("game/Mods");
    windows.log.clear();
    logic.copyClicked();
    // The vector holds one element, so the step ran once over both presses and received the folder
    // exactly as the player confirmed it.
    EXPECT_EQ(stepsFor, std::vector<std::string>{setup.gameFolder()});
    // The reported text is shown as a message between the copy and the finish window. It does not
    // hold the wizard back: the copy succeeded, so the finish window still follows.
    EXPECT_EQ(windows.log, (Log{"Fcopy: copying " + switcherFileName(), "message: no menu entry",
                                "Ffinish: loaded", "Ffinish: shown", "Fcopy: hidden"}));
}

}  // namespace
}  // namespace installer
