/*
 * Switches between the pure and the unpure script set in a Mods folder fixture and compares the
 * scripts, the state file and the SwitchResult with what a switch promises. A switch reads the
 * state file afresh, copies the base script and those of the ticked expansions from cons to the
 * game folders, and records the new mode in the state file. Faults are injected through
 * mods.files, a file system that can be told to fail a certain call. The tests then cover a switch
 * that gives up, one that is completed later, and scripts the player changed, which must be kept
 * before they are replaced.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "files/runtime_error.h"
#include "files/testing/case_name.h"
#include "switcher/core/messages.h"
#include "switcher/core/testing/mods_folder.h"

#ifndef _WIN32
#include <optional>

#include "files/testing/child_process.h"
#include "files/testing/hostile_files.h"
#endif

namespace switcher {
namespace {

using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL

using test_support::ModsFolder;
using test_support::State;
using Operation = files::test_support::FaultyFileSystem::Operation;
namespace error_number = files::error_number;

// The game's scripts as the fixture lays them out with the pure set installed.
constexpr const char* kOriginalBase = "purebf.con";
// Each script of the fixture holds its own file name, so its content tells which set it came from.
// The names here fit a last valid state line with mode 0; for mode 1 the fixture installs the
// unpure set, which is why some rows expect unx1.con in an expansion that is not ticked.
constexpr const char* kOriginalRtr = "purex1.con";
constexpr const char* kOriginalSw = "purex2.con";

// What every file holds after a switch.
struct Outcome {
    // These are contents, not paths: base is bf1942/init.con, rtr xpack1/init.con and sw
    // xpack2/init.con. A file that is not there reads as "<missing>".
    std::string base;
    std::string rtr;
    std::string sw;
    std::string stateFile;
};

SwitchResult SwitchWith(Switcher& switcher, ScriptSet set) {
    return set == ScriptSet::Pure ? switcher.switchToPure() : switcher.switchToUnpure();
}

// Compares the three scripts and the state file, then looks for hidden entries: staged copies and
// old versions lie beside their targets under hidden names, and neither a finished nor a refused
// switch may leave one. Some faults remove an expansion folder altogether, so a missing folder has
// to count as empty.
void ExpectFiles(const ModsFolder& mods, const Outcome& expected) {
    EXPECT_EQ(mods.base(), expected.base);
    EXPECT_EQ(mods.rtr(), expected.rtr);
    EXPECT_EQ(mods.sw(), expected.sw);
    EXPECT_EQ(mods.stateFile(), expected.stateFile);
    for (const char* folder : {"cons", "bf1942", "xpack1", "xpack2"}) {
        EXPECT_EQ(mods.folder.hiddenEntries(folder), "") << "left-over files in " << folder;
    }
}

struct SwitchCase {
    const char* name;
    const char* stateFile;
    ScriptSet set;
    Outcome files;
    // Compared with value_or(""), so a result without a message and an empty text here are equal.
    std::string_view message;  // empty: none
    ScriptSet view;
    bool switched;
    SwitchState stateAfter;
};

class Switching : public ::testing::TestWithParam<SwitchCase> {};

// The state is not read beforehand: the switch has to read the state file itself, and everything
// it knows comes from there.
TEST_P(Switching, CopiesTheSetAndRecordsIt) {
    const SwitchCase& c = GetParam();
    ModsFolder mods(c.stateFile);
    Switcher switcher(mods.files, "support");

    const SwitchResult result = SwitchWith(switcher, c.set);
    EXPECT_EQ(result.message.value_or(""), c.message);
    EXPECT_EQ(result.view, c.view);
    EXPECT_EQ(result.switched, c.switched);
    ExpectFiles(mods, c.files);
    EXPECT_EQ(switcher.state(), c.stateAfter);
}

// The digits of a state line are the mode, the RTR tick and the SW tick. From 010 a switch to
// unpure copies unbf.con and unx1.con, leaves xpack2 alone and writes 110. From 101 a switch to
// pure leaves xpack1 with unx1.con and writes 001. A refused switch must leave the files and the
// state as they are. With no valid line the ticks are unknown: just the base script is copied, and
// the line written holds nothing but the mode digit.
INSTANTIATE_TEST_SUITE_P(
    States, Switching,
    ::testing::Values(SwitchCase{"RtrTickedCopiesBaseAndRtr",
                                 "010\r\n",
                                 ScriptSet::Unpure,
                                 {"unbf.con", "unx1.con", kOriginalSw, "110\r\n"},
                                 "",
                                 ScriptSet::Unpure,
                                 true,
                                 State("1", "1", "0")},
                      SwitchCase{"SwTickedCopiesBaseAndSw",
                                 "101\r\n",
                                 ScriptSet::Pure,
                                 {"purebf.con", "unx1.con", "purex2.con", "001\r\n"},
                                 "",
                                 ScriptSet::Pure,
                                 true,
                                 State("0", "0", "1")},
                      SwitchCase{"BothTicked",
                                 "111\r\n",
                                 ScriptSet::Pure,
                                 {"purebf.con", "purex1.con", "purex2.con", "011\r\n"},
                                 "",
                                 ScriptSet::Pure,
                                 true,
                                 State("0", "1", "1")},
                      SwitchCase{"NothingTickedCopiesBaseOnly",
                                 "000\r\n",
                                 ScriptSet::Unpure,
                                 {"unbf.con", kOriginalRtr, kOriginalSw, "100\r\n"},
                                 "",
                                 ScriptSet::Unpure,
                                 true,
                                 State("1", "0", "0")},
                      SwitchCase{"LastValidLineCounts",
                                 "111\r\n000\r\nxx\r\n",
                                 ScriptSet::Unpure,
                                 {"unbf.con", kOriginalRtr, kOriginalSw, "100\r\n"},
                                 "",
                                 ScriptSet::Unpure,
                                 true,
                                 State("1", "0", "0")},
                      SwitchCase{"AlreadyPureIsRefused",
                                 "011\r\n",
                                 ScriptSet::Pure,
                                 {kOriginalBase, kOriginalRtr, kOriginalSw, "011\r\n"},
                                 messages::kAlreadyPure,
                                 ScriptSet::Pure,
                                 false,
                                 State("0", "1", "1")},
                      SwitchCase{"AlreadyUnpureIsRefused",
                                 "100\r\n",
                                 ScriptSet::Unpure,
                                 {"unbf.con", "unx1.con", "unx2.con", "100\r\n"},
                                 messages::kAlreadyUnpure,
                                 ScriptSet::Unpure,
                                 false,
                                 State("1", "0", "0")},
                      // Without any valid line the mode is unknown: the asked-for set is installed,
                      // which makes it known again.
                      SwitchCase{"UndeterminedModeInstallsTheSet",
                                 "junk\r\n",
                                 ScriptSet::Unpure,
                                 {"unbf.con", kOriginalRtr, kOriginalSw, "1\r\n"},
                                 "",
                                 ScriptSet::Unpure,
                                 true,
                                 State("1", "", "")},
                      SwitchCase{"UndeterminedModeInstallsPure",
                                 "",
                                 ScriptSet::Pure,
                                 {"purebf.con", kOriginalRtr, kOriginalSw, "0\r\n"},
                                 "",
                                 ScriptSet::Pure,
                                 true,
                                 State("0", "", "")}),
    files::test_support::CaseName());

// A fault at any step leaves every script and the state file as they were, reports the
// error with the switch's message, and shows the set the state file still names.
struct FaultCase {
    const char* name;
    const char* stateFile;
    ScriptSet set;
    // Run after the switcher has read its state, so the switch starts from a known mode and meets
    // the fault on its own.
    std::function<void(ModsFolder&)> fault;
    std::string_view message;
};

class SwitchFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SwitchFault, LeavesEveryFileAsItWas) {
    const FaultCase& c = GetParam();
    ModsFolder mods(c.stateFile);
    Switcher switcher(mods.files, "support");
    switcher.readSwitchState();
    const SwitchState before = switcher.state();
    c.fault(mods);
    // Taken after the fault, since the fault may itself remove or replace a file; what counts is
    // that the switch changes nothing further.
    const Outcome untouched{mods.base(), mods.rtr(), mods.sw(), mods.stateFile()};

    const SwitchResult result = SwitchWith(switcher, c.set);

    EXPECT_EQ(result.message, std::string(c.message));
    EXPECT_FALSE(result.switched);
    // Worked out from the mode before the switch, so the buttons go on showing the set that is
    // really installed.
    EXPECT_EQ(result.view, viewForMode(before.ModeFlag));
    EXPECT_EQ(switcher.state(), before);
    ExpectFiles(mods, untouched);
}

// remove_all() takes a single file as well as a folder with its content, so the faults can use it
// for both.
void Remove(ModsFolder& mods, const char* path) {
    std::filesystem::remove_all(mods.folder.path() / path);
}

// The number given to failOn() picks the call that fails. With both expansions ticked three
// scripts are copied, so failing the third StageCopy leaves earlier copies that have to be cleared
// away again. A ticked expansion whose folder is missing gets a message of its own,
// kCheckYourOptions, because the player can mend it by changing the ticks; the other faults get
// kSwitchFailed.
INSTANTIATE_TEST_SUITE_P(
    Faults, SwitchFault,
    ::testing::Values(
        FaultCase{"SwTickedButNoXpack2", "011\r\n", ScriptSet::Unpure,
                  [](ModsFolder& m) { Remove(m, "xpack2"); }, messages::kCheckYourOptions},
        FaultCase{"RtrTickedButNoXpack1", "110\r\n", ScriptSet::Pure,
                  [](ModsFolder& m) { Remove(m, "xpack1"); }, messages::kCheckYourOptions},
        FaultCase{"MissingExpansionScript", "010\r\n", ScriptSet::Unpure,
                  [](ModsFolder& m) { Remove(m, "cons/unx1.con"); }, messages::kSwitchFailed},
        FaultCase{"MissingBaseScript", "100\r\n", ScriptSet::Pure,
                  [](ModsFolder& m) { Remove(m, "cons/purebf.con"); }, messages::kSwitchFailed},
        FaultCase{"TargetIsAFolder", "011\r\n", ScriptSet::Unpure,
                  [](ModsFolder& m) {
                      // The script has to go first, as a folder cannot be made under a name that a
                      // file holds.
                      Remove(m, "xpack2/init.con");
                      m.folder.makeFolder("xpack2/init.con");
                  },
                  messages::kSwitchFailed},
        FaultCase{
            "DiskFullWhileCopying", "011\r\n", ScriptSet::Unpure,
            [](ModsFolder& m) { m.files.failOn(Operation::StageCopy, 3, error_number::DiskFull); },
            messages::kSwitchFailed},
        FaultCase{
            "DiskFullWritingState", "011\r\n", ScriptSet::Unpure,
            [](ModsFolder& m) { m.files.failOn(Operation::StageBytes, 1, error_number::DiskFull); },
            messages::kSwitchFailed},
        FaultCase{"BaseScriptLocked", "111\r\n", ScriptSet::Pure,
                  [](ModsFolder& m) {
                      // The first replacement fails while no target has changed, so the switch can
                      // still give up and leave all as it was. Failures of later replacements end
                      // differently and are tested on their own below.
                      m.files.failOn(Operation::MoveOver, 1, error_number::PermissionDenied);
                  },
                  messages::kSwitchFailed},
        FaultCase{
            "StateFileUnreadable", "000\r\n", ScriptSet::Unpure,
            [](ModsFolder& m) { m.files.failOn(Operation::ReadFile, 1, error_number::DeviceIo); },
            messages::kSwitchFailed}),
    files::test_support::CaseName());

// Once its record is on the disk and a first target replaced, a switch is made: a target that
// cannot be replaced then is replaced again by the switch's clean-up (or else by the next
// start's recovery), and never put back.
class ReplacementFailingAfterTheFirst : public ::testing::TestWithParam<int> {};

// From 111 a switch to pure changes four files, the three scripts and the state file, so failing
// replacement 2, 3 or 4 strikes when one is already done. Going back is no longer allowed then.
// The failure hits one call, the repeat succeeds within the same switch, and the player sees no
// message.
TEST_P(ReplacementFailingAfterTheFirst, IsMadeAgainByTheCleanUp) {
    ModsFolder mods("111\r\n");
    Switcher switcher(mods.files, "support");
    mods.files.failOn(Operation::MoveOver, GetParam(), error_number::PermissionDenied);
    const SwitchResult result = switcher.switchToPure();
    EXPECT_TRUE(result.switched);
    EXPECT_EQ(result.message, std::nullopt);
    EXPECT_EQ(switcher.state(), State("0", "1", "1"));
    ExpectFiles(mods, {"purebf.con", "purex1.con", "purex2.con", "011\r\n"});
}

// The row's number goes into the test's name, for example MoveOver3, so a failing run shows which
// replacement was refused.
INSTANTIATE_TEST_SUITE_P(Faults, ReplacementFailingAfterTheFirst, ::testing::Values(2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return "MoveOver" + std::to_string(row.param);
                         });

// A switch cut off once its record was on the disk, whose set's copy the player changed before
// the next start: the copy cannot be made again, so the record is set aside, the player told
// of it, and no script touched.
TEST(Switching, RecordWhoseCopyChangedSinceIsSetAsideAndTold) {
    // The inner block ends the first switcher before the next one starts, as if the program had
    // stopped in between.
    ModsFolder mods("011\r\n");
    {
        Switcher cut(mods.files, "support");
        cut.cleanUpInBackground();  // it answers once the record is on the disk
        // The scripts are copied after the switch has answered, and that work is cut off at its
        // first copy. The switch still counts as made, since its record is on the disk, but no
        // script has been replaced yet.
        mods.files.cutOffOn(Operation::StageCopy, 1);
        EXPECT_TRUE(cut.switchToUnpure().switched);
    }
    // The record asks for unx1.con as it was at the time of the switch. With other content there,
    // finishing would install something the player did not ask for.
    mods.folder.writeFile("cons/unx1.con", "the player's RTR set");
    // A plain file system for the next start, because the fixture's own has been told to cut off
    // its work.
    files::NativeFileSystem files;
    Switcher start(files, "support");
    start.readStartupFiles();
    EXPECT_EQ(start.startupNotice(), "The file " + files::shownPath("cons\\switch.rec") +
                                         std::string(messages::kJournalSetAside) +
                                         files::shownPath("cons\\switch.rec.unknown") + ".");
    // The pure scripts and 011 are still in place: nothing of the interrupted switch may show, not
    // even for the scripts whose copies are unchanged.
    ExpectFiles(mods, {"purebf.con", "purex1.con", "purex2.con", "011\r\n"});
}

// The state in memory does not stand in for a file that is gone: the switch fails when it reads
// the file again. It then shows the remembered mode, Pure, and must not create the file.
TEST(Switching, StateFileGoneIsReportedAndKeepsTheMemory) {
    ModsFolder mods("010\r\n");
    Switcher switcher(mods.files, "support");
    switcher.readSwitchState();
    Remove(mods, "cons/stat.inf");
    const SwitchResult result = switcher.switchToUnpure();
    EXPECT_EQ(result.message, std::string(messages::kSwitchFailed));
    EXPECT_EQ(result.view, ScriptSet::Pure);
    EXPECT_EQ(mods.base(), kOriginalBase);
    EXPECT_EQ(mods.stateFile(), "<missing>");
}

// The file is read again at each switch and goes before the memory, which still says 000 here.
TEST(Switching, StateFileChangedByAnotherProgramWins) {
    ModsFolder mods("000\r\n");
    Switcher switcher(mods.files, "support");
    switcher.readSwitchState();

    mods.folder.writeFile("cons/stat.inf", "100\r\n");
    // With 100 in the file a switch to unpure is refused although the scripts are the pure ones:
    // the mode comes from the state file, not from looking at the scripts.
    EXPECT_EQ(switcher.switchToUnpure(),
              (SwitchResult{std::string(messages::kAlreadyUnpure), ScriptSet::Unpure, false}));
    EXPECT_EQ(mods.base(), kOriginalBase);

    // The ticks are taken from the file as well: 110 now ticks RTR, so a switch to pure copies
    // purex1.con and writes 010.
    mods.folder.writeFile("cons/stat.inf", "110\r\n");
    EXPECT_TRUE(switcher.switchToPure().switched);
    ExpectFiles(mods, {"purebf.con", "purex1.con", kOriginalSw, "010\r\n"});
}

// Unlike a missing file, one without a valid line is no failure. The remembered 110 is used, ticks
// included: xpack1 is switched, xpack2 keeps unx2.con, and 010 replaces the garbage.
TEST(Switching, FileWithoutValidLineLeavesTheMemoryInCharge) {
    ModsFolder mods("110\r\n");
    Switcher switcher(mods.files, "support");
    switcher.readSwitchState();
    mods.folder.writeFile("cons/stat.inf", "garbage\r\n");
    EXPECT_TRUE(switcher.switchToPure().switched);
    ExpectFiles(mods, {"purebf.con", "purex1.con", "unx2.con", "010\r\n"});
}

// Three rounds, to show that a switch leaves nothing behind that hinders the next one. Just the
// first digit changes, 111 and 011 in turn; the ticks stay.
TEST(Switching, BackAndForthKeepsFilesAndStateInStep) {
    ModsFolder mods("011\r\n");
    Switcher switcher(mods.files, "support");
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(switcher.switchToUnpure().switched);
        ExpectFiles(mods, {"unbf.con", "unx1.con", "unx2.con", "111\r\n"});
        EXPECT_TRUE(switcher.switchToPure().switched);
        ExpectFiles(mods, {"purebf.con", "purex1.con", "purex2.con", "011\r\n"});
    }
}

TEST(Switching, EmptyAndLargeScriptsAreCopiedByteForByte) {
    ModsFolder mods("011\r\n");
    std::string large(std::size_t{100} * 1024 * 1024, '\0');
    // Scatters values that differ from mark to mark, 0 at 0, 77 at 4093, 154 at 8186, so a block
    // that is lost, repeated or out of place makes the content differ. A step that is no power of
    // two keeps the marks from falling on the same spot in each block.
    for (std::size_t i = 0; i < large.size(); i += 4093) {
        large[i] = static_cast<char>(i % 251);
    }
    mods.folder.writeFile("cons/unbf.con", large);
    mods.folder.writeFile("cons/unx1.con", "");
    Switcher switcher(mods.files, "support");
    EXPECT_TRUE(switcher.switchToUnpure().switched);
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both contents of 100 MiB on a
    // failure.
    EXPECT_TRUE(mods.base() == large);
    // An empty script is a valid copy, not a sign of a failed one.
    EXPECT_EQ(mods.rtr(), "");
    EXPECT_EQ(mods.sw(), "unx2.con");
}

TEST(Switching, GameFoldersAreFoundWithoutRegardToCase) {
    ModsFolder mods("000\r\n");
    // Renames both the folder and the file in it, so the search has to ignore case at both levels.
    // The switch must write to the names it finds and not create init.con beside Init.con.
    std::filesystem::rename(mods.folder.path() / "bf1942", mods.folder.path() / "BF1942");
    std::filesystem::rename(mods.folder.path() / "BF1942/init.con",
                            mods.folder.path() / "BF1942/Init.con");
    Switcher switcher(mods.files, "support");
    EXPECT_TRUE(switcher.switchToUnpure().switched);
    EXPECT_EQ(mods.folder.readFile("BF1942/Init.con"), "unbf.con");
#ifdef _WIN32  // the file system finds any case there: check that no second file appeared
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mods.folder.path() / "BF1942"),
                            std::filesystem::directory_iterator()),
              1);
#else
    EXPECT_EQ(mods.folder.readFile("BF1942/init.con"), "<missing>");
#endif
}

struct OptionCase {
    const char* name;
    const char* modeFlag;
    bool pureStarts;
    bool unpureStarts;
};

class OptionButtons : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionButtons, StartASwitchUnlessTheirSetIsInstalled) {
    // An empty flag makes the line "00", two digits and so no valid line, which is how the row
    // without a known mode comes about.
    ModsFolder mods(std::string(GetParam().modeFlag) + "00\r\n");
    Switcher switcher(mods.files, "support");
    switcher.readSwitchState();
    // With a known mode exactly one button starts a switch. With an unknown one both do, so the
    // player can settle the mode by choosing either set.
    EXPECT_EQ(switcher.optionStartsSwitch(ScriptSet::Pure), GetParam().pureStarts);
    EXPECT_EQ(switcher.optionStartsSwitch(ScriptSet::Unpure), GetParam().unpureStarts);
}

INSTANTIATE_TEST_SUITE_P(Modes, OptionButtons,
                         ::testing::Values(OptionCase{"PureInstalled", "0", false, true},
                                           OptionCase{"UnpureInstalled", "1", true, false},
                                           OptionCase{"Undetermined", "", true, true}),
                         files::test_support::CaseName());

// A script the player changed where the game reads it: where a switch keeps it, and what the
// player is told. Then the switch back, which brings the changed script back with its set.
struct ChangedCase {
    const char* name;
    const char* stateFile;
    // Applied before the Switcher is made, so it finds the change as one from outside and has no
    // earlier switch of its own to go by.
    std::function<void(ModsFolder&)> change;
    ScriptSet set;
    // What the switch says it kept: script, kept as, earlier copy (empty: none).
    std::vector<std::array<const char*, 3>> kept;
    // Paths use forward slashes here, as the fixture reads them, but backslashes in the kept list,
    // as the switcher names them. "<missing>" asks that the file is not there.
    std::map<std::string, std::string> filesAfter;
    std::string baseAfterSwitchingBack;  // empty: not switched back
};

// Builds the message expected for a list of kept scripts: after the opening text the scripts
// follow, parted by "; ", and a full stop ends it. One entry reads like "bf1942\init.con as
// cons\purebf.con (its earlier copy as cons\purebf.con.before-edit).", with the paths in the form
// shownPath() gives them. An empty list gives an empty text, which matches a result without a
// message.
std::string KeptLine(const std::vector<std::array<const char*, 3>>& kept) {
    if (kept.empty()) {
        return "";
    }
    std::string line(messages::kKeptChangedScripts);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        line += (i == 0 ? "" : "; ") + files::shownPath(kept[i][0]) + " as " +
                files::shownPath(kept[i][1]);
        // An empty third name means that there was no earlier copy to set aside, so the bracket is
        // left out.
        if (*kept[i][2] != '\0') {
            line += " (its earlier copy as " + files::shownPath(kept[i][2]) + ")";
        }
    }
    return line + ".";
}

class ChangedScripts : public ::testing::TestWithParam<ChangedCase> {};

TEST_P(ChangedScripts, AreKeptAndComeBackWithTheirSet) {
    const ChangedCase& c = GetParam();
    ModsFolder mods(c.stateFile);
    c.change(mods);
    Switcher switcher(mods.files, "support");

    const SwitchResult result = SwitchWith(switcher, c.set);
    EXPECT_TRUE(result.switched);
    EXPECT_EQ(result.message.value_or(""), KeptLine(c.kept));
    for (const auto& [file, content] : c.filesAfter) {
        EXPECT_EQ(mods.folder.readFile(file), content) << file;
    }
    for (const char* folder : {"cons", "bf1942", "xpack1", "xpack2"}) {
        EXPECT_EQ(mods.folder.hiddenEntries(folder), "") << "left-over files in " << folder;
    }
    if (!c.baseAfterSwitchingBack.empty()) {
        // Goes back to the other set. The changed script is now that set's copy in cons, so it is
        // installed again by plain copying, and there is nothing new to keep or to tell.
        const SwitchResult back =
            SwitchWith(switcher, c.set == ScriptSet::Pure ? ScriptSet::Unpure : ScriptSet::Pure);
        EXPECT_TRUE(back.switched);
        EXPECT_EQ(back.message, std::nullopt);
        EXPECT_EQ(mods.base(), c.baseAfterSwitchingBack);
    }
}

// The text differs from the scripts of both sets, so it cannot pass for an unchanged copy.
void ChangeBase(ModsFolder& m) {
    m.folder.writeFile("bf1942/init.con", "mine");
}

// How many comparisons of two files the calls logged from `from` on made.
std::size_t ComparisonsIn(const std::vector<std::string>& log, std::size_t from) {
    // Counts the log entries that begin with "sameContent "; rfind() from position 0 looks for the
    // prefix at the start and nowhere else. Entries before `from` are skipped, as they belong to
    // earlier calls.
    return static_cast<std::size_t>(
        std::count_if(log.begin() + static_cast<std::ptrdiff_t>(from), log.end(),
                      [](const std::string& call) { return call.rfind("sameContent ", 0) == 0; }));
}

// A script that the last switch copied from its set, neither changed since, is known to be the
// set's copy without reading either; one changed since, in place or replaced, even by a file
// of the same size, is compared and kept.
struct ChangedSinceCase {
    const char* name;
    std::function<void(ModsFolder&)> change;
    // The exact number, so that a needless reading of large scripts fails the test as well as a
    // missing check.
    std::size_t comparisons;
    bool kept;
    const char* setsCopyAfter;  // cons\unbf.con
};

class ScriptsCopiedByTheLastSwitch : public ::testing::TestWithParam<ChangedSinceCase> {};

TEST_P(ScriptsCopiedByTheLastSwitch, AreComparedOnlyWhenChangedSince) {
    ModsFolder mods("011\r\n");
    Switcher switcher(mods.files, "support");
    // Has to succeed, for it is this switch that leaves the knowledge of what was copied, which
    // the switch back relies on.
    ASSERT_TRUE(switcher.switchToUnpure().switched);
    GetParam().change(mods);
    // Taken after the first switch and the change, so that just the comparisons of the switch back
    // are counted.
    const std::size_t from = mods.files.log().size();
    const SwitchResult back = switcher.switchToPure();
    EXPECT_TRUE(back.switched);
    EXPECT_EQ(ComparisonsIn(mods.files.log(), from), GetParam().comparisons);
    EXPECT_EQ(back.message.has_value(), GetParam().kept);
    EXPECT_EQ(mods.folder.readFile("cons/unbf.con"), GetParam().setsCopyAfter);
    EXPECT_EQ(mods.base(), "purebf.con");
}

// "unbf.cox" is as long as "unbf.con", so the size alone cannot show the change. A script left
// alone costs no comparison. One that was replaced is compared, found different and becomes the
// set's copy.
INSTANTIATE_TEST_SUITE_P(
    Keeping, ScriptsCopiedByTheLastSwitch,
    ::testing::Values(ChangedSinceCase{"Unchanged", [](ModsFolder&) {}, 0, false, "unbf.con"},
                      ChangedSinceCase{
                          "ScriptReplacedBySameSize",
                          [](ModsFolder& m) { m.folder.writeFile("bf1942/init.con", "unbf.cox"); },
                          2, true, "unbf.cox"},
                      ChangedSinceCase{"SetsCopyReplaced",
                                       [](ModsFolder& m) {
                                           // Both files differ from what the last switch copied
                                           // but equal each other. One comparison shows that, and
                                           // as cons already holds the script's content, replacing
                                           // the script loses nothing and no message is due.
                                           m.folder.writeFile("cons/unbf.con", "unbf.cox");
                                           m.folder.writeFile("bf1942/init.con", "unbf.cox");
                                       },
                                       1, false, "unbf.cox"}),
    files::test_support::CaseName());

// With the mode known, a changed script becomes the copy of the installed set and the copy it
// displaces gets the ending .before-edit. From 000 "mine" moves to cons/purebf.con and the old
// text to cons/purebf.con.before-edit, so switching back installs "mine". With the mode unknown it
// cannot be said which set was changed, so the script is kept under a name of its own and both
// sets stay as they are. A script that equals the copy of either set is not a change in any of
// these cases, and an expansion that is not ticked is not looked after, because it is not
// replaced.
INSTANTIATE_TEST_SUITE_P(
    Keeping, ChangedScripts,
    ::testing::Values(
        ChangedCase{"ChangedBaseBecomesTheInstalledSetsCopy",
                    "000\r\n",
                    ChangeBase,
                    ScriptSet::Unpure,
                    {{"bf1942\\init.con", "cons\\purebf.con", "cons\\purebf.con.before-edit"}},
                    {{"bf1942/init.con", "unbf.con"},
                     {"cons/purebf.con", "mine"},
                     {"cons/purebf.con.before-edit", "purebf.con"},
                     {"cons/stat.inf", "100\r\n"}},
                    "mine"},
        ChangedCase{"ChangedExpansionsOfTheTorvaneSet",
                    "111\r\n",
                    [](ModsFolder& m) {
                        // Two changes in one switch are told in a single message, while the base
                        // script, which was not changed, gets no .before-edit file.
                        m.folder.writeFile("xpack1/init.con", "my rtr");
                        m.folder.writeFile("xpack2/init.con", "my sw");
                    },
                    ScriptSet::Pure,
                    {{"xpack1\\init.con", "cons\\unx1.con", "cons\\unx1.con.before-edit"},
                     {"xpack2\\init.con", "cons\\unx2.con", "cons\\unx2.con.before-edit"}},
                    {{"xpack1/init.con", "purex1.con"},
                     {"xpack2/init.con", "purex2.con"},
                     {"cons/unx1.con", "my rtr"},
                     {"cons/unx2.con", "my sw"},
                     {"cons/unbf.con", "unbf.con"},
                     {"cons/unbf.con.before-edit", "<missing>"},
                     {"cons/stat.inf", "011\r\n"}},
                    "unbf.con"},
        ChangedCase{"SetCopyMissingIsMadeFromTheScript",
                    "000\r\n",
                    [](ModsFolder& m) {
                        // Without the set's copy there is nothing to displace: the script takes
                        // its place directly and no earlier copy is named.
                        ChangeBase(m);
                        std::filesystem::remove(m.folder.path() / "cons/purebf.con");
                    },
                    ScriptSet::Unpure,
                    {{"bf1942\\init.con", "cons\\purebf.con", ""}},
                    {{"cons/purebf.con", "mine"}, {"cons/purebf.con.before-edit", "<missing>"}},
                    "mine"},
        ChangedCase{"OneEarlierCopyIsKept",
                    "000\r\n",
                    [](ModsFolder& m) {
                        // Stands for the copy left by an earlier change. It is overwritten by the
                        // copy displaced now, so one step back is kept and "older" is gone for
                        // good.
                        ChangeBase(m);
                        m.folder.writeFile("cons/purebf.con.before-edit", "older");
                    },
                    ScriptSet::Unpure,
                    {{"bf1942\\init.con", "cons\\purebf.con", "cons\\purebf.con.before-edit"}},
                    {{"cons/purebf.con", "mine"}, {"cons/purebf.con.before-edit", "purebf.con"}},
                    ""},
        ChangedCase{"NoSetKnownKeepsItUnderANameOfItsOwn",
                    "junk\r\n",
                    ChangeBase,
                    ScriptSet::Unpure,
                    {{"bf1942\\init.con", "cons\\bf1942-init.con.kept", ""}},
                    {{"bf1942/init.con", "unbf.con"},
                     {"cons/bf1942-init.con.kept", "mine"},
                     {"cons/purebf.con", "purebf.con"},
                     {"cons/unbf.con", "unbf.con"}},
                    ""},
        ChangedCase{"NoSetKnownAndTheScriptIsASetsCopy",
                    "junk\r\n",
                    [](ModsFolder& m) { m.folder.writeFile("bf1942/init.con", "unbf.con"); },
                    ScriptSet::Pure,
                    {},
                    {{"bf1942/init.con", "purebf.con"}, {"cons/bf1942-init.con.kept", "<missing>"}},
                    ""},
        ChangedCase{
            "ScriptThatIsTheAskedForSetsCopyIsNoChange",
            "000\r\n",
            [](ModsFolder& m) { m.folder.writeFile("bf1942/init.con", "unbf.con"); },
            ScriptSet::Unpure,
            {},
            {{"cons/purebf.con", "purebf.con"}, {"cons/purebf.con.before-edit", "<missing>"}},
            "purebf.con"},
        ChangedCase{"UntickedExpansionIsLeftAlone",
                    "000\r\n",
                    [](ModsFolder& m) { m.folder.writeFile("xpack1/init.con", "my rtr"); },
                    ScriptSet::Unpure,
                    {},
                    {{"xpack1/init.con", "my rtr"}, {"cons/purex1.con", "purex1.con"}},
                    "purebf.con"}),
    files::test_support::CaseName());

#ifndef _WIN32
// A game whose base game folder the player may not write in: the switch says so, names the
// file and how to mend it, and changes nothing. Run in a process of its own that heeds
// permission bits as a player's programs do.
TEST(Switching, WhereThePlayerMayNotWriteSaysSoAndHowToMendIt) {
    ModsFolder mods("000\r\n");
    const std::filesystem::path base = mods.folder.path() / "bf1942";
    // The folder can still be listed and entered, but no file can be created or replaced in it.
    std::filesystem::permissions(
        base, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // The child's result comes back as a string, since expectations that fail in a process of its
    // own would not reach this test.
    const std::optional<std::string> outcome = files::test_support::resultOfChild(
        [&]() -> std::string {
            if (!files::test_support::honourPermissionBits()) {
                // Handed back as a word so that the parent can skip the test; a skip inside the
                // child would go unnoticed.
                return "skip";
            }
            Switcher switcher(mods.files, "support");
            const SwitchResult result = switcher.switchToUnpure();
            return (result.switched ? "switched " : "refused ") + result.message.value_or("");
        },
        10);
    // Given back before the first assertion: an ASSERT that fails leaves the test at once, and the
    // fixture could not clear a folder it may not write in.
    std::filesystem::permissions(base, std::filesystem::perms::owner_all);
    ASSERT_TRUE(outcome.has_value());
    if (*outcome == "skip") {
        GTEST_SKIP() << "permission bits not heeded: not root";
    }
    // The message is checked in parts, its opening, the system's reason, the file and the remedy
    // at the end, so the wording between them may change.
    const std::string start = "refused " + std::string(messages::kFolderNotWritable);
    EXPECT_EQ(outcome->rfind(start, 0), 0U) << *outcome;
    EXPECT_NE(outcome->find("(Permission denied)"), std::string::npos) << *outcome;
    EXPECT_NE(outcome->find(files::shownPath("bf1942\\init.con")), std::string::npos) << *outcome;
    EXPECT_TRUE(outcome->ends_with(messages::kFolderNotWritableRemedy)) << *outcome;
    ExpectFiles(mods, {"purebf.con", kOriginalRtr, kOriginalSw, "000\r\n"});
}
#endif

// At start-up an unknown mode counts as unpure in the tooltip, whereas viewForMode() shows it as
// Pure; the two must not be merged. The start-up texts are in lower case, those after a switch
// begin with a capital.
TEST(Tooltips, NameTheSet) {
    EXPECT_EQ(startupTooltip(State("0", "1", "1")), "pure");
    EXPECT_EQ(startupTooltip(State("1", "", "")), "unpure");
    EXPECT_EQ(startupTooltip(State("", "", "")), "unpure");
    EXPECT_EQ(tooltipFor(ScriptSet::Pure), "Pure");
    EXPECT_EQ(tooltipFor(ScriptSet::Unpure), "Unpure");
}

}  // namespace
}  // namespace switcher
