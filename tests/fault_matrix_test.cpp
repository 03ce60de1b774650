// Every step of a switch and of a deployment, failing with every kind of error or with the
// process killed there. Whatever happens, each file is old or new byte for byte, never a mix,
// the state file names the scripts that are installed, and the next start agrees with both.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "files/file_transaction.h"
#include "files/native_file_system.h"
#include "files/program_path.h"
#include "files/redo_record.h"
#include "files/runtime_error.h"
#include "files/testing/case_name.h"
#include "files/testing/child_process.h"
#include "files/testing/faulty_file_system.h"
#include "files/testing/temp_folder.h"
#include "installer/core/deployment.h"
#include "installer/core/testing/installed_files.h"
#include "switcher/core/messages.h"
#include "switcher/core/switcher.h"
#include "switcher/core/testing/mods_folder.h"

namespace {

using files::test_support::FaultyFileSystem;
using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL
using Operation = FaultyFileSystem::Operation;
namespace error_number = files::error_number;

// How a step fails.
enum class Failure { MissingFolder, MissingFile, TargetIsAFolder, WriteFailure, DiskFull, Killed };

const char* NameOf(Failure failure) {
    switch (failure) {
        case Failure::MissingFolder:
            return "MissingFolder";
        case Failure::MissingFile:
            return "MissingFile";
        case Failure::TargetIsAFolder:
            return "TargetIsAFolder";
        case Failure::WriteFailure:
            return "WriteFailure";
        case Failure::DiskFull:
            return "DiskFull";
        case Failure::Killed:
            return "Killed";
    }
    return "?";
}

int ErrorNumberOf(Failure failure) {
    switch (failure) {
        case Failure::MissingFolder:
            return error_number::PathNotFound;
        case Failure::MissingFile:
            return error_number::FileNotFound;
        case Failure::TargetIsAFolder:
            return error_number::PathFileAccess;
        case Failure::WriteFailure:
            return error_number::DeviceIo;
        case Failure::DiskFull:
            return error_number::DiskFull;
        case Failure::Killed:
            break;
    }
    return 0;
}

constexpr std::array kFailures = {Failure::MissingFolder,   Failure::MissingFile,
                                  Failure::TargetIsAFolder, Failure::WriteFailure,
                                  Failure::DiskFull,        Failure::Killed};

// Runs `change` in a child process that is killed at the `nth` call of `operation`.
void RunKilledAt(FaultyFileSystem& files, Operation operation, int nth,
                 const std::function<void()>& change) {
    const int status = files::test_support::exitStatusOfChild([&] {
        files.killOn(operation, nth);
        change();
    });
    ASSERT_EQ(status, FaultyFileSystem::kKilledExitStatus) << "the process was not killed";
}

// ---- Switching -------------------------------------------------------------------------------

// One step of a switch from the pure set to the unpure one with both expansions ticked: the
// `nth` call of `operation` in that switch.
struct SwitchStep {
    const char* name;
    Operation operation;
    int nth;
};

constexpr std::array<SwitchStep, 22> kSwitchSteps = {{
    {"Lock", Operation::Lock, 1},
    {"ReadJournal", Operation::ReadFile, 1},
    {"ReadRecord", Operation::ReadFile, 2},
    {"ReadStateFile", Operation::ReadFile, 3},
    {"LookAtBase", Operation::KindOf, 1},
    {"CompareBaseWithItsCopy", Operation::ReadFile, 4},
    {"LookAtRtr", Operation::KindOf, 2},
    {"CompareRtrWithItsCopy", Operation::ReadFile, 5},
    {"LookAtSw", Operation::KindOf, 3},
    {"CompareSwWithItsCopy", Operation::ReadFile, 6},
    {"WriteRecord", Operation::RewriteInPlace, 1},
    {"WriteBase", Operation::StageCopy, 1},
    {"WriteRtr", Operation::StageCopy, 2},
    {"WriteSw", Operation::StageCopy, 3},
    {"WriteStateLine", Operation::StageBytes, 1},
    {"Flush", Operation::Flush, 1},
    {"ReplaceBase", Operation::MoveOver, 1},
    {"ReplaceRtr", Operation::MoveOver, 2},
    {"ReplaceSw", Operation::MoveOver, 3},
    {"ReplaceStateFile", Operation::MoveOver, 4},
    {"FlushFolders", Operation::FlushFolders, 1},
    {"MarkRecordEnded", Operation::RewriteInPlace, 2},
}};

// Whether the switch is made although `step` fails so. A kill from the moment the record is on
// the disk (the steps after its write), since the next start makes the change from it; a
// failure once a first target is replaced, since the switch then replaces the others again, or
// the next start does. A record that cannot be read is none to make; a journal that cannot be
// read because there is none; and a script's set copy that cannot be compared with it because
// it seems to be missing (the script is then kept in its place).
bool SwitchIsMadeDespite(const SwitchStep& step, Failure failure) {
    const bool missing = failure == Failure::MissingFolder || failure == Failure::MissingFile;
    if (step.operation == Operation::ReadFile) {
        return step.nth == 2 ? failure != Failure::Killed
                             : (step.nth == 1 || (step.nth >= 4 && step.nth <= 6)) && missing;
    }
    const bool afterTheRecord =
        (step.operation == Operation::RewriteInPlace && step.nth > 1) ||
        step.operation == Operation::StageCopy || step.operation == Operation::StageBytes ||
        step.operation == Operation::Flush || step.operation == Operation::MoveOver ||
        step.operation == Operation::FlushFolders;
    if (failure == Failure::Killed) {
        return afterTheRecord;
    }
    return (step.operation == Operation::MoveOver && step.nth > 1) ||
           (step.operation == Operation::RewriteInPlace && step.nth > 1) ||
           step.operation == Operation::FlushFolders;
}

// Steps that never report a failure can only be killed.
bool CanFail(const SwitchStep& step) {
    return step.operation != Operation::FlushFolders && step.operation != Operation::Discard;
}

TEST(SwitchSteps, AreTheStepsOfARealSwitchInTheirOrder) {
    switcher::test_support::ModsFolder mods("011\r\n");
    switcher::Switcher switcher(mods.files, "support");
    ASSERT_TRUE(switcher.switchToUnpure().switched);

    std::vector<Operation> expected;
    expected.reserve(kSwitchSteps.size());
    for (const SwitchStep& step : kSwitchSteps) {
        expected.push_back(step.operation);
    }
    EXPECT_EQ(mods.files.operations(), expected);
}

// Every script and the state file: either all as before or all of the unpure set.
void ExpectOldOrNew(const switcher::test_support::ModsFolder& mods, bool installed) {
    if (installed) {
        EXPECT_EQ(mods.base(), "unbf.con");
        EXPECT_EQ(mods.rtr(), "unx1.con");
        EXPECT_EQ(mods.sw(), "unx2.con");
        EXPECT_EQ(mods.stateFile(), "111\r\n");
    } else {
        EXPECT_EQ(mods.base(), "purebf.con");
        EXPECT_EQ(mods.rtr(), "purex1.con");
        EXPECT_EQ(mods.sw(), "purex2.con");
        EXPECT_EQ(mods.stateFile(), "011\r\n");
    }
    EXPECT_EQ(mods.folder.readFile("cons/switch.jnl"), "<missing>");
    for (const char* folder : {"cons", "bf1942", "xpack1", "xpack2"}) {
        EXPECT_EQ(mods.folder.hiddenEntries(folder), "") << "left-over files in " << folder;
    }
}

class SwitchFaultMatrix : public ::testing::TestWithParam<std::tuple<SwitchStep, Failure>> {};

TEST_P(SwitchFaultMatrix, FilesStayOldOrNewAndTheNextStartAgrees) {
    const auto& [step, failure] = GetParam();
    switcher::test_support::ModsFolder mods("011\r\n");
    switcher::Switcher switcher(mods.files, "support");
    const bool installed = SwitchIsMadeDespite(step, failure);

    if (failure == Failure::Killed) {
        RunKilledAt(mods.files, step.operation, step.nth, [&] { switcher.switchToUnpure(); });
    } else {
        mods.files.failOn(step.operation, step.nth, ErrorNumberOf(failure));
        const switcher::SwitchResult result = switcher.switchToUnpure();
        EXPECT_EQ(result.switched, installed);
        EXPECT_EQ(result.view, installed ? switcher::ScriptSet::Unpure : switcher::ScriptSet::Pure);
        if (!installed) {
            EXPECT_EQ(result.message, std::string(failure == Failure::MissingFolder
                                                      ? switcher::messages::kCheckYourOptions
                                                      : switcher::messages::kSwitchFailed));
        }
    }

    files::NativeFileSystem files;
    switcher::Switcher nextStart(files, "support");
    nextStart.readStartupFiles();
    EXPECT_EQ(switcher::viewForMode(nextStart.state().ModeFlag),
              installed ? switcher::ScriptSet::Unpure : switcher::ScriptSet::Pure);
    ExpectOldOrNew(mods, installed);
}

std::string SwitchCaseName(const ::testing::TestParamInfo<std::tuple<SwitchStep, Failure>>& row) {
    return std::string(std::get<0>(row.param).name) + "_" + NameOf(std::get<1>(row.param));
}

std::vector<std::tuple<SwitchStep, Failure>> SwitchFaults() {
    std::vector<std::tuple<SwitchStep, Failure>> faults;
    for (const SwitchStep& step : kSwitchSteps) {
        for (const Failure failure : kFailures) {
            if (failure == Failure::Killed || CanFail(step)) {
                faults.emplace_back(step, failure);
            }
        }
    }
    return faults;
}

INSTANTIATE_TEST_SUITE_P(EveryStep, SwitchFaultMatrix, ::testing::ValuesIn(SwitchFaults()),
                         SwitchCaseName);

// A switch is killed at one of its steps, then the next start is killed at every step of its
// recovery in turn, one after another, until a start gets through: whatever recovery had done
// by then, the start after it agrees with the files, all old or all new.
class KilledRecovery : public ::testing::TestWithParam<SwitchStep> {};

TEST_P(KilledRecovery, IsEndedByTheStartAfterIt) {
    const SwitchStep& step = GetParam();
    const bool installed = SwitchIsMadeDespite(step, Failure::Killed);
    bool startGotThrough = false;
    for (int call = 1; call <= 60 && !startGotThrough; ++call) {
        SCOPED_TRACE("recovery killed at its call " + std::to_string(call));
        switcher::test_support::ModsFolder mods("011\r\n");
        switcher::Switcher switcher(mods.files, "support");
        RunKilledAt(mods.files, step.operation, step.nth, [&] { switcher.switchToUnpure(); });

        FaultyFileSystem startFiles;
        const int status = files::test_support::exitStatusOfChild([&] {
            startFiles.killAtCall(call);
            switcher::Switcher killedStart(startFiles, "support");
            killedStart.readStartupFiles();
        });
        startGotThrough = status != FaultyFileSystem::kKilledExitStatus;
        if (status != FaultyFileSystem::kKilledExitStatus) {
            ASSERT_EQ(status, 0) << "the start failed";
        }

        files::NativeFileSystem files;
        switcher::Switcher nextStart(files, "support");
        nextStart.readStartupFiles();
        EXPECT_EQ(nextStart.startupNotice(), std::nullopt);
        EXPECT_EQ(switcher::viewForMode(nextStart.state().ModeFlag),
                  installed ? switcher::ScriptSet::Unpure : switcher::ScriptSet::Pure);
        ExpectOldOrNew(mods, installed);
    }
    EXPECT_TRUE(startGotThrough);
}

INSTANTIATE_TEST_SUITE_P(EverySwitchStep, KilledRecovery, ::testing::ValuesIn(kSwitchSteps),
                         [](const ::testing::TestParamInfo<SwitchStep>& row) {
                             return std::string(row.param.name);
                         });

// A switch that keeps a script the player changed, killed at each of its calls in turn, with a
// set known to be installed or none: after the next start either nothing changed, or the
// switch is made and the changed script is kept. The player's version is never lost.
class KilledSwitchKeepingAScript : public ::testing::TestWithParam<bool> {};

TEST_P(KilledSwitchKeepingAScript, LeavesAllOldOrAllNewAndTheChangedScriptKept) {
    const bool setKnown = GetParam();
    const char* keptAs = setKnown ? "cons/purebf.con" : "cons/bf1942-init.con.kept";
    bool switchGotThrough = false;
    for (int call = 1; call <= 60 && !switchGotThrough; ++call) {
        SCOPED_TRACE("switch killed at its call " + std::to_string(call));
        switcher::test_support::ModsFolder mods(setKnown ? "010\r\n" : "junk\r\n");
        mods.folder.writeFile("bf1942/init.con", "mine");
        const int status = files::test_support::exitStatusOfChild([&] {
            mods.files.killAtCall(call);
            switcher::Switcher killed(mods.files, "support");
            killed.switchToUnpure();
        });
        switchGotThrough = status != FaultyFileSystem::kKilledExitStatus;

        files::NativeFileSystem files;
        switcher::Switcher nextStart(files, "support");
        nextStart.readStartupFiles();
        EXPECT_EQ(nextStart.startupNotice(), std::nullopt);
        if (mods.base() == "unbf.con") {
            EXPECT_EQ(mods.folder.readFile(keptAs), "mine");
            EXPECT_EQ(mods.rtr(), setKnown ? "unx1.con" : "purex1.con");
            EXPECT_EQ(mods.stateFile(), setKnown ? "110\r\n" : "1\r\n");
            EXPECT_EQ(mods.folder.readFile("cons/purebf.con.before-edit"),
                      setKnown ? "purebf.con" : "<missing>");
        } else {
            EXPECT_FALSE(switchGotThrough);
            EXPECT_EQ(mods.base(), "mine");
            EXPECT_EQ(mods.rtr(), "purex1.con");
            EXPECT_EQ(mods.stateFile(), setKnown ? "010\r\n" : "junk\r\n");
            EXPECT_EQ(mods.folder.readFile("cons/purebf.con"), "purebf.con");
            EXPECT_EQ(mods.folder.readFile("cons/purebf.con.before-edit"), "<missing>");
            EXPECT_EQ(mods.folder.readFile("cons/bf1942-init.con.kept"), "<missing>");
        }
        EXPECT_EQ(mods.folder.readFile("cons/switch.jnl"), "<missing>");
        for (const char* folder : {"cons", "bf1942", "xpack1", "xpack2"}) {
            EXPECT_EQ(mods.folder.hiddenEntries(folder), "") << "left-over files in " << folder;
        }
    }
    EXPECT_TRUE(switchGotThrough);
}

INSTANTIATE_TEST_SUITE_P(SetKnownOrNot, KilledSwitchKeepingAScript, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return std::string(row.param ? "SetKnown" : "NoSetKnown");
                         });

