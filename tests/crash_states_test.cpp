// A power cut at any moment of a switch, of the recovery of a switch cut short and of a
// deployment, on a model file system that knows what had reached the disk: at each moment,
// every disk the changes not yet made to last allow (or a fixed sample of them where they allow
// too many), each started from as the next start would start from it. Whatever the cut leaves,
// the scripts and the state file are all old or all new, and nothing the player had is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/redo_record.h"
#include "files/runtime_error.h"
#include "files/testing/case_name.h"
#include "files/testing/crash_explorer.h"
#include "files/testing/model_file_system.h"
#include "installer/core/deployment.h"
#include "switcher/core/switch_state.h"
#include "switcher/core/switcher.h"
#include "switcher/layout/game_files.h"

namespace {

using files::test_support::CrashExplorer;
using files::test_support::Durability;
using files::test_support::ModelFileSystem;
using files::test_support::ModelTree;
using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL
using switcher::ScriptSet;

// How many choices of the changes not yet made to last are looked at, at most, at one moment.
constexpr std::size_t kChoicesPerMoment = 256;

// How many failing disks a test describes in full.
constexpr std::size_t kDisksDescribed = 3;

std::string NameOf(Durability durability) {
    return durability == Durability::InOrder ? "InOrder" : "AnyOrder";
}

// The failing disks of one test: how many, and the first few with what is wrong with them.
class Findings final {
  public:
    // `seen`: the moment and choice to describe the disk by.
    void add(const std::string& seen, const std::vector<std::string>& problems) {
        if (problems.empty()) {
            return;
        }
        if (++m_count <= kDisksDescribed) {
            m_report += "\n- a cut " + seen + ":";
            for (const std::string& problem : problems) {
                m_report += "\n    " + problem;
            }
        }
    }
    std::size_t count() const { return m_count; }
    const std::string& report() const { return m_report; }

