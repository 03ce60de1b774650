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
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "installer/core/deployment.h"
#include "installer/tests/installed_files.h"
#include "platform/native_file_system.h"
#include "platform/runtime_error.h"
#include "platform/testing/case_name.h"
#include "platform/testing/child_process.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/temp_folder.h"
#include "switcher/core/messages.h"
#include "switcher/core/switcher.h"
#include "switcher/core/tests/mods_folder.h"

namespace {

using platform::testing::FaultyFileSystem;
using platform::testing::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL
using Operation = FaultyFileSystem::Operation;
namespace error_number = platform::error_number;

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
    const int status = platform::testing::exitStatusOfChild([&] {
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

constexpr std::array<SwitchStep, 24> kSwitchSteps = {{
    {"Lock", Operation::Lock, 1},
    {"ReadJournal", Operation::ReadFile, 1},
    {"ReadStateFile", Operation::ReadFile, 2},
    {"WriteBase", Operation::StageCopy, 1},
    {"WriteRtr", Operation::StageCopy, 2},
    {"WriteSw", Operation::StageCopy, 3},
    {"WriteStateLine", Operation::StageBytes, 1},
    {"KeepBase", Operation::KeepCurrentVersion, 1},
    {"KeepRtr", Operation::KeepCurrentVersion, 2},
    {"KeepSw", Operation::KeepCurrentVersion, 3},
    {"KeepStateFile", Operation::KeepCurrentVersion, 4},
    {"WriteJournal", Operation::StageBytes, 2},
    {"Flush", Operation::Flush, 1},
    {"PlaceJournal", Operation::MoveOver, 1},
    {"ReplaceBase", Operation::MoveOver, 2},
    {"ReplaceRtr", Operation::MoveOver, 3},
    {"ReplaceSw", Operation::MoveOver, 4},
    {"ReplaceStateFile", Operation::MoveOver, 5},
    {"FlushFolders", Operation::FlushFolders, 1},
    {"RemoveJournal", Operation::RemoveFile, 1},
    {"DiscardKeptBase", Operation::Discard, 1},
    {"DiscardKeptRtr", Operation::Discard, 2},
    {"DiscardKeptSw", Operation::Discard, 3},
    {"DiscardKeptStateFile", Operation::Discard, 4},
}};

// Whether the switch is made although `step` fails so: the steps after every file is in place,
// and a journal that cannot be read because there is none.
bool SwitchIsMadeDespite(const SwitchStep& step, Failure failure) {
    if (step.operation == Operation::ReadFile && step.nth == 1) {
        return failure == Failure::MissingFolder || failure == Failure::MissingFile;
    }
    return step.operation == Operation::FlushFolders || step.operation == Operation::RemoveFile ||
           step.operation == Operation::Discard;
}

// Steps that never report a failure can only be killed.
bool CanFail(const SwitchStep& step) {
    return step.operation != Operation::FlushFolders && step.operation != Operation::Discard;
}

TEST(SwitchSteps, AreTheStepsOfARealSwitchInTheirOrder) {
    switcher::testing::ModsFolder mods("011\r\n");
    switcher::Switcher switcher(mods.files, "support");
    ASSERT_TRUE(switcher.SwitchToUnpure().switched);

    std::vector<Operation> expected;
    expected.reserve(kSwitchSteps.size());
    for (const SwitchStep& step : kSwitchSteps) {
        expected.push_back(step.operation);
    }
    EXPECT_EQ(mods.files.operations(), expected);
}

// Every script and the state file: either all as before or all of the unpure set.
void ExpectOldOrNew(const switcher::testing::ModsFolder& mods, bool installed) {
    if (installed) {
        EXPECT_EQ(mods.base(), "unbf.con");
        EXPECT_EQ(mods.rtr(), "unx1.con");
        EXPECT_EQ(mods.sw(), "unx2.con");
        EXPECT_EQ(mods.stateFile(), "111\r\n");
    } else {
        EXPECT_EQ(mods.base(), "original bf1942");
        EXPECT_EQ(mods.rtr(), "original xpack1");
        EXPECT_EQ(mods.sw(), "original xpack2");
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
    switcher::testing::ModsFolder mods("011\r\n");
    switcher::Switcher switcher(mods.files, "support");
    const bool installed = SwitchIsMadeDespite(step, failure);

    if (failure == Failure::Killed) {
        RunKilledAt(mods.files, step.operation, step.nth, [&] { switcher.SwitchToUnpure(); });
    } else {
        mods.files.failOn(step.operation, step.nth, ErrorNumberOf(failure));
        const switcher::SwitchResult result = switcher.SwitchToUnpure();
        EXPECT_EQ(result.switched, installed);
        EXPECT_EQ(result.view, installed ? switcher::ScriptSet::Unpure : switcher::ScriptSet::Pure);
        if (!installed) {
            EXPECT_EQ(result.message, std::string(failure == Failure::MissingFolder
                                                      ? switcher::messages::kCheckYourOptions
                                                      : switcher::messages::kSwitchFailed));
        }
    }

    platform::NativeFileSystem files;
    switcher::Switcher nextStart(files, "support");
    nextStart.ReadStartupFiles();
    EXPECT_EQ(switcher::ViewForMode(nextStart.state().ModeFlag),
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
        switcher::testing::ModsFolder mods("011\r\n");
        switcher::Switcher switcher(mods.files, "support");
        RunKilledAt(mods.files, step.operation, step.nth, [&] { switcher.SwitchToUnpure(); });

        FaultyFileSystem startFiles;
        const int status = platform::testing::exitStatusOfChild([&] {
            startFiles.killAtCall(call);
            switcher::Switcher killedStart(startFiles, "support");
            killedStart.ReadStartupFiles();
        });
        startGotThrough = status != FaultyFileSystem::kKilledExitStatus;
        if (status != FaultyFileSystem::kKilledExitStatus) {
            ASSERT_EQ(status, 0) << "the start failed";
        }

        platform::NativeFileSystem files;
        switcher::Switcher nextStart(files, "support");
        nextStart.ReadStartupFiles();
        EXPECT_EQ(nextStart.StartupNotice(), std::nullopt);
        EXPECT_EQ(switcher::ViewForMode(nextStart.state().ModeFlag),
                  installed ? switcher::ScriptSet::Unpure : switcher::ScriptSet::Pure);
        ExpectOldOrNew(mods, installed);
    }
    EXPECT_TRUE(startGotThrough);
}

INSTANTIATE_TEST_SUITE_P(EverySwitchStep, KilledRecovery, ::testing::ValuesIn(kSwitchSteps),
                         [](const ::testing::TestParamInfo<SwitchStep>& row) {
                             return std::string(row.param.name);
                         });

// The scripts a switch to `set` installs, base game first, then RTR and SW.
std::array<std::string, 3> ScriptsOf(switcher::ScriptSet set) {
    if (set == switcher::ScriptSet::Unpure) {
        return {"unbf.con", "unx1.con", "unx2.con"};
    }
    return {"purebf.con", "purex1.con", "purex2.con"};
}

// What a switch to `set` must leave, given what was installed and the state line before it.
std::array<std::string, 3> ExpectedScripts(std::array<std::string, 3> installed,
                                           const std::string& stateLine, switcher::ScriptSet set) {
    const std::array<std::string, 3> wanted = ScriptsOf(set);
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
    switcher::testing::ModsFolder mods("000\r\n");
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
                                                  ? switcher.SwitchToUnpure()
                                                  : switcher.SwitchToPure();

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
void ExpectScriptsAgreeWithTheStateFile(const switcher::testing::ModsFolder& mods) {
    const std::string state = mods.stateFile();
    ASSERT_TRUE(state == "011\r\n" || state == "111\r\n") << state;
    const std::array<std::string, 3> expected =
        ScriptsOf(state[0] == '1' ? switcher::ScriptSet::Unpure : switcher::ScriptSet::Pure);
    EXPECT_EQ((std::array<std::string, 3>{mods.base(), mods.rtr(), mods.sw()}), expected);
}

// A Mods folder with the pure set installed and both expansions ticked.
void InstallPureSet(const switcher::testing::ModsFolder& mods) {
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
        platform::NativeFileSystem files;
        switcher::Switcher switcher(files, "support");
        for (int round = 0; rounds == 0 || round < rounds; ++round) {
            const switcher::SwitchResult result =
                round % 2 == 0 ? switcher.SwitchToUnpure() : switcher.SwitchToPure();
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

TEST(TwoSwitchers, KilledWhileBothSwitchLeaveFilesTheNextStartAgreesWith) {
    std::mt19937 random(1942);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same rounds every run
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        switcher::testing::ModsFolder mods("011\r\n");
        InstallPureSet(mods);
        const pid_t first = StartSwitching(0);
        const pid_t second = StartSwitching(0);
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 8000));
        ::kill(first, SIGKILL);
        ::kill(second, SIGKILL);
        ExitStatusOf(first);
        ExitStatusOf(second);

        platform::NativeFileSystem files;
        switcher::Switcher nextStart(files, "support");
        nextStart.ReadStartupFiles();
        ASSERT_EQ(nextStart.StartupNotice(), std::nullopt);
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
    switcher::testing::ModsFolder mods("011\r\n");
    InstallPureSet(mods);
    const auto pause = std::chrono::milliseconds(1);
    const pid_t first = StartSwitching(500, pause);
    const pid_t second = StartSwitching(500, pause);
    EXPECT_EQ(ExitStatusOf(first), 0);
    EXPECT_EQ(ExitStatusOf(second), 0);
    ExpectScriptsAgreeWithTheStateFile(mods);
}

TEST(TwoSwitchers, StartsWhileAnotherSwitchesFailNoneOfItsSwitches) {
    switcher::testing::ModsFolder mods("011\r\n");
    InstallPureSet(mods);
    const pid_t switching = StartSwitching(1000);
    platform::NativeFileSystem files;
    for (int start = 0; start < 200; ++start) {
        switcher::Switcher starting(files, "support");
        starting.ReadStartupFiles();
        ASSERT_EQ(starting.StartupNotice(), std::nullopt);
    }
    EXPECT_EQ(ExitStatusOf(switching), 0) << "a switch failed";
    ExpectScriptsAgreeWithTheStateFile(mods);
}

// ---- Deployment ------------------------------------------------------------------------------

std::string ShippedBytes(std::size_t row) {
    return "shipped row " + std::to_string(row) + "\r\n";
}

// What an earlier installation left: the switcher's own state and settings files without any
// line, which a new installation replaces, and older versions of everything else.
std::string EarlierBytes(std::size_t row) {
    return installer::CopyTable()[row].keepExisting ? ""
                                                    : "earlier row " + std::to_string(row) + "\r\n";
}

// One step of the copy of one row: each row is written beside its target, flushed and moved
// over the target.
struct DeployStep {
    const char* name;
    Operation operation;
};

constexpr std::array<DeployStep, 3> kDeploySteps = {{{"Write", Operation::StageCopy},
                                                     {"Flush", Operation::Flush},
                                                     {"Replace", Operation::MoveOver}}};

// The first row, the state file (kept when it holds a line), the switcher itself.
constexpr std::array<std::size_t, 3> kDeployRows = {0, 5, 9};

class DeployFaultMatrix
    : public ::testing::TestWithParam<std::tuple<std::size_t, DeployStep, Failure>> {
  protected:
    DeployFaultMatrix() {
        for (std::size_t row = 0; row < installer::CopyTable().size(); ++row) {
            m_folder.writeFile(installer::testing::slashed(installer::CopyTable()[row].source),
                               ShippedBytes(row));
            m_folder.writeFile(installer::testing::installedPath(installer::CopyTable()[row]),
                               EarlierBytes(row));
        }
    }

    std::string gameFolder() const { return (m_folder.path() / "game").string(); }

    // Rows before `firstOld` hold the shipped files, the others what they held before.
    void expectCopiedUpTo(std::size_t firstOld) const {
        for (std::size_t row = 0; row < installer::CopyTable().size(); ++row) {
            EXPECT_EQ(
                m_folder.readFile(installer::testing::installedPath(installer::CopyTable()[row])),
                row < firstOld ? ShippedBytes(row) : EarlierBytes(row))
                << "row " << row;
        }
    }

    void expectNoLeftovers() const {
        EXPECT_EQ(m_folder.hiddenEntries("game/Mods"), "");
        EXPECT_EQ(m_folder.hiddenEntries("game/Mods/cons"), "");
    }

    platform::testing::TempWorkingFolder m_folder;
    FaultyFileSystem m_files;
};

TEST_F(DeployFaultMatrix, StepsAreThoseOfEachRowsCopyInTheirOrder) {
    ASSERT_FALSE(installer::DeployFiles(m_files, gameFolder()).has_value());
    std::vector<Operation> expected = {Operation::Lock};
    for (std::size_t row = 0; row < installer::CopyTable().size(); ++row) {
        for (const DeployStep& step : kDeploySteps) {
            expected.push_back(step.operation);
        }
        expected.push_back(Operation::FlushFolders);
    }
    // Reading a kept file's first line is no step of a copy.
    std::vector<Operation> copies = m_files.operations();
    copies.erase(std::remove(copies.begin(), copies.end(), Operation::ReadFile), copies.end());
    EXPECT_EQ(copies, expected);
}

TEST_P(DeployFaultMatrix, RowsBeforeAreCopiedTheOthersUntouchedAndCopyAgainCompletes) {
    const auto& [row, step, failure] = GetParam();
    const int nth = static_cast<int>(row) + 1;

    if (failure == Failure::Killed) {
        RunKilledAt(m_files, step.operation, nth,
                    [&] { installer::DeployFiles(m_files, gameFolder()); });
    } else {
        m_files.failOn(step.operation, nth, ErrorNumberOf(failure));
        const std::optional<installer::CopyFailure> stopped =
            installer::DeployFiles(m_files, gameFolder());
        ASSERT_TRUE(stopped.has_value());
        EXPECT_EQ(stopped->row, row);
        EXPECT_EQ(stopped->errorNumber, ErrorNumberOf(failure));
        expectNoLeftovers();
    }
    expectCopiedUpTo(row);

    platform::NativeFileSystem files;
    ASSERT_FALSE(installer::DeployFiles(files, gameFolder()).has_value());
    expectCopiedUpTo(installer::CopyTable().size());
    expectNoLeftovers();
}

std::string DeployCaseName(
    const ::testing::TestParamInfo<std::tuple<std::size_t, DeployStep, Failure>>& row) {
    return "Row" + std::to_string(std::get<0>(row.param)) + "_" + std::get<1>(row.param).name +
           "_" + NameOf(std::get<2>(row.param));
}

INSTANTIATE_TEST_SUITE_P(EveryStep, DeployFaultMatrix,
                         ::testing::Combine(::testing::ValuesIn(kDeployRows),
                                            ::testing::ValuesIn(kDeploySteps),
                                            ::testing::ValuesIn(kFailures)),
                         DeployCaseName);

}  // namespace