// The scripts a switch to `set` installs, base game first, then RTR and SW.
std::array<std::string, 3> scriptsOf(switcher::ScriptSet set) {
    if (set == switcher::ScriptSet::Unpure) {
        return {"unbf.con", "unx1.con", "unx2.con"};
    }
    return {"purebf.con", "purex1.con", "purex2.con"};
}

// What a switch to `set` must leave, given what was installed and the state line before it.
std::array<std::string, 3> ExpectedScripts(std::array<std::string, 3> installed,
                                           const std::string& stateLine, switcher::ScriptSet set) {
    const std::array<std::string, 3> wanted = scriptsOf(set);
    installed[0] = wanted[0];
    for (std::size_t expansion = 1; expansion < 3; ++expansion) {
        if (stateLine[expansion] == '1') {
            installed.at(expansion) = wanted.at(expansion);
        }
    }
    return installed;
}

// Another program rewrites the state file between switches, as a player's editor or a second
// switcher might. After every switch the scripts are those of the set the state file names.
TEST(SwitchStress, TenThousandSwitchesWithTheStateFileRewrittenInBetween) {
    switcher::test_support::ModsFolder mods("000\r\n");
    mods.files.skipFlushes();
    switcher::Switcher switcher(mods.files, "support");
    std::mt19937 random(1942);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same rounds every run
    std::array<std::string, 3> installed = {mods.base(), mods.rtr(), mods.sw()};

    for (int round = 0; round < 10'000; ++round) {
        if (random() % 2 == 0) {
            std::string line;
            for (int flag = 0; flag < 3; ++flag) {
                line += random() % 2 == 0 ? '0' : '1';
            }
            mods.folder.writeFile("cons/stat.inf", line + "\r\n");
        }
        const std::string stateBefore = mods.stateFile();
        const switcher::ScriptSet wanted =
            round % 2 == 0 ? switcher::ScriptSet::Unpure : switcher::ScriptSet::Pure;
        const switcher::SwitchResult result = wanted == switcher::ScriptSet::Unpure
                                                  ? switcher.switchToUnpure()
                                                  : switcher.switchToPure();

        const char wantedMode = wanted == switcher::ScriptSet::Unpure ? '1' : '0';
        const bool alreadyThere = stateBefore[0] == wantedMode;
        ASSERT_EQ(result.switched, !alreadyThere) << "round " << round;
        ASSERT_EQ(result.view, wanted) << "round " << round;
        std::string stateAfter = stateBefore;
        if (!alreadyThere) {
            installed = ExpectedScripts(installed, stateBefore, wanted);
            stateAfter[0] = wantedMode;
        }
        ASSERT_EQ(mods.stateFile(), stateAfter) << "round " << round;
        ASSERT_EQ((std::array<std::string, 3>{mods.base(), mods.rtr(), mods.sw()}), installed)
            << "round " << round;
    }
    EXPECT_EQ(mods.folder.hiddenEntries("cons"), "");
}