  private:
    std::size_t m_count = 0;
    std::string m_report;
};

// How many disks a cut during an operation could leave, as the explorer found them.
void PrintExplored(const std::string& what, const CrashExplorer& explorer) {
    std::cout << "[  states  ] " << what << ": " << explorer.moment() + 1 << " moments ("
              << explorer.sampledMoments() << " of them sampled), " << explorer.choicesSeen()
              << " crash states, " << explorer.states().size() << " different disks\n";
}

void PrintChecked(const std::string& what, std::size_t checked) {
    std::cout << "[  states  ] " << what << ": " << checked << " disks checked\n";
}

// Names in `folder` that a change leaves only when it did not end: staged and kept versions,
// undone and set-aside files.
std::vector<std::string> LeftBehind(const ModelTree& disk, const std::string& folder) {
    std::vector<std::string> left;
    for (const std::string& name : disk.namesIn(folder)) {
        for (const char* mark : {".kordex-", ".undone", ".unknown"}) {
            if (name.find(mark) != std::string::npos) {
                left.push_back(folder);
                left.back().append("\\").append(name);
                break;
            }
        }
    }
    return left;
}

// ---- Switching -------------------------------------------------------------------------------

// The game's three scripts, base game first, each with the copies of the two sets in cons and
// the flag of the state line (after the mode) that makes a switch take it along.
struct GameScript {
    const char* path;
    const char* pureCopy;
    const char* unpureCopy;
    std::size_t flag;  // 0: the base game's, always taken along
};

constexpr std::array<GameScript, 3> kGameScripts = {{
    {"bf1942\\init.con", "cons\\purebf.con", "cons\\unbf.con", 0},
    {"xpack1\\init.con", "cons\\purex1.con", "cons\\unx1.con", 1},
    {"xpack2\\init.con", "cons\\purex2.con", "cons\\unx2.con", 2},
}};

constexpr const char* kStateFile = "cons\\stat.inf";
constexpr const char* kSettingsFile = "cons\\settings.ini";
constexpr const char* kJournal = "cons\\switch.jnl";
constexpr const char* kRecord = "cons\\switch.rec";
constexpr std::array<const char*, 4> kSwitchFolders = {"cons", "bf1942", "xpack1", "xpack2"};

const char* CopyOf(const GameScript& script, ScriptSet set) {
    return set == ScriptSet::Pure ? script.pureCopy : script.unpureCopy;
}

// Whether a switch with the state line `stateLine` ("011") takes `script` along.
bool TakesAlong(const std::string& stateLine, const GameScript& script) {
    return script.flag == 0 || stateLine.at(script.flag) == '1';
}

// When a switch's clean-up runs: before it answers (kordex.exe, the command line) or after, on
// a thread of its own (the Qt program).
enum class CleanUp { BeforeTheAnswer, AfterTheAnswer };

// Why a check is known to fail for a row: the row's test is disabled until the switch changes.
// None where it passes.
constexpr const char* kPasses = nullptr;

// Whether the record's file is there before the switch, as every switch after the first finds
// it (written in place), or the switch makes it.
enum class RecordFile { Written, Made };

struct SwitchCase {
    std::string name;
    std::string stateLine;  // before the switch, without its line ending
    ScriptSet to;
    Durability durability;
    CleanUp cleanUp;
    RecordFile recordFile;
    // Why each check is known to fail, or kPasses.
    const char* leftBehind;
};

// A Mods folder as the installer and earlier switches leave it: the set the state line names
// installed in the scripts a switch takes along, the player's own scripts in the others.
ModelTree ModsFolder(const std::string& stateLine, RecordFile recordFile) {
    ModelTree tree;
    if (recordFile == RecordFile::Written) {
        tree.writeFile(kRecord, std::string(files::redo_record::kRecordFileSize, '\0'));
    }
    for (const GameScript& script : kGameScripts) {
        tree.writeFile(script.pureCopy, std::string("pure set: ") + script.path + "\r\n");
        tree.writeFile(script.unpureCopy, std::string("Torvane set: ") + script.path + "\r\n");
    }
    const ScriptSet installed = switcher::viewForMode(stateLine.substr(0, 1));
    for (const GameScript& script : kGameScripts) {
        tree.writeFile(script.path, TakesAlong(stateLine, script)
                                        ? tree.readFile(CopyOf(script, installed))
                                        : std::string("the player's own ") + script.path + "\r\n");
    }
    tree.writeFile(kStateFile, stateLine + "\r\n");
    tree.writeFile(kSettingsFile, "C:\\Games\\Battlefield 1942\r\n");
    return tree;
}

// The files a switch replaces, with what they hold.
using SwitchTargets = std::map<std::string, std::string>;

SwitchTargets TargetsOn(const ModelTree& disk) {
    SwitchTargets targets;
    for (const GameScript& script : kGameScripts) {
        targets[script.path] = disk.readFile(script.path);
    }
    targets[kStateFile] = disk.readFile(kStateFile);
    return targets;
}

// What a switch from `stateLine` to `to` leaves in the targets.
SwitchTargets TargetsAfter(const std::string& stateLine, ScriptSet to, const ModelTree& before) {
    SwitchTargets targets = TargetsOn(before);
    for (const GameScript& script : kGameScripts) {
        if (TakesAlong(stateLine, script)) {
            targets[script.path] = before.readFile(CopyOf(script, to));
        }
    }
    targets[kStateFile] = (to == ScriptSet::Pure ? "0" : "1") + stateLine.substr(1) + "\r\n";
    return targets;
}

// What the next start of the switcher leaves and reads, on the disk a cut left.
struct NextStart {
    ModelTree files;
    std::optional<std::string> failure;  // what start-up threw
    std::optional<std::string> notice;
    switcher::SwitchState state;
};

NextStart StartAfterTheCut(const ModelTree& disk, Durability durability) {
    ModelFileSystem files(disk, durability);
    switcher::Switcher start(files, "support");
    std::optional<std::string> failure;
    try {
        start.readStartupFiles();
    } catch (const files::RuntimeError& error) {
        failure = error.what();
    }
    return {files.files(), failure, start.startupNotice(), start.state()};
}

std::string Shown(const std::string& bytes) {
    std::string shown;
    for (const char c : bytes) {
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\0') {
            shown += "\\0";
        } else {
            shown += c;
        }
    }
    return "\"" + shown + "\"";
}

