// The main window's and the tray's logic, driven through a fake window and a fake tray.
#include "switcher/core/main_window_logic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <utility>

#include "files/program_path.h"
#include "files/testing/case_name.h"
#include "switcher/core/messages.h"
#include "switcher/core/startup_reading.h"
#include "switcher/core/testing/fake_views.h"
#include "switcher/core/testing/mods_folder.h"

namespace switcher {
namespace {

using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL
using test_support::Log;

// Builds the log entry the fake window is expected to leave for a message, so that a case can name
// a constant of messages.h instead of repeating its text.
std::string Message(std::string_view text) {
    return "message: " + std::string(text);
}

// One switcher as main() puts it together, over a temporary Mods folder.
struct Program {
    // Both file contents go to ModsFolder before the switcher is built. The default settings line
    // names a game folder, so a test that gives none starts without the folder dialog. The lambda
    // keeps the address of this Program, so the object has to stay where it was built.
    explicit Program(const std::string& stateFile, const std::string& settingsFile = "C:\\BF\r\n")
        : mods(stateFile, settingsFile),
          switcher(mods.files, "help@example.org"),
          window(log),
          tray(log),
          logic(switcher, window, &tray, [this] { ++programEnds; }) {}

    // Starts, then forgets what start-up logged.
    void started() {
        // ASSERT_TRUE leaves only started() when it fails: the calling test goes on, with the
        // start-up entries still in the log.
        ASSERT_TRUE(logic.start());
        log.clear();
    }