// ---- Two switchers in one game folder ---------------------------------------------------------

// The scripts agree with the set the state file names (both expansions ticked).
void ExpectScriptsAgreeWithTheStateFile(const switcher::test_support::ModsFolder& mods) {
    const std::string state = mods.stateFile();
    ASSERT_TRUE(state == "011\r\n" || state == "111\r\n") << state;
    const std::array<std::string, 3> expected =
        scriptsOf(state[0] == '1' ? switcher::ScriptSet::Unpure : switcher::ScriptSet::Pure);
    EXPECT_EQ((std::array<std::string, 3>{mods.base(), mods.rtr(), mods.sw()}), expected);
}

// A Mods folder with the pure set installed and both expansions ticked.
void InstallPureSet(const switcher::test_support::ModsFolder& mods) {
    mods.folder.writeFile("bf1942/init.con", "purebf.con");
    mods.folder.writeFile("xpack1/init.con", "purex1.con");
    mods.folder.writeFile("xpack2/init.con", "purex2.con");
}

// A child process that switches back and forth `rounds` times (for ever with 0) in the working
// folder, `pause` between switches; exits 1 at the first switch that fails, 0 when done.
pid_t StartSwitching(int rounds, std::chrono::microseconds pause = {}) {
    (void)std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        files::NativeFileSystem files;
        switcher::Switcher switcher(files, "support");
        for (int round = 0; rounds == 0 || round < rounds; ++round) {
            const switcher::SwitchResult result =
                round % 2 == 0 ? switcher.switchToUnpure() : switcher.switchToPure();
            // Refused because the other switcher got there first is fine; a failure is not.
            if (!result.switched && result.message != switcher::messages::kAlreadyPure &&
                result.message != switcher::messages::kAlreadyUnpure) {
                std::_Exit(1);
            }
            std::this_thread::sleep_for(pause);
        }
        std::_Exit(0);
    }
    return child;
}