// A switch from what `before` holds to what `after` holds, and the Mods folder it started in.
struct SwitchOutcomes {
    ModelTree start;
    SwitchTargets before;
    SwitchTargets after;
};

// What is wrong with the switch after the next start: it must have read its files and ended
// the switch, and the scripts and the state file must be all old or all new, the state file
// naming the set in the scripts, as the switcher read it.
std::vector<std::string> NotAllOldOrAllNew(const SwitchOutcomes& o, const NextStart& next) {
    std::vector<std::string> problems;
    if (next.failure) {
        problems.push_back("the next start failed: " + *next.failure);
    }
    if (next.notice) {
        problems.push_back("the next start tells the player: " + *next.notice);
    }
    if (next.files.readFile(kJournal) != "<missing>") {
        problems.emplace_back("the journal is still there");
    }
    const SwitchTargets now = TargetsOn(next.files);
    if (now != o.before && now != o.after) {
        for (const auto& [path, bytes] : now) {
            problems.push_back(path + " holds " + Shown(bytes) + " (" +
                               (bytes == o.before.at(path)  ? "old"
                                : bytes == o.after.at(path) ? "new"
                                                            : "neither") +
                               ")");
        }
    }
    switcher::SwitchState onDisk;
    switcher::StateFileDecoder decoder;
    decoder.feed(next.files.readFile(kStateFile));
    decoder.applyTo(onDisk);
    if (!switcher::modeIsKnown(onDisk.ModeFlag) || onDisk.ModeFlag != next.state.ModeFlag) {
        problems.push_back("the switcher read the mode " + Shown(next.state.ModeFlag) +
                           " from a state file that names " + Shown(onDisk.ModeFlag));
    }
    const ScriptSet named = switcher::viewForMode(onDisk.ModeFlag);
    const std::string flags = "-" + onDisk.RtrFlag + onDisk.SwFlag;
    for (const GameScript& script : kGameScripts) {
        if (flags.size() == 3 && TakesAlong(flags, script) &&
            next.files.readFile(script.path) != o.start.readFile(CopyOf(script, named))) {
            problems.push_back(std::string(script.path) + " is not the copy of " +
                               CopyOf(script, named) + " that the state file names");
        }
    }
    return problems;
}

// What the player has lost after the next start: every file of the Mods folder is still there,
// each target holding its old or its new content, every other file what it held.
std::vector<std::string> PlayersFilesLost(const SwitchOutcomes& o, const NextStart& next) {
    std::vector<std::string> lost;
    for (const std::string& path : o.start.filePaths()) {
        if (path == kRecord) {
            continue;  // the switch's own, written in place
        }
        const std::string now = next.files.readFile(path);
        const auto target = o.before.find(path);
        const bool kept = target == o.before.end()
                              ? now == o.start.readFile(path)
                              : now == target->second || now == o.after.at(path);
        if (!kept) {
            lost.push_back("lost: " + path + " holds " + Shown(now));
        }
    }
    return lost;
}

// What the next start left behind in the folders of the switch: staged and kept versions, and
// targets or journals set aside.
std::vector<std::string> LeftBehindAfterTheStart(const NextStart& next) {
    std::vector<std::string> left;
    for (const char* folder : kSwitchFolders) {
        for (const std::string& name : LeftBehind(next.files, folder)) {
            left.push_back("left behind: " + name);
        }
    }
    return left;
}

// A switch on the model file system, and every disk a cut during it could leave.
struct RecordedSwitch {
    SwitchOutcomes outcomes;
    switcher::SwitchResult result;
    SwitchTargets targetsAfter;  // what a reader sees once it is over
    std::size_t answeredAt = 0;
    std::vector<CrashExplorer::State> states;
};

