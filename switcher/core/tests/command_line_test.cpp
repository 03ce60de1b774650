#include "switcher/core/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "files/native_file_system.h"
#include "files/testing/case_name.h"
#include "switcher/core/messages.h"
#include "switcher/core/switcher.h"
#include "switcher/core/testing/mods_folder.h"

namespace switcher {
namespace {

using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL

using Action = CommandLine::Action;

struct ParseCase {
    const char* name;
    std::vector<std::string_view> arguments;
    Action action;
    ScriptSet set;
};

class CommandLineArguments : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineArguments, AskForWhatTheySay) {
    const CommandLine line = parseCommandLine(GetParam().arguments);
    EXPECT_EQ(line.action, GetParam().action);
    if (line.action == Action::Switch) {
        EXPECT_EQ(line.set, GetParam().set);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineArguments,
    ::testing::Values(
        ParseCase{"NoneRunsTheProgram", {}, Action::Run, ScriptSet::Pure},
        ParseCase{
            "OthersAreLeftToTheToolkit", {"-platform", "offscreen"}, Action::Run, ScriptSet::Pure},
        ParseCase{"SwitchPure", {"--switch", "pure"}, Action::Switch, ScriptSet::Pure},
        ParseCase{"SwitchTorvane", {"--switch", "torvane"}, Action::Switch, ScriptSet::Unpure},
        ParseCase{
            "WindowsSpellingAnyCase", {"/switch", "Torvane"}, Action::Switch, ScriptSet::Unpure},
        ParseCase{"AfterToolkitArguments",
                  {"-style", "fusion", "--switch", "PURE"},
                  Action::Switch,
                  ScriptSet::Pure},
        ParseCase{"NoSetIsInvalid", {"--switch"}, Action::Invalid, ScriptSet::Pure},
        ParseCase{"AnotherSetIsInvalid", {"--switch", "unpure"}, Action::Invalid, ScriptSet::Pure},
        ParseCase{"Help", {"--help"}, Action::Help, ScriptSet::Pure},
        ParseCase{"WindowsHelp", {"/?"}, Action::Help, ScriptSet::Pure}),
    files::test_support::CaseName());

TEST(CommandLineUsage, NamesTheProgramTheSwitchAndBothSetsAsThePlatformSpellsThem) {
    const std::string linux = usageText(kLinuxUsage);
    EXPECT_EQ(linux.rfind("Usage: kordex [--switch pure|torvane]\n", 0), 0U) << linux;
    EXPECT_NE(linux.find("(also \"/switch\")"), std::string::npos) << linux;
    const std::string windows = usageText(kWindowsUsage);
    EXPECT_EQ(windows.rfind("Usage: kordex.exe [/switch pure|torvane]\n", 0), 0U) << windows;
    EXPECT_NE(windows.find("(also \"--switch\")"), std::string::npos) << windows;
}

// What the game's scripts and the state file hold after a switch from the command line.
struct SwitchCase {
    const char* name;
    const char* stateFile;  // before
    ScriptSet set;
    int exitStatus;
    const char* base;  // bf1942\init.con after
    const char* stateFileAfter;
    std::string_view message;  // empty: none
};

class CommandLineSwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(CommandLineSwitches, SwitchAsTheMenuDoesAndSayWhetherTheSetIsInstalled) {
    const SwitchCase& c = GetParam();
    test_support::ModsFolder mods(c.stateFile);
    CommandLineSwitch outcome;
    {
        Switcher switcher(mods.files, "");
        outcome = switchFromCommandLine(switcher, c.set);
    }  // a switch's clean-up is done when the switcher goes