int ExitStatusOf(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same switch with its clean-up on a thread of its own, as the program makes it: the answer
// comes once the switch is sure to be made, its record on the disk; the clean-up, which
// replaces the files, is killed at each of its steps.
class BackgroundCleanUp : public ::testing::TestWithParam<SwitchStep> {};

TEST_P(BackgroundCleanUp, KilledAtAnyStepLeavesTheSwitchMade) {
    const SwitchStep& step = GetParam();
    switcher::test_support::ModsFolder mods("011\r\n");
    switcher::Switcher switcher(mods.files, "support");
    switcher.cleanUpInBackground();
    const int status = files::test_support::exitStatusOfChild([&] {
        mods.files.killOn(step.operation, step.nth);
        if (!switcher.switchToUnpure().switched) {
            std::_Exit(2);
        }
        switcher.finishPendingWork();
    });
    ASSERT_EQ(status, FaultyFileSystem::kKilledExitStatus);

    files::NativeFileSystem files;
    switcher::Switcher nextStart(files, "support");
    nextStart.readStartupFiles();
    EXPECT_EQ(switcher::viewForMode(nextStart.state().ModeFlag), switcher::ScriptSet::Unpure);
    ExpectOldOrNew(mods, true);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCleanUpStep, BackgroundCleanUp,
    ::testing::ValuesIn(std::vector<SwitchStep>(kSwitchSteps.end() - 11, kSwitchSteps.end())),
    [](const ::testing::TestParamInfo<SwitchStep>& row) { return std::string(row.param.name); });

TEST(BackgroundCleanUp, NextSwitchWaitsForItAndNothingIsLeftOver) {
    switcher::test_support::ModsFolder mods("011\r\n");
    InstallPureSet(mods);
    switcher::Switcher switcher(mods.files, "support");
    switcher.cleanUpInBackground();
    for (int round = 0; round < 50; ++round) {
        const switcher::SwitchResult result =
            round % 2 == 0 ? switcher.switchToUnpure() : switcher.switchToPure();
        ASSERT_TRUE(result.switched) << "round " << round;
        ExpectScriptsAgreeWithTheStateFile(mods);
    }
    switcher.finishPendingWork();
    EXPECT_EQ(mods.folder.readFile("cons/switch.jnl"), "<missing>");
    for (const char* folder : {"cons", "bf1942", "xpack1", "xpack2"}) {
        EXPECT_EQ(mods.folder.hiddenEntries(folder), "") << "left-over files in " << folder;
    }
}

TEST(TwoSwitchers, KilledWhileBothSwitchLeaveFilesTheNextStartAgreesWith) {
    std::mt19937 random(1942);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same rounds every run
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        switcher::test_support::ModsFolder mods("011\r\n");
        InstallPureSet(mods);
        const pid_t first = StartSwitching(0);
        const pid_t second = StartSwitching(0);
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 8000));
        ::kill(first, SIGKILL);
        ::kill(second, SIGKILL);
        ExitStatusOf(first);
        ExitStatusOf(second);

        files::NativeFileSystem files;
        switcher::Switcher nextStart(files, "support");
        nextStart.readStartupFiles();
        ASSERT_EQ(nextStart.startupNotice(), std::nullopt);
        ExpectScriptsAgreeWithTheStateFile(mods);
        for (const char* folder : {"cons", "bf1942", "xpack1", "xpack2"}) {
            ASSERT_EQ(mods.folder.hiddenEntries(folder), "") << "left-over files in " << folder;
        }
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