RecordedSwitch RecordSwitch(const SwitchCase& c, const std::string& what) {
    RecordedSwitch recorded;
    recorded.outcomes.start = ModsFolder(c.stateLine, c.recordFile);
    recorded.outcomes.before = TargetsOn(recorded.outcomes.start);
    recorded.outcomes.after = TargetsAfter(c.stateLine, c.to, recorded.outcomes.start);
    ModelFileSystem files(recorded.outcomes.start, c.durability);
    const CrashExplorer explorer(files, kChoicesPerMoment);
    {
        switcher::Switcher switcher(files, "support");
        if (c.cleanUp == CleanUp::AfterTheAnswer) {
            switcher.cleanUpInBackground();
            // The answer comes before the clean-up does anything, as it may in the program: a
            // folder flush on the clean-up's thread waits until the answer is taken.
            files.holdFolderFlushes();
        }
        recorded.result =
            c.to == ScriptSet::Pure ? switcher.switchToPure() : switcher.switchToUnpure();
        recorded.answeredAt = explorer.moment();
        files.releaseFolderFlushes();
        switcher.finishPendingWork();
    }
    recorded.targetsAfter = TargetsOn(files.files());
    recorded.states = explorer.states();
    PrintExplored(what, explorer);
    return recorded;
}

// The switches made: from the state line, to the set.
struct Direction {
    const char* name;
    const char* stateLine;
    ScriptSet to;
};

constexpr std::array<Direction, 3> kDirections = {{
    {"ToUnpureWithBoth", "011", ScriptSet::Unpure},
    {"ToPureWithRtr", "110", ScriptSet::Pure},
    {"ToUnpureBaseOnly", "000", ScriptSet::Unpure},
}};

std::vector<SwitchCase> SwitchCases() {
    std::vector<SwitchCase> cases;
    for (const Durability durability : {Durability::InOrder, Durability::AnyOrder}) {
        for (const CleanUp cleanUp : {CleanUp::BeforeTheAnswer, CleanUp::AfterTheAnswer}) {
            const bool cleanUpFirst = cleanUp == CleanUp::BeforeTheAnswer;
            for (const RecordFile recordFile : {RecordFile::Written, RecordFile::Made}) {
                for (const Direction& direction : kDirections) {
                    cases.push_back(
                        SwitchCase{std::string(direction.name) + "_" + NameOf(durability) +
                                       (cleanUpFirst ? "_CleanUpFirst" : "_AnswerFirst") +
                                       (recordFile == RecordFile::Made ? "_RecordFileMade" : ""),
                                   direction.stateLine, direction.to, durability, cleanUp,
                                   recordFile, kPasses});
                }
            }
        }
    }
    return cases;
}

// The rows whose check `gap` passes, or those where it is known to fail. The second are
// instantiated with the prefix DISABLED_PowerCut, so that they show as disabled and are run
// only when asked for (--gtest_also_run_disabled_tests, or ctest -R DISABLED_PowerCut).
template <typename Case, typename Cases>
std::vector<Case> RowsWhere(const Cases& cases, const char* Case::*gap, bool knownToFail) {
    std::vector<Case> rows;
    for (const Case& row : cases) {
        if ((row.*gap != kPasses) == knownToFail) {
            rows.push_back(row);
        }
    }
    return rows;
}

// Each disk a cut leaves, started from by the next start; the problems `check` finds.
void CheckEveryDisk(
    const SwitchCase& c,
    const std::function<std::vector<std::string>(const SwitchOutcomes&, const NextStart&)>& check) {
    const RecordedSwitch recorded = RecordSwitch(c, c.name);
    ASSERT_TRUE(recorded.result.switched) << recorded.result.message.value_or("");
    ASSERT_EQ(recorded.targetsAfter, recorded.outcomes.after);
    ASSERT_GT(recorded.states.size(), 1U);

    Findings findings;
    for (const CrashExplorer::State& state : recorded.states) {
        findings.add(state.firstSeen,
                     check(recorded.outcomes, StartAfterTheCut(state.disk, c.durability)));
    }
    PrintChecked(c.name, recorded.states.size());
    EXPECT_EQ(findings.count(), 0U)
        << "of " << recorded.states.size() << " disks" << findings.report();
}

class SwitchAllOldOrAllNew : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchAllOldOrAllNew, AtAnyMoment) {
    CheckEveryDisk(GetParam(), NotAllOldOrAllNew);
}

INSTANTIATE_TEST_SUITE_P(PowerCut, SwitchAllOldOrAllNew, ::testing::ValuesIn(SwitchCases()),
                         files::test_support::CaseName());

class SwitchLosesNothing : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchLosesNothing, AtAnyMoment) {
    CheckEveryDisk(GetParam(), PlayersFilesLost);
}