    test_support::ModsFolder mods;
    Switcher switcher;
    Log log;
    test_support::FakeMainWindow window;
    test_support::FakeTrayIcon tray;
    // Counts calls of the callback given to logic, so a test can tell one end of the program from
    // none or two.
    int programEnds = 0;
    MainWindowLogic logic;
};

// One start-up: the files and the tray as they are found, then what start() must return, log and
// leave in the state file.
struct StartupCase {
    const char* name;
    std::optional<std::string> stateFile;  // nullopt: no file
    // An empty first line or an empty file means that no game folder is stored, and start-up then
    // opens the modal dialog.
    const char* settingsFile;
    bool consFolder;
    bool trayAvailable;
    // The notification area is there but adding the icon fails, so the window, already shown
    // without a taskbar button, gets the button back.
    bool trayRefuses;
    bool programGoesOn;
    Log log;
    // Holds "<missing>" when the file must not exist afterwards, the text readFile() gives for an
    // absent file.
    const char* stateFileAfter;
};

// Its cases run as Files/Startup, a suite of their own, so the plain TEST(Startup, ...) tests
// below can use the same name without this fixture.
class Startup : public ::testing::TestWithParam<StartupCase> {};

// Start-up from the files as the case lays them out; with `readOnAnotherThread`, they are
// read by a StartupReading made before start(), as kordex.exe does.
void checkStartup(const StartupCase& c, bool readOnAnotherThread) {
    Program program(c.stateFile.value_or(""), c.settingsFile);
    if (!c.stateFile) {
        std::filesystem::remove(program.mods.folder.path() / "cons/stat.inf");
    }
    if (!c.consFolder) {
        std::filesystem::remove_all(program.mods.folder.path() / "cons");
    }
    program.tray.available = c.trayAvailable;
    program.tray.refusesIcon = c.trayRefuses;
    const std::string base = program.mods.base();

    if (readOnAnotherThread) {
        StartupReading reading(program.switcher);
        EXPECT_EQ(program.logic.start([&reading] { return reading.result(); }), c.programGoesOn);
    } else {
        EXPECT_EQ(program.logic.start(), c.programGoesOn);
    }

    EXPECT_EQ(program.log, c.log);
    EXPECT_EQ(program.mods.stateFile(), c.stateFileAfter);
    EXPECT_EQ(program.mods.base(), base);
    EXPECT_EQ(program.programEnds, 0);
}

TEST_P(Startup, SetsTheWindowAndTheTrayFromTheFiles) {
    checkStartup(GetParam(), false);
}

TEST_P(Startup, SameWhenTheFilesAreReadOnAnotherThread) {
    checkStartup(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Startup,
    ::testing::Values(
        StartupCase{"UnpureNothingTickedNothingRewritten", "100\r\n", "C:\\BF\r\n", true, true,
                    false, true,
                    Log{"view: unpure", "window: shown without taskbar button", "tray: add unpure"},
                    "100\r\n"},
        StartupCase{"PureBothTickedEachBoxStoresItsFlag", "011\r\nextra\r\n", "C:\\BF\r\n", true,
                    true, false, true,
                    Log{"view: pure", "RTR box: on", "SW box: on",
                        "window: shown without taskbar button", "tray: add pure"},
                    "011\r\n"},
        StartupCase{"LastValidLineWinsAndIsWrittenBack", "000\r\n011\r\n", "C:\\BF\r\n", true, true,
                    false, true,
                    Log{"view: pure", "RTR box: on", "SW box: on",
                        "window: shown without taskbar button", "tray: add pure"},
                    "011\r\n"},
        StartupCase{"NoValidLineNoSetViewBothTickedShortLines", "junk\r\n", "C:\\BF\r\n", true,
                    true, false, true,
                    Log{"view: none", "RTR box: on", "SW box: on",
                        "window: shown without taskbar button", "tray: add unpure"},
                    "11\r\n"},
        StartupCase{"NoStoredFolderAsksModallyFirst", "100\r\n", "\r\n", true, true, false, true,
                    Log{"dialog: modal", "view: unpure", "window: shown without taskbar button",
                        "tray: add unpure"},
                    "100\r\n"},
        StartupCase{"SettingsWithoutAnyLineAsksToo", "100\r\n", "", true, true, false, true,
                    Log{"dialog: modal", "view: unpure", "window: shown without taskbar button",
                        "tray: add unpure"},
                    "100\r\n"},
        StartupCase{"OutsideTheModsFolderEnds", "000\r\n", "C:\\BF\r\n", false, true, false, false,
                    Log{Message(messages::kNotInModsFolder)}, "<missing>"},
        StartupCase{"NoStateFileReportsAndGoesOnWithoutIcon", std::nullopt, "C:\\BF\r\n", true,
                    true, false, true,
                    Log{Message(std::string(messages::kPleaseReportTo) + "help@example.org"),
                        "window: shown with taskbar button"},
                    "<missing>"},
        StartupCase{"NoNotificationAreaWatchesForOne", "000\r\n", "C:\\BF\r\n", true, false, false,
                    true, Log{"view: pure", "window: shown with taskbar button", "tray: watching"},
                    "000\r\n"},
        StartupCase{"IconRefusedGivesTheTaskbarButtonBack", "000\r\n", "C:\\BF\r\n", true, true,
                    true, true,
                    Log{"view: pure", "window: shown without taskbar button", "tray: add pure",
                        "tray: watching", "window: taskbar button"},
                    "000\r\n"}),
    files::test_support::CaseName());

TEST(Startup, ShowsItsNoticesBeforeTheWindowAndGoesOn) {
    Program program("100\r\n", "\r\n");
    program.logic.addStartupNotice("A damaged file was set aside.");
    // A journal that no switch of this program wrote is set aside, and start-up says so.
    program.mods.folder.writeFile("cons/switch.jnl", "not a journal");

    ASSERT_TRUE(program.logic.start());

    EXPECT_EQ(program.log, (Log{"message: A damaged file was set aside.",
                                Message(test_support::SetAsideNotice("cons\\switch.jnl.unknown")),
                                "dialog: modal", "view: unpure",
                                "window: shown without taskbar button", "tray: add unpure"}));
    EXPECT_EQ(program.mods.folder.readFile("cons/switch.jnl.unknown"), "not a journal");
}

TEST(Startup, AddsTheIconOnceANotificationAreaAppears) {
    Program program("000\r\n");
    // With no notification area, start() shows the window with its taskbar button and leaves a
    // callback in areaAppeared.
    program.tray.available = false;
    program.started();
    program.logic.minimised();
    ASSERT_TRUE(program.tray.areaAppeared);

    // Calling the callback plays the area turning up later. The switch after it shows that the
    // late icon is kept up to date: it is added as pure for "000" and then gets the tooltip
    // Unpure.
    program.tray.areaAppeared();
    program.logic.switchCommandChosen(ScriptSet::Unpure);

    // Minimised without an icon, the window stays where the desktop can reach it.
    EXPECT_EQ(program.log, (Log{"tray: add pure", "view: unpure", "tray: tooltip Unpure"}));
    EXPECT_TRUE(program.logic.trayShown());
}

// Refused at start-up (the shell not ready yet), the icon is added by the next notification
// area, and from then on minimising hides the window into it.
TEST(Startup, RefusedIconIsAddedOnceANewNotificationAreaAppears) {
    Program program("000\r\n");
    program.tray.refusesIcon = true;
    program.started();
    ASSERT_TRUE(program.tray.areaAppeared);
    program.tray.refusesIcon = false;

    std::exchange(program.tray.areaAppeared, nullptr)();
    program.logic.minimised();

    EXPECT_EQ(program.log, (Log{"tray: add pure", "window: hidden"}));
    EXPECT_TRUE(program.logic.trayShown());
}

TEST(Startup, AnsweredDialogStoresTheFolderBeforeTheWindowAppears) {
    Program program("000\r\n", "\r\n");
    // The answer runs while start() has the modal dialog open, so the folder is set in memory and
    // written to the file before start() returns. The checks below look at the two separately.
    program.window.dialogAnswer = [&] {
        program.switcher.setGameDir("C:\\Games");
        program.switcher.writeGameDir();
    };
    ASSERT_TRUE(program.logic.start());
    EXPECT_EQ(program.switcher.gameDir(), "C:\\Games");
    EXPECT_EQ(program.mods.folder.readFile("cons/settings.ini"), "C:\\Games\r\n");
}

// One event after a start-up from stateFile. The scripts tell what was copied: "unbf.con" as
// content means that the Unpure base script was installed, "original ..." that the game's own file
// was left alone.
struct EventCase {
    const char* name;
    const char* stateFile;
    std::function<void(MainWindowLogic&)> event;
    // Holds the entries made by the event alone, since started() clears those of start-up.
    Log log;
    const char* base;
    const char* rtr;
    const char* stateFileAfter;
};

class Events : public ::testing::TestWithParam<EventCase> {};

TEST_P(Events, ShowWhatTheSwitcherDecides) {
    const EventCase& c = GetParam();
    Program program(c.stateFile);
    program.started();

    c.event(program.logic);

    EXPECT_EQ(program.log, c.log);
    EXPECT_EQ(program.mods.base(), c.base);
    EXPECT_EQ(program.mods.rtr(), c.rtr);
    EXPECT_EQ(program.mods.stateFile(), c.stateFileAfter);
    EXPECT_EQ(program.programEnds, 0);
}

// Choosing an option and choosing a command reach the logic by different calls. They part for the
// set already installed: the option is ignored without a log entry, while the command is refused
// with a message and the view and tooltip are set again.
void PureOption(MainWindowLogic& logic) {
    logic.optionChosen(ScriptSet::Pure);
}
void UnpureOption(MainWindowLogic& logic) {
    logic.optionChosen(ScriptSet::Unpure);
}
void PureCommand(MainWindowLogic& logic) {
    logic.switchCommandChosen(ScriptSet::Pure);
}
void UnpureCommand(MainWindowLogic& logic) {
    logic.switchCommandChosen(ScriptSet::Unpure);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, Events,
    ::testing::Values(
        EventCase{"TorvaneOptionWithRtrTicked", "010\r\n", UnpureOption,
                  Log{"view: unpure", "tray: tooltip Unpure"}, "unbf.con", "unx1.con", "110\r\n"},
        EventCase{"PureOptionWithNothingTicked", "100\r\n", PureOption,
                  Log{"view: pure", "tray: tooltip Pure"}, "purebf.con", "unx1.con", "000\r\n"},
        EventCase{"TorvaneOptionWithTheModeUnknownInstallsIt", "junk\r\n", UnpureOption,
                  Log{"view: unpure", "tray: tooltip Unpure"}, "unbf.con", "unx1.con", "111\r\n"},
        EventCase{"OptionOfTheInstalledSetDoesNothing", "000\r\n", PureOption, Log{}, "purebf.con",
                  "purex1.con", "000\r\n"},
        EventCase{"TorvaneCommand", "000\r\n", UnpureCommand,
                  Log{"view: unpure", "tray: tooltip Unpure"}, "unbf.con", "purex1.con", "100\r\n"},
        EventCase{"CommandOfTheInstalledSetIsRefused", "000\r\n", PureCommand,
                  Log{Message(messages::kAlreadyPure), "view: pure", "tray: tooltip Pure"},
                  "purebf.con", "purex1.con", "000\r\n"},
        EventCase{"PureOptionWithTheModeUnknownInstallsIt", "junk\r\n", PureOption,
                  Log{"view: pure", "tray: tooltip Pure"}, "purebf.con", "purex1.con", "011\r\n"},
        EventCase{"PureCommandWithTheModeUnknownInstallsIt", "junk\r\n", PureCommand,
                  Log{"view: pure", "tray: tooltip Pure"}, "purebf.con", "purex1.con", "011\r\n"},
        EventCase{"TickingRtrStoresItsFlag", "000\r\n",
                  [](MainWindowLogic& logic) { logic.rtrBoxClicked(true); }, Log{}, "purebf.con",
                  "purex1.con", "010\r\n"},
        EventCase{"ClearingSwStoresItsFlag", "101\r\n",
                  [](MainWindowLogic& logic) { logic.swBoxClicked(false); }, Log{}, "unbf.con",
                  "unx1.con", "100\r\n"},
        EventCase{"SetupOpensTheDialogModelessly", "000\r\n",
                  [](MainWindowLogic& logic) { logic.setupChosen(); }, Log{"dialog: modeless"},
                  "purebf.con", "purex1.con", "000\r\n"},
        EventCase{"MinimisedWithAnIconHides", "000\r\n",
                  [](MainWindowLogic& logic) { logic.minimised(); }, Log{"window: hidden"},
                  "purebf.con", "purex1.con", "000\r\n"},
        EventCase{"TrayClickRestores", "000\r\n",
                  [](MainWindowLogic& logic) { logic.restoreAsked(); }, Log{"window: restored"},
                  "purebf.con", "purex1.con", "000\r\n"},
        EventCase{"TrayRightClickOpensTheMenu", "000\r\n",
                  [](MainWindowLogic& logic) { logic.menuAsked(); }, Log{"popup menu"},
                  "purebf.con", "purex1.con", "000\r\n"}),
    files::test_support::CaseName());

TEST(Events, FailedSwitchWithTheModeUnknownStillOffersBothSetsAndNamesNone) {
    Program program("junk\r\n");
    std::filesystem::remove_all(program.mods.folder.path() / "xpack2");
    program.started();

    program.logic.optionChosen(ScriptSet::Pure);

    EXPECT_EQ(program.log, (Log{Message(messages::kCheckYourOptions), "view: none"}));
    EXPECT_EQ(program.mods.base(), "purebf.con");
    EXPECT_EQ(program.mods.stateFile(), "11\r\n");
}

TEST(Events, FailedSwitchShowsTheInstalledSetAndATruthfulTooltip) {
    Program program("011\r\n");
    std::filesystem::remove_all(program.mods.folder.path() / "xpack2");
    program.started();

    program.logic.optionChosen(ScriptSet::Unpure);

    EXPECT_EQ(program.log,
              (Log{Message(messages::kCheckYourOptions), "view: pure", "tray: tooltip Pure"}));
    EXPECT_EQ(program.mods.base(), "purebf.con");
    EXPECT_EQ(program.mods.stateFile(), "011\r\n");
}

TEST(Events, StateFileChangedFromOutsideRefusesTheCommand) {
    Program program("000\r\n");
    program.started();
    program.logic.switchCommandChosen(ScriptSet::Unpure);
    // After the first switch the file held "100"; this puts mode 0 back without touching the
    // scripts.
    program.mods.folder.writeFile("cons/stat.inf", "000\r\n");

    program.logic.switchCommandChosen(ScriptSet::Pure);

    EXPECT_EQ(program.log,
              (Log{"view: unpure", "tray: tooltip Unpure", Message(messages::kAlreadyPure),
                   "view: pure", "tray: tooltip Pure"}));
    // The state file decides, not the scripts: the command is refused as already pure while the
    // base script is still the Unpure one.
    EXPECT_EQ(program.mods.base(), "unbf.con");
}

TEST(Events, FlagThatCannotBeSavedPutsTheBoxBack) {
    Program program("000\r\n");
    program.started();
    program.mods.files.failOn(files::test_support::FaultyFileSystem::Operation::StageBytes, 1,
                              files::error_number::DiskFull);

    program.logic.swBoxClicked(true);

    ASSERT_EQ(program.log.size(), 2u);
    EXPECT_EQ(program.log[0].rfind(Message(messages::kCannotSaveFlags), 0), 0u) << program.log[0];
    EXPECT_EQ(program.log[1], "SW box: off");
    EXPECT_EQ(program.mods.stateFile(), "000\r\n");

    // The box is known to be clear again, so the next tick stores the flag.
    program.log.clear();
    program.logic.swBoxClicked(true);
    EXPECT_EQ(program.log, Log{});
    EXPECT_EQ(program.mods.stateFile(), "001\r\n");
}

TEST(Events, ExitAndTheCloseBoxRemoveTheIconThenEnd) {
    for (const bool closeBox : {false, true}) {
        // Each round needs a new Program, since the one before has already removed its icon and
        // ended.
        Program program("000\r\n");
        program.started();
        closeBox ? program.logic.closeAsked() : program.logic.exitChosen();
        EXPECT_EQ(program.log, Log{"tray: remove"}) << closeBox;
        EXPECT_EQ(program.programEnds, 1) << closeBox;
        EXPECT_FALSE(program.logic.trayShown());
    }
}

TEST(Events, WithoutAnIconMinimisingKeepsTheWindowAndEndingRemovesNothing) {
    Program program("000\r\n");
    program.tray.available = false;
    program.started();

    program.logic.minimised();
    program.logic.switchCommandChosen(ScriptSet::Unpure);
    program.logic.exitChosen();

    // Only the switch leaves an entry: minimising does not hide a window that has no icon, the
    // switch has no tooltip to change, and the end has no icon to remove.
    EXPECT_EQ(program.log, Log{"view: unpure"});
    EXPECT_EQ(program.programEnds, 1);
}

// Hidden into the tray when the new notification area refuses the icon, the window comes back
// with its taskbar button and stays reachable; the next area takes the icon.
TEST(Events, LostIconBringsTheWindowBackUntilAnAreaTakesItAgain) {
    Program program("000\r\n");
    program.started();
    program.logic.minimised();

    program.logic.trayIconLost();
    program.logic.minimised();
    ASSERT_TRUE(program.tray.areaAppeared);
    std::exchange(program.tray.areaAppeared, nullptr)();
    program.logic.minimised();

    EXPECT_EQ(program.log, (Log{"window: hidden", "window: restored", "window: taskbar button",
                                "tray: watching", "tray: add pure", "window: hidden"}));
    EXPECT_TRUE(program.logic.trayShown());
}

TEST(Events, TheTrayReportsItsClicksToTheLogic) {
    Program program("000\r\n");
    // start() has not been called: the tray is tied to the logic when the logic is built, before
    // there is an icon to click.
    EXPECT_EQ(program.tray.requests, &program.logic);
}

}  // namespace
}  // namespace switcher

namespace switcher {
namespace {

// The state file as another program leaves it while this one runs: another switcher's switch,
// an install, the player's edit.
struct OutsideChangeCase {
    const char* name;
    const char* stateFile;            // at start-up
    std::optional<std::string> then;  // written by someone else; nullopt: removed
    Log log;                          // what the logic does on the change
};

class OutsideChange : public ::testing::TestWithParam<OutsideChangeCase> {};

// The window, the menu, the boxes and the tooltip follow what the file holds, and the file is
// never written back.
TEST_P(OutsideChange, IsFollowedAsAtStartUpAndNotWrittenBack) {
    const OutsideChangeCase& c = GetParam();
    Program program(c.stateFile);
    program.started();
    if (c.then) {
        program.mods.folder.writeFile("cons/stat.inf", *c.then);
    } else {
        std::filesystem::remove(program.mods.folder.path() / "cons/stat.inf");
    }

    program.logic.stateFileChanged();

    EXPECT_EQ(program.log, c.log);
    EXPECT_EQ(program.mods.stateFile(), c.then.value_or("<missing>"));
}

INSTANTIATE_TEST_SUITE_P(
    StateFile, OutsideChange,
    ::testing::Values(
        OutsideChangeCase{"AnotherSwitcherSwitched", "010\r\n", "110\r\n",
                          Log{"view: unpure", "tray: tooltip unpure"}},
        OutsideChangeCase{"SwitchedBack", "100\r\n", "000\r\n",
                          Log{"view: pure", "tray: tooltip pure"}},
        OutsideChangeCase{"FlagsChanged", "010\r\n", "001\r\n",
                          Log{"view: pure", "RTR box: off", "SW box: on", "tray: tooltip pure"}},
        OutsideChangeCase{"EverythingChanged", "000\r\n", "111\r\n",
                          Log{"view: unpure", "RTR box: on", "SW box: on", "tray: tooltip unpure"}},
        OutsideChangeCase{"ItsOwnWriteShowsNothing", "010\r\n", "010\r\n", Log{}},
        OutsideChangeCase{"NoValidLineShowsNothing", "010\r\n", "garbage\r\n", Log{}},
        OutsideChangeCase{"RemovedShowsNothing", "010\r\n", std::nullopt, Log{}}),
    files::test_support::CaseName());

// After following a switch made elsewhere, the menu's switch back is made, not refused.
TEST(OutsideChange, TheNextSwitchStartsFromWhatTheFileHolds) {
    Program program("010\r\n");
    program.started();
    program.mods.folder.writeFile("cons/stat.inf", "110\r\n");
    program.logic.stateFileChanged();
    program.log.clear();

    program.logic.switchCommandChosen(ScriptSet::Pure);

    EXPECT_EQ(program.log, (Log{"view: pure", "tray: tooltip Pure"}));
    EXPECT_EQ(program.mods.stateFile(), "010\r\n");
    EXPECT_EQ(program.mods.base(), "purebf.con");
}

}  // namespace
}  // namespace switcher