// Each waits for the other's switch to end. The lock is not a queue: a process that switches
// again at once may take it back before the other one sees it free, so the switchers pause
// between switches as a player's clicks do, if much more briefly.
TEST(TwoSwitchers, SwitchingTogetherFailsNoSwitch) {
    switcher::test_support::ModsFolder mods("011\r\n");
    InstallPureSet(mods);
    const auto pause = std::chrono::milliseconds(1);
    const pid_t first = StartSwitching(500, pause);
    const pid_t second = StartSwitching(500, pause);
    EXPECT_EQ(ExitStatusOf(first), 0);
    EXPECT_EQ(ExitStatusOf(second), 0);
    ExpectScriptsAgreeWithTheStateFile(mods);
}

TEST(TwoSwitchers, StartsWhileAnotherSwitchesFailNoneOfItsSwitches) {
    switcher::test_support::ModsFolder mods("011\r\n");
    InstallPureSet(mods);
    const pid_t switching = StartSwitching(1000);
    files::NativeFileSystem files;
    for (int start = 0; start < 200; ++start) {
        switcher::Switcher starting(files, "support");
        starting.readStartupFiles();
        ASSERT_EQ(starting.startupNotice(), std::nullopt);
    }
    EXPECT_EQ(ExitStatusOf(switching), 0) << "a switch failed";
    ExpectScriptsAgreeWithTheStateFile(mods);
}

// ---- Deployment ------------------------------------------------------------------------------

// The shipped files; the Torvane set's are this project's labelled samples, which setup puts
// only where the game has no script of its own.
std::string ShippedBytes(std::size_t row) {
    const installer::CopyRow& entry = installer::copyTable()[row];
    const bool sample = entry.startsFrom == installer::StartsFrom::ShippedScript;
    return (sample ? installer::sampleMarker() + " " : std::string()) + "shipped row " +
           std::to_string(row) + "\r\n";
}

constexpr const char* kOwnBase = "the game's own bf1942 script\r\n";
constexpr const char* kOwnRtr = "the game's own xpack1 script\r\n";
constexpr const char* kPlayersRtrSet = "the player's own RTR set\r\n";

// The game before the deployment: the base game and RTR with scripts of their own, SW not
// installed; an earlier installation left the switcher, the readme, the player's Torvane
// script for RTR and a state and a settings file without any line (which a new installation
// replaces). The other set scripts are not there yet.
std::string EarlierBytes(std::size_t row) {
    switch (row) {
        case 3:
        case 9:
            return "earlier row " + std::to_string(row) + "\r\n";
        case 4:
        case 5:
            return "";
        case 7:
            return kPlayersRtrSet;
        default:
            return "<missing>";
    }
}

// What the deployment leaves in each row's target: the base game's and RTR's sets start as the
// game's own scripts, SW's as the samples; the player's RTR script stays.
std::string DeployedBytes(std::size_t row) {
    switch (row) {
        case 0:
        case 6:
            return kOwnBase;
        case 1:
            return kOwnRtr;
        case 7:
            return kPlayersRtrSet;
        default:
            return ShippedBytes(row);
    }
}

// One step of that deployment: the `nth` call of `operation`, made for row `row`. First every
// row in turn decides what it copies and writes its new version beside its target: a set
// script's row looks at its target, then (for the Torvane set) reads the start of the shipped
// file, which is a sample, then looks at the game's script, then writes; the state and
// settings files' rows look at the target and read it; a kept row only looks. Then the new
// versions are flushed together, moved over their targets in the order of the table, and
// their folders flushed together. A flush names the first row with a new version, the flush of
// the folders the last row.
struct DeployStep {
    const char* name;
    std::size_t row;
    Operation operation;
    int nth;
};