INSTANTIATE_TEST_SUITE_P(PowerCut, SwitchLosesNothing, ::testing::ValuesIn(SwitchCases()),
                         files::test_support::CaseName());

class SwitchLeavesNothingBehind : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchLeavesNothingBehind, AtAnyMoment) {
    CheckEveryDisk(GetParam(), [](const SwitchOutcomes&, const NextStart& next) {
        return LeftBehindAfterTheStart(next);
    });
}

INSTANTIATE_TEST_SUITE_P(PowerCut, SwitchLeavesNothingBehind,
                         ::testing::ValuesIn(RowsWhere<SwitchCase>(SwitchCases(),
                                                                   &SwitchCase::leftBehind, false)),
                         files::test_support::CaseName());
INSTANTIATE_TEST_SUITE_P(DISABLED_PowerCut, SwitchLeavesNothingBehind,
                         ::testing::ValuesIn(RowsWhere<SwitchCase>(SwitchCases(),
                                                                   &SwitchCase::leftBehind, true)),
                         files::test_support::CaseName());

// Once a switch has answered, the player has been shown the new set: every disk a cut can leave
// from then on holds it.
class AnsweredSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(AnsweredSwitch, SurvivesALaterCut) {
    const SwitchCase& c = GetParam();
    const RecordedSwitch recorded = RecordSwitch(c, c.name);
    ASSERT_TRUE(recorded.result.switched) << recorded.result.message.value_or("");

    Findings findings;
    std::size_t afterTheAnswer = 0;
    for (const CrashExplorer::State& state : recorded.states) {
        if (state.lastMoment < recorded.answeredAt) {
            continue;
        }
        ++afterTheAnswer;
        const NextStart next = StartAfterTheCut(state.disk, c.durability);
        std::vector<std::string> problems;
        if (TargetsOn(next.files) != recorded.outcomes.after) {
            problems.push_back(
                "the switch answered " +
                std::string(recorded.answeredAt == state.lastMoment ? "at this moment"
                                                                    : "before this moment") +
                " is undone: " + kStateFile + " holds " + Shown(next.files.readFile(kStateFile)));
        }
        findings.add(state.lastSeen, problems);
    }
    PrintChecked(c.name + " after the answer", afterTheAnswer);
    EXPECT_GT(afterTheAnswer, 0U);
    EXPECT_EQ(findings.count(), 0U)
        << "of " << afterTheAnswer << " disks after the answer" << findings.report();
}

INSTANTIATE_TEST_SUITE_P(PowerCut, AnsweredSwitch, ::testing::ValuesIn(SwitchCases()),
                         files::test_support::CaseName());

// ---- Recovery ---------------------------------------------------------------------------------

// A switch cut short with its journal in place, ended by a start that is itself cut by a power
// loss at any moment.
struct RecoveryCase {
    const char* name;
    Durability durability;
    const char* leftBehind;
};

// Whether a cut left a switch to end on `disk`: its record, whole and pending; or its journal,
// in place, or still under its staged name with a target's rename on the disk already (where
// the folders' changes reach the disk in any order), which the next start puts in place.
bool SwitchLeft(const ModelTree& disk, const RecordedSwitch& recorded) {
    const std::optional<files::redo_record::Record> record =
        files::redo_record::decode(disk.readFile(kRecord), switcher::game_files::switchTargets());
    if (record && record->state == files::redo_record::State::Pending) {
        return true;
    }
    if (disk.readFile(kJournal) != "<missing>") {
        return true;
    }
    const std::vector<std::string> names = disk.namesIn("cons");
    const bool staged = std::any_of(names.begin(), names.end(), [](const std::string& name) {
        return name.rfind(".switch.jnl.kordex-", 0) == 0;
    });
    return staged && TargetsOn(disk) != recorded.outcomes.before;
}