    EXPECT_EQ(outcome.exitStatus, c.exitStatus);
    EXPECT_EQ(outcome.message.value_or(""), c.message);
    EXPECT_EQ(mods.base(), c.base);
    EXPECT_EQ(mods.stateFile(), c.stateFileAfter);
    EXPECT_EQ(mods.folder.hiddenEntries("bf1942"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sets, CommandLineSwitches,
    ::testing::Values(
        SwitchCase{"ToTorvane", "010\r\n", ScriptSet::Unpure, 0, "unbf.con", "110\r\n", ""},
        SwitchCase{"ToPure", "100\r\n", ScriptSet::Pure, 0, "purebf.con", "000\r\n", ""},
        SwitchCase{"TorvaneAlreadyInstalled", "100\r\n", ScriptSet::Unpure, 0, "unbf.con",
                   "100\r\n", messages::kAlreadyUnpure},
        SwitchCase{"PureAlreadyInstalled", "000\r\n", ScriptSet::Pure, 0, "purebf.con", "000\r\n",
                   messages::kAlreadyPure},
        SwitchCase{"NoSetKnownYet", "", ScriptSet::Unpure, 0, "unbf.con", "1\r\n", ""}),
    files::test_support::CaseName());

// Started outside a game's Mods folder there is nothing to switch: a message, status 1, and
// no file made.
TEST(CommandLineSwitch, OutsideAModsFolderFailsWithAMessage) {
    files::test_support::TempWorkingFolder folder;
    files::NativeFileSystem files;
    CommandLineSwitch outcome;
    {
        Switcher switcher(files, "");
        outcome = switchFromCommandLine(switcher, ScriptSet::Unpure);
    }
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_TRUE(outcome.message.has_value());
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "<missing>");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              0);
}

// While another program holds the lock (a switch in a second switcher, an install), the switch
// waits for it, then gives up with a message and status 1 and changes nothing.
TEST(CommandLineSwitch, LockedByARunningSwitchFailsWithAMessage) {
    test_support::ModsFolder mods("010\r\n");
    files::NativeFileSystem other;
    const std::unique_ptr<files::FileLock> held = other.lock(game_files::kSwitchLock);
    CommandLineSwitch outcome;
    {
        Switcher switcher(mods.files, "");
        outcome = switchFromCommandLine(switcher, ScriptSet::Unpure);
    }
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_TRUE(outcome.message.has_value());
    EXPECT_EQ(mods.base(), "purebf.con");
    EXPECT_EQ(mods.stateFile(), "010\r\n");
}

// Started after a run that was killed, as a start of the program would be: what that run left
// beside the files is deleted first, also when the set asked for is installed already, and a
// journal it cannot act on is told instead of switching.
TEST(CommandLineSwitch, CleansUpAfterAKilledRunFirst) {
    test_support::ModsFolder mods("000\r\n");
    mods.folder.writeFile("bf1942/.init.con.kordex-Ab12Cd", "staged by a killed switch");
    mods.folder.writeFile("cons/.stat.inf.kordex-Xy34Zw", "100\r\n");
    CommandLineSwitch outcome;
    {
        Switcher switcher(mods.files, "");
        outcome = switchFromCommandLine(switcher, ScriptSet::Pure);
    }
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.message, std::string(messages::kAlreadyPure));
    EXPECT_EQ(mods.folder.hiddenEntries("bf1942"), "");
    EXPECT_EQ(mods.folder.hiddenEntries("cons"), "");
}

TEST(CommandLineSwitch, JournalItCannotActOnIsToldAndNothingSwitched) {
    test_support::ModsFolder mods("000\r\n");
    mods.folder.writeFile("cons/switch.jnl", "not a journal");
    CommandLineSwitch outcome;
    {
        Switcher switcher(mods.files, "");
        outcome = switchFromCommandLine(switcher, ScriptSet::Unpure);
    }
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.message, test_support::SetAsideNotice("cons\\switch.jnl.unknown"));
    EXPECT_EQ(mods.base(), "purebf.con");
    EXPECT_EQ(mods.stateFile(), "000\r\n");
    EXPECT_EQ(mods.folder.readFile("cons/switch.jnl.unknown"), "not a journal");
}

}  // namespace
}  // namespace switcher