constexpr std::array<DeployStep, 40> kDeploySteps = {{
    {"Lock", 0, Operation::Lock, 1},
    {"LookForASwitchJournal", 0, Operation::KindOf, 1},
    {"LookForASetAsideJournal", 0, Operation::KindOf, 2},
    {"PurebfLookAtTarget", 0, Operation::KindOf, 3},
    {"PurebfLookAtGameScript", 0, Operation::KindOf, 4},
    {"PurebfWrite", 0, Operation::StageCopy, 1},
    {"Purex1LookAtTarget", 1, Operation::KindOf, 5},
    {"Purex1LookAtGameScript", 1, Operation::KindOf, 6},
    {"Purex1Write", 1, Operation::StageCopy, 2},
    {"Purex2LookAtTarget", 2, Operation::KindOf, 7},
    {"Purex2LookAtGameScript", 2, Operation::KindOf, 8},
    {"Purex2Write", 2, Operation::StageCopy, 3},
    {"ReadmeWrite", 3, Operation::StageCopy, 4},
    {"SettingsLookAtTarget", 4, Operation::KindOf, 9},
    {"SettingsRead", 4, Operation::ReadFile, 1},
    {"SettingsWrite", 4, Operation::StageCopy, 5},
    {"StateLookAtTarget", 5, Operation::KindOf, 10},
    {"StateRead", 5, Operation::ReadFile, 2},
    {"StateWrite", 5, Operation::StageCopy, 6},
    {"UnbfLookAtTarget", 6, Operation::KindOf, 11},
    {"UnbfReadShipped", 6, Operation::ReadFile, 3},
    {"UnbfLookAtGameScript", 6, Operation::KindOf, 12},
    {"UnbfWrite", 6, Operation::StageCopy, 7},
    {"Unx1LookAtTarget", 7, Operation::KindOf, 13},
    {"Unx2LookAtTarget", 8, Operation::KindOf, 14},
    {"Unx2ReadShipped", 8, Operation::ReadFile, 4},
    {"Unx2LookAtGameScript", 8, Operation::KindOf, 15},
    {"Unx2Write", 8, Operation::StageCopy, 8},
    {"SwitcherWrite", 9, Operation::StageCopy, 9},
    {"Flush", 0, Operation::Flush, 1},
    {"PurebfReplace", 0, Operation::MoveOver, 1},
    {"Purex1Replace", 1, Operation::MoveOver, 2},
    {"Purex2Replace", 2, Operation::MoveOver, 3},
    {"ReadmeReplace", 3, Operation::MoveOver, 4},
    {"SettingsReplace", 4, Operation::MoveOver, 5},
    {"StateReplace", 5, Operation::MoveOver, 6},
    {"UnbfReplace", 6, Operation::MoveOver, 7},
    {"Unx2Replace", 8, Operation::MoveOver, 8},
    {"SwitcherReplace", 9, Operation::MoveOver, 9},
    {"FlushFolders", 9, Operation::FlushFolders, 1},
}};

// The rows with a new version, in the order of the table: all but the player's RTR script.
constexpr std::array<std::size_t, 9> kCopiedRows = {0, 1, 2, 3, 4, 5, 6, 8, 9};

// How many rows of the table are in place when the process is killed at `step`: those whose
// new version was moved over its target before (a kept row counts as in place with the rows
// before it); all of them once the last one is.
std::size_t RowsInPlaceWhenKilledAt(const DeployStep& step) {
    const auto at = std::find_if(
        kDeploySteps.begin(), kDeploySteps.end(),
        [&](const DeployStep& s) { return s.operation == step.operation && s.nth == step.nth; });
    const auto nextReplace = std::find_if(at, kDeploySteps.end(), [](const DeployStep& s) {
        return s.operation == Operation::MoveOver;
    });
    return nextReplace == kDeploySteps.end() ? installer::copyTable().size() : nextReplace->row;
}

// The game folder of the deployment and the installer's data folder beside it.
class DeploymentFolder : public ::testing::Test {
  protected:
    DeploymentFolder() {
        for (std::size_t row = 0; row < installer::copyTable().size(); ++row) {
            const installer::CopyRow& entry = installer::copyTable()[row];
            m_folder.writeFile(installer::test_support::slashed(entry.source), ShippedBytes(row));
            if (EarlierBytes(row) != "<missing>") {
                m_folder.writeFile(installer::test_support::installedPath(entry),
                                   EarlierBytes(row));
            }
        }
        m_folder.writeFile("game/Mods/bf1942/init.con", kOwnBase);
        m_folder.writeFile("game/Mods/xpack1/init.con", kOwnRtr);
    }

    std::string gameFolder() const { return (m_folder.path() / "game").string(); }

    // Rows before `firstOld` hold what the deployment puts there, the others what they held
    // before; the game's own scripts are untouched.
    void expectDeployedUpTo(std::size_t firstOld) const {
        for (std::size_t row = 0; row < installer::copyTable().size(); ++row) {
            EXPECT_EQ(m_folder.readFile(
                          installer::test_support::installedPath(installer::copyTable()[row])),
                      row < firstOld ? DeployedBytes(row) : EarlierBytes(row))
                << "row " << row;
        }
        EXPECT_EQ(m_folder.readFile("game/Mods/bf1942/init.con"), kOwnBase);
        EXPECT_EQ(m_folder.readFile("game/Mods/xpack1/init.con"), kOwnRtr);
        EXPECT_EQ(m_folder.readFile("game/Mods/xpack2"), "<missing>");
    }