// Each disk that a cut of a recovery can leave, for each switch cut short with its journal on
// the disk, the switch's changes having reached the disk under the recovery's rule (in every
// direction); the problems `check` finds after the start that follows, given what a start
// that is never cut leaves.
void CheckEveryRecoveredDisk(
    const RecoveryCase& r,
    const std::function<std::vector<std::string>(const SwitchOutcomes&, const SwitchTargets& uncut,
                                                 const NextStart&)>& check) {
    Findings findings;
    std::size_t journals = 0;
    std::size_t disks = 0;
    for (const Direction& direction : kDirections) {
        const SwitchCase cutShort{direction.name, direction.stateLine,      direction.to,
                                  r.durability,   CleanUp::BeforeTheAnswer, RecordFile::Written,
                                  kPasses};
        const RecordedSwitch recorded =
            RecordSwitch(cutShort, std::string(r.name) + ": the switch " + direction.name);
        for (const CrashExplorer::State& cut : recorded.states) {
            if (!SwitchLeft(cut.disk, recorded)) {
                continue;
            }
            ++journals;
            const SwitchTargets uncut = TargetsOn(StartAfterTheCut(cut.disk, r.durability).files);
            ModelFileSystem files(cut.disk, r.durability);
            const CrashExplorer explorer(files, kChoicesPerMoment);
            {
                switcher::Switcher recovering(files, "support");
                recovering.readStartupFiles();
            }
            for (const CrashExplorer::State& state : explorer.states()) {
                ++disks;
                std::vector<std::string> problems =
                    check(recorded.outcomes, uncut, StartAfterTheCut(state.disk, r.durability));
                if (!problems.empty()) {
                    problems.insert(problems.begin(),
                                    std::string("in the recovery of the switch ") + direction.name +
                                        " cut " + cut.firstSeen);
                }
                findings.add(state.firstSeen, problems);
            }
        }
    }
    PrintChecked(std::string(r.name) + ": the recoveries of " + std::to_string(journals) +
                     " switches cut short",
                 disks);
    EXPECT_GT(journals, 0U);
    EXPECT_EQ(findings.count(), 0U) << "of " << disks << " disks" << findings.report();
}

const std::array<RecoveryCase, 2> kRecoveryCases = {{
    {"InOrder", Durability::InOrder, kPasses},
    {"AnyOrder", Durability::AnyOrder, kPasses},
}};

// The start after the cut ends the switch as a start that was never cut does, all old or all
// new, and loses nothing.
class RecoveryAllOldOrAllNew : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(RecoveryAllOldOrAllNew, AtAnyMoment) {
    CheckEveryRecoveredDisk(
        GetParam(), [](const SwitchOutcomes& o, const SwitchTargets& uncut, const NextStart& next) {
            std::vector<std::string> problems = NotAllOldOrAllNew(o, next);
            for (std::string& lost : PlayersFilesLost(o, next)) {
                problems.push_back(std::move(lost));
            }
            if (TargetsOn(next.files) != uncut) {
                problems.push_back(std::string("the switch is ") +
                                   (uncut == o.after ? "undone" : "made") +
                                   ", where a start that is never cut " +
                                   (uncut == o.after ? "makes" : "undoes") + " it");
            }
            return problems;
        });
}

INSTANTIATE_TEST_SUITE_P(PowerCut, RecoveryAllOldOrAllNew, ::testing::ValuesIn(kRecoveryCases),
                         files::test_support::CaseName());

class RecoveryLeavesNothingBehind : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(RecoveryLeavesNothingBehind, AtAnyMoment) {
    CheckEveryRecoveredDisk(GetParam(),
                            [](const SwitchOutcomes&, const SwitchTargets&, const NextStart& next) {
                                return LeftBehindAfterTheStart(next);
                            });
}

INSTANTIATE_TEST_SUITE_P(
    PowerCut, RecoveryLeavesNothingBehind,
    ::testing::ValuesIn(RowsWhere<RecoveryCase>(kRecoveryCases, &RecoveryCase::leftBehind, false)),
    files::test_support::CaseName());
INSTANTIATE_TEST_SUITE_P(
    DISABLED_PowerCut, RecoveryLeavesNothingBehind,
    ::testing::ValuesIn(RowsWhere<RecoveryCase>(kRecoveryCases, &RecoveryCase::leftBehind, true)),
    files::test_support::CaseName());

// ---- Deployment -------------------------------------------------------------------------------

constexpr const char* kGameFolder = "game";

constexpr const char* kOwnBase = "the game's own bf1942 script\r\n";
constexpr const char* kOwnRtr = "the game's own xpack1 script\r\n";
constexpr const char* kPlayersRtrSet = "the player's own RTR set\r\n";
constexpr const char* kOwnBasePath = "game\\Mods\\bf1942\\init.con";
constexpr const char* kOwnRtrPath = "game\\Mods\\xpack1\\init.con";
constexpr const char* kPlayersRtrSetPath = "game\\Mods\\cons\\unx1.con";

// The shipped files: the Torvane set's are this project's labelled samples.
std::string ShippedBytes(std::size_t row) {
    const installer::CopyRow& entry = installer::copyTable()[row];
    const bool sample = entry.startsFrom == installer::StartsFrom::ShippedScript;
    return (sample ? installer::sampleMarker() + " " : std::string()) + "shipped row " +
           std::to_string(row) + "\r\n";
}

struct DeployCase {
    std::string name;
    bool overAnEarlierInstall;
    Durability durability;
};

// The installer's data folder, and a game whose base game and RTR have scripts of their own and
// whose SW is not installed; over an earlier installation, the switcher, the readme, the
// player's Torvane script for RTR and a state and a settings file without any line.
ModelTree GameAndData(const DeployCase& c) {
    ModelTree tree;
    for (std::size_t row = 0; row < installer::copyTable().size(); ++row) {
        tree.writeFile(installer::copyTable()[row].source, ShippedBytes(row));
    }
    tree.writeFile(kOwnBasePath, kOwnBase);
    tree.writeFile(kOwnRtrPath, kOwnRtr);
    if (c.overAnEarlierInstall) {
        tree.writeFile("game\\Mods\\readme.txt", "earlier readme\r\n");
        tree.writeFile("game\\Mods\\" + installer::switcherFileName(), "earlier switcher");
        tree.writeFile("game\\Mods\\cons\\settings.ini", "");
        tree.writeFile("game\\Mods\\cons\\stat.inf", "");
        tree.writeFile(kPlayersRtrSetPath, kPlayersRtrSet);
    }
    return tree;
}

// What a whole deployment leaves in each row's target: the base game's and RTR's sets start as
// the game's own scripts, and so do the Torvane scripts the samples stand for; SW's start as
// the shipped files, the game having no script of its own; the player's RTR set stays.
std::string DeployedBytes(const DeployCase& c, std::size_t row) {
    switch (row) {
        case 0:
        case 6:
            return kOwnBase;
        case 1:
            return kOwnRtr;
        case 7:
            return c.overAnEarlierInstall ? kPlayersRtrSet : kOwnRtr;
        default:
            return ShippedBytes(row);
    }
}

std::string TargetOf(std::size_t row) {
    return installer::copyTarget(kGameFolder, installer::copyTable()[row]);
}

// What is wrong with the player's files on `disk`: the game's scripts, and the Torvane script
// of the player's from the earlier installation.
std::vector<std::string> PlayersScriptsLost(const DeployCase& c, const ModelTree& disk) {
    std::vector<std::string> lost;
    std::vector<std::pair<const char*, const char*>> players = {{kOwnBasePath, kOwnBase},
                                                                {kOwnRtrPath, kOwnRtr}};
    if (c.overAnEarlierInstall) {
        players.emplace_back(kPlayersRtrSetPath, kPlayersRtrSet);
    }
    for (const auto& [path, bytes] : players) {
        if (disk.readFile(path) != bytes) {
            lost.push_back(std::string("lost: ") + path + " holds " + Shown(disk.readFile(path)));
        }
    }
    return lost;
}

// What is wrong with `disk` as a complete installation.
std::vector<std::string> InstallationProblems(const DeployCase& c, const ModelTree& disk) {
    std::vector<std::string> problems = PlayersScriptsLost(c, disk);
    for (std::size_t row = 0; row < installer::copyTable().size(); ++row) {
        if (disk.readFile(TargetOf(row)) != DeployedBytes(c, row)) {
            problems.push_back(TargetOf(row) + " holds " + Shown(disk.readFile(TargetOf(row))) +
                               ", not " + Shown(DeployedBytes(c, row)));
        }
    }
    for (const char* folder :
         {"game\\Mods", "game\\Mods\\cons", "game\\Mods\\bf1942", "game\\Mods\\xpack1"}) {
        for (const std::string& left : LeftBehind(disk, folder)) {
            problems.push_back("left behind: " + left);
        }
    }
    return problems;
}