    void expectNoLeftovers() const {
        for (const char* folder :
             {"game/Mods", "game/Mods/cons", "game/Mods/bf1942", "game/Mods/xpack1"}) {
            EXPECT_EQ(m_folder.hiddenEntries(folder), "") << "left-over files in " << folder;
        }
    }

    files::test_support::TempWorkingFolder m_folder;
    FaultyFileSystem m_files;
};

class DeployFaultMatrix : public DeploymentFolder,
                          public ::testing::WithParamInterface<std::tuple<DeployStep, Failure>> {};

TEST_F(DeployFaultMatrix, StepsAreThoseOfARealDeploymentInTheirOrder) {
    ASSERT_FALSE(installer::deployFiles(m_files, gameFolder()).has_value());
    expectDeployedUpTo(installer::copyTable().size());

    ASSERT_EQ(m_files.operations().size(), kDeploySteps.size());
    std::map<Operation, int> calls;
    for (std::size_t i = 0; i < kDeploySteps.size(); ++i) {
        const DeployStep& step = kDeploySteps.at(i);
        EXPECT_EQ(m_files.operations().at(i), step.operation) << step.name;
        EXPECT_EQ(++calls[step.operation], step.nth) << step.name;
        // Each step names its row's target, game script or shipped file; a flush names no
        // file.
        const installer::CopyRow& entry = installer::copyTable()[step.row];
        const std::string& entryInLog = m_files.log().at(i);
        if (step.operation == Operation::Lock) {
            EXPECT_EQ(entryInLog, "lock " + installer::switcherLockIn(gameFolder()));
        } else if (std::string_view(step.name) == "LookForASwitchJournal") {
            EXPECT_EQ(entryInLog, "kindOf " + installer::switchJournalIn(gameFolder()));
        } else if (std::string_view(step.name) == "LookForASetAsideJournal") {
            EXPECT_EQ(entryInLog, "kindOf " + installer::switchJournalIn(gameFolder()) +
                                      std::string(files::FileTransaction::kSetAsideSuffix));
        } else if (step.operation != Operation::Flush &&
                   step.operation != Operation::FlushFolders) {
            const std::string named = entryInLog.substr(entryInLog.find(' ') + 1);
            EXPECT_TRUE(named == installer::copyTarget(gameFolder(), entry) ||
                        named == installer::gameScriptOf(gameFolder(), entry) ||
                        named == entry.source)
                << step.name << ": " << entryInLog;
        }
    }
}

TEST_P(DeployFaultMatrix, RowsBeforeAreDeployedTheOthersUntouchedAndCopyAgainCompletes) {
    const auto& [step, failure] = GetParam();
    // A failure puts the rows before its own in place first; a killed process leaves in place
    // only what it had moved there.
    const std::size_t deployed =
        failure == Failure::Killed ? RowsInPlaceWhenKilledAt(step) : step.row;

    if (failure == Failure::Killed) {
        RunKilledAt(m_files, step.operation, step.nth,
                    [&] { installer::deployFiles(m_files, gameFolder()); });
    } else {
        m_files.failOn(step.operation, step.nth, ErrorNumberOf(failure));
        const std::optional<installer::CopyFailure> stopped =
            installer::deployFiles(m_files, gameFolder());
        ASSERT_TRUE(stopped.has_value());
        EXPECT_EQ(stopped->row, step.row);
        EXPECT_EQ(stopped->errorNumber, ErrorNumberOf(failure));
        expectNoLeftovers();
    }
    expectDeployedUpTo(deployed);

    files::NativeFileSystem files;
    const std::optional<installer::CopyFailure> again = installer::deployFiles(files, gameFolder());
    ASSERT_FALSE(again.has_value()) << again->message;
    expectDeployedUpTo(installer::copyTable().size());
    expectNoLeftovers();
}

std::string DeployCaseName(const ::testing::TestParamInfo<std::tuple<DeployStep, Failure>>& row) {
    return std::string(std::get<0>(row.param).name) + "_" + NameOf(std::get<1>(row.param));
}

// A folder flush never reports a failure, so it is only killed; a lock file whose folder is
// missing is no failure either (the first copy reports the missing folder).
std::vector<std::tuple<DeployStep, Failure>> DeployFaults() {
    std::vector<std::tuple<DeployStep, Failure>> faults;
    for (const DeployStep& step : kDeploySteps) {
        for (const Failure failure : kFailures) {
            const bool cannotFail = step.operation == Operation::FlushFolders;
            const bool noFailure =
                step.operation == Operation::Lock && failure == Failure::MissingFolder;
            if (failure == Failure::Killed || (!cannotFail && !noFailure)) {
                faults.emplace_back(step, failure);
            }
        }
    }
    return faults;
}

INSTANTIATE_TEST_SUITE_P(EveryStep, DeployFaultMatrix, ::testing::ValuesIn(DeployFaults()),
                         DeployCaseName);

// The one flush of the new versions fails at one file (the disk cannot write it): the rows
// before it are put in place, that row and the later ones are not, and no new version is left.
class DeployFlushFailure : public DeploymentFolder,
                           public ::testing::WithParamInterface<std::size_t> {};