// A deployment on the model file system, and every disk a cut during it could leave.
struct RecordedDeployment {
    std::optional<installer::CopyFailure> failure;
    ModelTree filesAfter;
    std::size_t answeredAt = 0;
    std::vector<CrashExplorer::State> states;
};

RecordedDeployment RecordDeployment(const DeployCase& c) {
    ModelFileSystem files(GameAndData(c), c.durability);
    const CrashExplorer explorer(files, kChoicesPerMoment);
    RecordedDeployment recorded;
    recorded.failure = installer::deployFiles(files, kGameFolder);
    recorded.answeredAt = explorer.moment();
    recorded.filesAfter = files.files();
    recorded.states = explorer.states();
    PrintExplored(c.name, explorer);
    return recorded;
}

std::vector<DeployCase> DeployCases() {
    std::vector<DeployCase> cases;
    for (const Durability durability : {Durability::InOrder, Durability::AnyOrder}) {
        cases.push_back(DeployCase{"FirstInstall_" + NameOf(durability), false, durability});
        cases.push_back(DeployCase{"OverAnEarlierInstall_" + NameOf(durability), true, durability});
    }
    return cases;
}

// Setup run again after the cut completes the installation, and the player's files stay, on the
// disk the cut left and after setup.
class DeploymentCompletedAgain : public ::testing::TestWithParam<DeployCase> {};

TEST_P(DeploymentCompletedAgain, AfterACutAtAnyMoment) {
    const DeployCase& c = GetParam();
    const RecordedDeployment recorded = RecordDeployment(c);
    ASSERT_FALSE(recorded.failure.has_value()) << recorded.failure->message;
    ASSERT_EQ(InstallationProblems(c, recorded.filesAfter), std::vector<std::string>());

    Findings findings;
    for (const CrashExplorer::State& state : recorded.states) {
        std::vector<std::string> problems = PlayersScriptsLost(c, state.disk);
        ModelFileSystem files(state.disk, c.durability);
        const std::optional<installer::CopyFailure> again =
            installer::deployFiles(files, kGameFolder);
        if (again) {
            problems.push_back("deploying again fails: " + again->message);
        }
        for (const std::string& problem : InstallationProblems(c, files.files())) {
            problems.push_back("deployed again: " + problem);
        }
        findings.add(state.firstSeen, problems);
    }
    PrintChecked(c.name, recorded.states.size());
    EXPECT_EQ(findings.count(), 0U)
        << "of " << recorded.states.size() << " disks" << findings.report();
}

INSTANTIATE_TEST_SUITE_P(PowerCut, DeploymentCompletedAgain, ::testing::ValuesIn(DeployCases()),
                         files::test_support::CaseName());

// Once setup has reported the files copied, every disk a cut can leave holds the whole
// installation.
class FinishedDeployment : public ::testing::TestWithParam<DeployCase> {};

TEST_P(FinishedDeployment, SurvivesALaterCut) {
    const DeployCase& c = GetParam();
    const RecordedDeployment recorded = RecordDeployment(c);
    ASSERT_FALSE(recorded.failure.has_value()) << recorded.failure->message;

    Findings findings;
    std::size_t afterTheAnswer = 0;
    for (const CrashExplorer::State& state : recorded.states) {
        if (state.lastMoment >= recorded.answeredAt) {
            ++afterTheAnswer;
            findings.add(state.lastSeen, InstallationProblems(c, state.disk));
        }
    }
    PrintChecked(c.name + " after the answer", afterTheAnswer);
    EXPECT_GT(afterTheAnswer, 0U);
    EXPECT_EQ(findings.count(), 0U) << "of " << afterTheAnswer << " disks" << findings.report();
}

INSTANTIATE_TEST_SUITE_P(PowerCut, FinishedDeployment, ::testing::ValuesIn(DeployCases()),
                         files::test_support::CaseName());

}  // namespace