TEST_P(DeployFlushFailure, PutsTheRowsBeforeTheFileInPlaceAndNoOther) {
    const std::size_t file = GetParam();
    const std::size_t row = kCopiedRows.at(file);
    m_files.failFlushOfFile(file, error_number::DeviceIo);

    const std::optional<installer::CopyFailure> stopped =
        installer::deployFiles(m_files, gameFolder());

    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ(stopped->row, row);
    EXPECT_EQ(stopped->errorNumber, error_number::DeviceIo);
    const std::string target =
        files::shownPath(installer::copyTarget(gameFolder(), installer::copyTable()[row]));
    EXPECT_EQ(stopped->message.find(" to " + target + ": "), stopped->message.find(" to "))
        << stopped->message;
    EXPECT_EQ(m_files.callsOf(Operation::Flush), 1);
    EXPECT_EQ(m_files.callsOf(Operation::MoveOver), static_cast<int>(file));
    expectDeployedUpTo(row);
    expectNoLeftovers();

    files::NativeFileSystem files;
    const std::optional<installer::CopyFailure> again = installer::deployFiles(files, gameFolder());
    ASSERT_FALSE(again.has_value()) << again->message;
    expectDeployedUpTo(installer::copyTable().size());
    expectNoLeftovers();
}

INSTANTIATE_TEST_SUITE_P(EachCopiedFile, DeployFlushFailure,
                         ::testing::Range<std::size_t>(0, kCopiedRows.size()),
                         [](const ::testing::TestParamInfo<std::size_t>& file) {
                             return "Row" + std::to_string(kCopiedRows.at(file.param));
                         });

// ---- Setup over a switch cut short -----------------------------------------------------------

// A switch in an installed game, killed at each of its steps, then setup run over the game:
// while the switch's journal is there, setup copies nothing and says why, so that the kept
// versions beside the scripts and the state file stay for the switcher; once the switcher's
// next start has ended the switch, setup installs, and the scripts agree with the state file.
class SetupOverASwitchCutShort : public ::testing::TestWithParam<SwitchStep> {
  protected:
    SetupOverASwitchCutShort() {
        for (const installer::CopyRow& row : installer::copyTable()) {
            m_folder.writeFile(installer::test_support::slashed(row.source),
                               installer::sampleMarker() + " " + row.source + "\r\n");
        }
        m_folder.writeFile("data/stat.inf", "011\r\n");  // both expansions ticked
        m_folder.writeFile("data/settings.ini", "\r\n");
        for (const char* game : {"bf1942", "xpack1", "xpack2"}) {
            m_folder.writeFile(std::string("game/Mods/") + game + "/init.con",
                               std::string("own ") + game);
        }
    }

    std::string gameFolder() const { return (m_folder.path() / "game").string(); }
    std::filesystem::path mods() const { return m_folder.path() / "game" / "Mods"; }

    // The switcher's start in the game's Mods folder, in a child process of its own.
    void startTheSwitcher() const {
        const int status = files::test_support::exitStatusOfChild([this] {
            std::filesystem::current_path(mods());
            files::NativeFileSystem files;
            switcher::Switcher start(files, "support");
            start.readStartupFiles();
        });
        ASSERT_EQ(status, 0) << "the switcher's start failed";
    }

    files::test_support::TempWorkingFolder m_folder;
    files::NativeFileSystem m_files;
};

TEST_P(SetupOverASwitchCutShort, EndsItFirstAndTheStateFileNamesTheScripts) {
    const SwitchStep& step = GetParam();
    ASSERT_FALSE(installer::deployFiles(m_files, gameFolder()).has_value());
    for (const char* set : {"unbf", "unx1", "unx2"}) {
        m_folder.writeFile(std::string("game/Mods/cons/") + set + ".con",
                           std::string("Torvane ") + set);
    }
    // The record's file as the first switch makes it, so that the switch's steps are those of
    // the table.
    m_folder.writeFile("game/Mods/cons/switch.rec",
                       std::string(files::redo_record::kRecordFileSize, '\0'));

    FaultyFileSystem faulty;
    const int status = files::test_support::exitStatusOfChild([&] {
        std::filesystem::current_path(mods());
        faulty.killOn(step.operation, step.nth);
        switcher::Switcher switcher(faulty, "support");
        switcher.switchToUnpure();
    });
    ASSERT_EQ(status, FaultyFileSystem::kKilledExitStatus) << "the switch was not killed";

    // Setup ends a switch cut short itself, as the switcher's next start would, before it
    // copies anything.
    const std::optional<installer::CopyFailure> stopped =
        installer::deployFiles(m_files, gameFolder());
    ASSERT_FALSE(stopped.has_value()) << stopped->message;
    EXPECT_EQ(m_folder.readFile("game/Mods/cons/switch.jnl"), "<missing>");
    startTheSwitcher();

    const std::string state = m_folder.readFile("game/Mods/cons/stat.inf");
    const bool torvane = state.rfind('1', 0) == 0;
    for (const auto& [game, set] :
         {std::pair{"bf1942", "unbf"}, std::pair{"xpack1", "unx1"}, std::pair{"xpack2", "unx2"}}) {
        EXPECT_EQ(m_folder.readFile(std::string("game/Mods/") + game + "/init.con"),
                  torvane ? std::string("Torvane ") + set : std::string("own ") + game)
            << game << " against the state " << state;
    }
    EXPECT_EQ(m_folder.readFile("game/Mods/cons/switch.jnl"), "<missing>");
}

INSTANTIATE_TEST_SUITE_P(EverySwitchStep, SetupOverASwitchCutShort,
                         ::testing::ValuesIn(kSwitchSteps),
                         [](const ::testing::TestParamInfo<SwitchStep>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
