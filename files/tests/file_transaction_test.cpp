#include "files/file_transaction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "files/redo_record.h"
#include "files/runtime_error.h"
#include "files/testing/case_name.h"
#include "files/testing/child_process.h"
#include "files/testing/error_number_of.h"
#include "files/testing/faulty_file_system.h"
#include "files/testing/folder_link.h"
#include "files/testing/switch_folder.h"
#include "files/testing/temp_folder.h"

namespace files {
namespace {

using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL

using Operation = test_support::FaultyFileSystem::Operation;

// Three replacements as a switch makes them: two copies and a new state line, where the
// second target does not exist yet.
class Transaction : public test_support::SwitchFolderTest<test_support::FaultyFileSystem> {
  protected:
    static void queueSwitch(FileTransaction& transaction) {
        transaction.copy("cons\\unbf.con", "bf1942\\init.con");
        transaction.copy("cons\\unx1.con", "xpack1\\init.con");
        transaction.write("cons\\stat.inf", "110\r\n");
    }

    // The sweep of leftovers a start runs beside every target of queueSwitch() and the journal.
    void sweepLeftovers() {
        for (const char* target :
             {"bf1942\\init.con", "xpack1\\init.con", "cons\\stat.inf", "cons\\switch.jnl"}) {
            files.discardLeftovers(target);
        }
    }

    // Every target of queueSwitch() holds its new version, with nothing left beside them.
    void expectSwitched() {
        EXPECT_EQ(folder.readFile("bf1942/init.con"), "unpure base");
        EXPECT_EQ(folder.readFile("xpack1/init.con"), "unpure rtr");
        EXPECT_EQ(folder.readFile("cons/stat.inf"), "110\r\n");
        expectNoLeftovers();
    }
};

TEST_F(Transaction, ReplacesEveryTarget) {
    FileTransaction transaction(files);
    queueSwitch(transaction);
    transaction.commit();
    expectSwitched();
}

TEST_F(Transaction, WritesEveryNewVersionBeforeReplacingAnything) {
    FileTransaction transaction(files);
    queueSwitch(transaction);
    transaction.commit();
    const std::vector<std::string> firstSteps(files.log().begin(), files.log().begin() + 3);
    EXPECT_EQ(firstSteps,
              (std::vector<std::string>{"stageCopy bf1942\\init.con", "stageCopy xpack1\\init.con",
                                        "stageBytes cons\\stat.inf"}));
}

struct Fault {
    const char* name;
    Operation operation;
    int nth;
    int errorNumber;
};

class TransactionFault : public Transaction, public ::testing::WithParamInterface<Fault> {};

TEST_P(TransactionFault, LeavesEveryTargetAsItWas) {
    const Fault& fault = GetParam();
    files.failOn(fault.operation, fault.nth, fault.errorNumber);
    FileTransaction transaction(files);
    queueSwitch(transaction);
    EXPECT_EQ(test_support::errorNumberOf([&] { transaction.commit(); }), fault.errorNumber);
    expectUntouched();
}

using namespace error_number;

INSTANTIATE_TEST_SUITE_P(
    Steps, TransactionFault,
    ::testing::Values(Fault{"FirstCopyCannotBeWritten", Operation::StageCopy, 1, DiskFull},
                      Fault{"SecondCopyCannotBeWritten", Operation::StageCopy, 2, DiskFull},
                      Fault{"StateLineCannotBeWritten", Operation::StageBytes, 1, DiskFull},
                      Fault{"FirstTargetCannotBeKept", Operation::KeepCurrentVersion, 1,
                            PermissionDenied},
                      Fault{"FirstTargetLocked", Operation::MoveOver, 1, PermissionDenied},
                      Fault{"SecondTargetLocked", Operation::MoveOver, 2, PermissionDenied},
                      Fault{"StateFileLocked", Operation::MoveOver, 3, PathFileAccess}),
    test_support::CaseName());

TEST_F(Transaction, MissingSourceIsFoundBeforeAnyTargetIsTouched) {
    FileTransaction transaction(files);
    transaction.copy("cons\\unbf.con", "bf1942\\init.con");
    transaction.copy("cons\\unx2.con", "xpack1\\init.con");
    EXPECT_THROW(transaction.commit(), RuntimeError);
    EXPECT_EQ(files.callsOf(Operation::MoveOver), 0);
    expectUntouched();
}

constexpr const char* kJournal = "cons\\switch.jnl";

TEST_F(Transaction, JournalIsGoneOnceTheCommitEnds) {
    FileTransaction transaction(files, kJournal);
    queueSwitch(transaction);
    transaction.commit();
    EXPECT_EQ(folder.readFile("cons/switch.jnl"), "<missing>");
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "unpure base");
    expectNoLeftovers();

    files.failOn(Operation::MoveOver, 3, PermissionDenied);
    FileTransaction failing(files, kJournal);
    failing.write("bf1942\\init.con", "other");
    failing.write("cons\\stat.inf", "000\r\n");
    EXPECT_THROW(failing.commit(), RuntimeError);
    EXPECT_EQ(folder.readFile("cons/switch.jnl"), "<missing>");
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "unpure base");
    expectNoLeftovers();
}

FileTransaction::Recovery Recover(FileSystem& files) {
    static const std::vector<std::string> targets = {"bf1942\\init.con", "xpack1\\init.con",
                                                     "cons\\stat.inf"};
    return FileTransaction::recover(files, kJournal, targets);
}

TEST_F(Transaction, RecoverWithoutJournalDoesNothing) {
    EXPECT_EQ(Recover(files).outcome, FileTransaction::Outcome::NoJournal);
    expectUntouched();
}

#ifndef _WIN32
// A journal someone else put there (a mod's archive may carry one), or a damaged one: it is
// renamed, and neither the files it names nor any other file is touched.
struct CraftedJournal {
    const char* name;
    std::string bytes;
};

// A journal of the earlier format naming, for each three fields given (a target, its new and
// its kept version), the identities of made-up files, which no file in the test's folders has.
std::string Journal(std::initializer_list<std::string_view> fields) {
    std::string journal("kordex file transaction 3");
    journal.push_back('\0');
    const auto append = [&](std::string_view field) {
        journal.append(field);
        journal.push_back('\0');
    };
    std::size_t given = 0;
    for (const std::string_view field : fields) {
        append(field);
        if (++given % 3 == 0) {
            append("803:2a");
            append("803:2b:9:cbf29ce484222325");
            append(field.empty() ? "" : "803:2c:11:1");
        }
    }
    return journal;
}

// `journal` under the header of the journals a commit writes now, which recovery carries
// forward; Journal() and RawJournal() write the earlier one, which recovery undoes. Both are
// read by the same rules.
std::string CarriedForward(std::string journal) {
    journal.replace(0, std::string_view("kordex file transaction 3").size(),
                    "kordex file transaction 4");
    return journal;
}

// A journal of the earlier format with every field as given.
std::string RawJournal(std::initializer_list<std::string_view> fields) {
    std::string journal("kordex file transaction 3");
    journal.push_back('\0');
    for (const std::string_view field : fields) {
        journal.append(field);
        journal.push_back('\0');
    }
    return journal;
}

class CraftedJournals : public Transaction, public ::testing::WithParamInterface<CraftedJournal> {
  protected:
    void SetUp() override {
        Transaction::SetUp();
        // Files a crafted journal might aim at: outside the folder, and beside the targets
        // under names that are no staged names of theirs.
        outside = folder.path().parent_path() / (folder.path().filename().string() + "-outside");
        std::filesystem::create_directory(outside);
        writeOutside("victim", "the player's file");
        folder.writeFile("bf1942/victim", "the player's file");
        folder.writeFile("bf1942/.init.con.kordex-AAAAAA", "a planted version");
        folder.writeFile("cons/switch.jnl", GetParam().bytes);
    }
    void TearDown() override { std::filesystem::remove_all(outside); }

    void writeOutside(const std::string& name, const std::string& bytes) const {
        std::ofstream(outside / name, std::ios::binary) << bytes;
    }
    std::string readOutside(const std::string& name) const {
        std::ifstream in(outside / name, std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
    }

    std::filesystem::path outside;
};

TEST_P(CraftedJournals, AreSetAsideAndTouchNothing) {
    const FileTransaction::Recovery recovery = Recover(files);
    EXPECT_EQ(recovery.outcome, FileTransaction::Outcome::SetAside);
    EXPECT_EQ(recovery.setAsideAs, "cons\\switch.jnl.unknown");
    EXPECT_EQ(folder.readFile("cons/switch.jnl"), "<missing>");
    EXPECT_EQ(folder.readFile("cons/switch.jnl.unknown"), GetParam().bytes);
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "pure base");
    EXPECT_EQ(folder.readFile("xpack1/init.con"), "<missing>");
    EXPECT_EQ(folder.readFile("cons/stat.inf"), "010\r\n");
    EXPECT_EQ(folder.readFile("bf1942/victim"), "the player's file");
    EXPECT_EQ(folder.readFile("bf1942/.init.con.kordex-AAAAAA"), "a planted version");
    EXPECT_EQ(readOutside("victim"), "the player's file");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), {}), 1);

    // A second journal set aside does not replace the first.
    folder.writeFile("cons/switch.jnl", "again");
    EXPECT_EQ(Recover(files).setAsideAs, "cons\\switch.jnl.unknown-2");
    EXPECT_EQ(folder.readFile("cons/switch.jnl.unknown"), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CraftedJournals,
    ::testing::Values(
        CraftedJournal{"NotAJournal", "not a journal"}, CraftedJournal{"Empty", ""},
        CraftedJournal{"EarlierFormatWithNativePaths", std::string("kordex file transaction 1") +
                                                           '\0' + "bf1942\\init.con" + '\0' +
                                                           "/tmp/victim" + '\0' + '\0'},
        CraftedJournal{"HeaderOnly", Journal({})},
        CraftedJournal{"Truncated", Journal({"bf1942\\init.con", ".init.con.kordex-AAAAAA"})},
        CraftedJournal{"NoFinalNul", Journal({"bf1942\\init.con", ".init.con.kordex-BBBBBB",
                                              ".init.con.kordex-AAAAAA"})
                                         .substr(0, 70)},
        CraftedJournal{"UnknownTarget", Journal({"bf1942\\victim", ".victim.kordex-BBBBBB", ""})},
        CraftedJournal{"AbsoluteTarget", Journal({"/etc/passwd", ".passwd.kordex-BBBBBB", ""})},
        CraftedJournal{"TargetOutside", Journal({"..\\..\\victim", ".victim.kordex-BBBBBB", ""})},
        CraftedJournal{"LeadingBackslash",
                       Journal({"\\bf1942\\init.con", ".init.con.kordex-BBBBBB", ""})},
        CraftedJournal{"NewVersionOutside",
                       Journal({"bf1942\\init.con", "../../victim", ".init.con.kordex-AAAAAA"})},
        CraftedJournal{"KeptVersionAbsolute",
                       Journal({"bf1942\\init.con", ".init.con.kordex-BBBBBB", "/tmp/victim"})},
        CraftedJournal{"KeptVersionNotAStagedName",
                       Journal({"bf1942\\init.con", ".init.con.kordex-BBBBBB", "victim"})},
        CraftedJournal{
            "StagedNameOfAnotherFile",
            Journal({"bf1942\\init.con", ".stat.inf.kordex-BBBBBB", ".init.con.kordex-AAAAAA"})},
        CraftedJournal{"StagedNameWithASeparator",
                       Journal({"bf1942\\init.con", ".init.con.kordex-B/BBBB", ""})},
        CraftedJournal{"SameTargetTwice", Journal({"bf1942\\init.con", ".init.con.kordex-BBBBBB",
                                                   ".init.con.kordex-AAAAAA", "bf1942\\init.con",
                                                   ".init.con.kordex-CCCCCC", ""})},
        CraftedJournal{"KeptIsNew", Journal({"bf1942\\init.con", ".init.con.kordex-AAAAAA",
                                             ".init.con.kordex-AAAAAA"})},
        CraftedJournal{"EarlierFormat", std::string("kordex file transaction 2") + '\0' +
                                            "bf1942\\init.con" + '\0' + ".init.con.kordex-AAAAAA" +
                                            '\0' + '\0'},
        CraftedJournal{"IdentityInCapitals",
                       RawJournal({"bf1942\\init.con", ".init.con.kordex-AAAAAA", "", "803:2A",
                                   "803:2b:9:1", ""})},
        CraftedJournal{"IdentityMissingANumber",
                       RawJournal({"bf1942\\init.con", ".init.con.kordex-AAAAAA", "", "803",
                                   "803:2b:9:1", ""})},
        CraftedJournal{"FactsWithAnEmptyNumber",
                       RawJournal({"bf1942\\init.con", ".init.con.kordex-AAAAAA", "", "803:2a",
                                   "803::9:1", ""})},
        CraftedJournal{"NumberTooLong",
                       RawJournal({"bf1942\\init.con", ".init.con.kordex-AAAAAA", "", "803:2a",
                                   "803:2b:9:10000000000000000", ""})},
        CraftedJournal{"KeptFactsWithoutAKeptVersion",
                       RawJournal({"bf1942\\init.con", ".init.con.kordex-AAAAAA", "", "803:2a",
                                   "803:2b:9:1", "803:2c:11:1"})},
        CraftedJournal{"KeptVersionWithoutFacts",
                       RawJournal({"bf1942\\init.con", ".init.con.kordex-BBBBBB",
                                   ".init.con.kordex-AAAAAA", "803:2a", "803:2b:9:1", ""})},
        // Well-formed, but made up: the folder is not the one it names.
        CraftedJournal{
            "FolderNotTheOneRecorded",
            Journal({"bf1942\\init.con", ".init.con.kordex-BBBBBB", ".init.con.kordex-AAAAAA"})},
        CraftedJournal{"CarriedForwardUnknownTarget",
                       CarriedForward(Journal({"bf1942\\victim", ".victim.kordex-BBBBBB", ""}))},
        CraftedJournal{"CarriedForwardFolderNotTheOneRecorded",
                       CarriedForward(Journal({"bf1942\\init.con", ".init.con.kordex-BBBBBB",
                                               ".init.con.kordex-AAAAAA"}))},
        CraftedJournal{"LaterFormat", std::string("kordex file transaction 5") + '\0' +
                                          "bf1942\\init.con" + '\0' + ".init.con.kordex-AAAAAA" +
                                          '\0' + '\0'},
        CraftedJournal{"TooLong", Journal({"bf1942\\init.con", ".init.con.kordex-BBBBBB",
                                           ".init.con.kordex-AAAAAA"}) +
                                      std::string(70'000, 'x')}),
    test_support::CaseName());

TEST_F(Transaction, RecoverTouchesNothingThroughALinkedFolder) {
    const std::filesystem::path outside =
        folder.path().parent_path() / (folder.path().filename().string() + "-linked");
    std::filesystem::create_directory(outside);
    { std::ofstream(outside / ".init.con.kordex-AAAAAA") << "planted"; }
    { std::ofstream(outside / "init.con") << "the player's file"; }
    std::filesystem::remove_all(folder.path() / "xpack1");
    std::filesystem::create_directory_symlink(outside, folder.path() / "xpack1");
    folder.writeFile("cons/switch.jnl", Journal({"xpack1\\init.con", ".init.con.kordex-BBBBBB",
                                                 ".init.con.kordex-AAAAAA", "cons\\stat.inf",
                                                 ".stat.inf.kordex-CCCCCC", ""}));
    EXPECT_EQ(Recover(files).outcome, FileTransaction::Outcome::SetAside);
    std::ifstream in(outside / "init.con");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the player's file");
    EXPECT_TRUE(std::filesystem::exists(outside / ".init.con.kordex-AAAAAA"));
    std::filesystem::remove_all(outside);
}
#endif

// A change is made only once it lasts through a power cut: where the folders cannot be flushed,
// a commit fails with every target as it was, and a file replaced on its own is reported not
// made, although it holds its new content.
TEST_F(Transaction, CommitWhoseFoldersCannotBeFlushedFailsWithEveryTargetAsItWas) {
    files.failFolderFlushes();
    FileTransaction transaction(files, kJournal);
    queueSwitch(transaction);
    EXPECT_EQ(test_support::errorNumberOf([&] { transaction.commit(); }), error_number::DeviceIo);
    expectUntouched();
    EXPECT_EQ(folder.readFile("cons/switch.jnl"), "<missing>");
}

TEST_F(Transaction, ReplacedFileWhoseFolderCannotBeFlushedIsReportedNotMade) {
    files.failFolderFlushes();
    EXPECT_EQ(test_support::errorNumberOf([&] { replaceFile(files, "cons\\stat.inf", "111\r\n"); }),
              error_number::DeviceIo);
    EXPECT_EQ(folder.readFile("cons/stat.inf"), "111\r\n");
    expectNoLeftovers();
}

// Runs a commit of `queue` whose process is killed at the `nth` call of `operation`: on POSIX
// systems in a child process killed there; on Windows, which has no fork(), on a file system that
// changes nothing from that call on, so that the files stay as the process left them. `prepare`
// sets up the file system the commit runs on first. Whether the commit got that far, rather
// than ending before with an error of its own.
bool CommitKilledAt(Operation operation, int nth,
                    const std::function<void(FileTransaction&)>& queue,
                    const std::function<void(test_support::FaultyFileSystem&)>& prepare = {}) {
    test_support::FaultyFileSystem files;
    if (prepare) {
        prepare(files);
    }
    const auto commit = [&] {
        FileTransaction transaction(files, kJournal);
        queue(transaction);
        transaction.commit();
    };
#ifndef _WIN32
    return test_support::exitStatusOfChild([&] {
               files.killOn(operation, nth);
               commit();
           }) == test_support::FaultyFileSystem::kKilledExitStatus;
#else
    files.cutOffOn(operation, nth);
    try {
        commit();
    } catch (const RuntimeError&) {
        // the error of the call cut off, or one of the commit's own before it
    }
    return files.cutOff();
#endif
}

// The process is killed at one step of a commit; recover() then finishes or undoes it, and
// every target holds either all the old versions or all the new ones.
struct KillPoint {
    const char* name;
    Operation operation;
    int nth;
    bool finished;  // every target had been replaced
};

class TransactionKilled : public Transaction, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(TransactionKilled, IsFinishedOrUndoneByRecover) {
    const KillPoint& kill = GetParam();
    ASSERT_TRUE(CommitKilledAt(kill.operation, kill.nth, queueSwitch));

    Recover(files);
    sweepLeftovers();

    EXPECT_EQ(folder.readFile("cons/switch.jnl"), "<missing>");
    if (kill.finished) {
        expectSwitched();
    } else {
        expectUntouched();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TransactionKilled,
    ::testing::Values(KillPoint{"WritingSecondCopy", Operation::StageCopy, 2, false},
                      KillPoint{"KeepingSecondTarget", Operation::KeepCurrentVersion, 2, false},
                      KillPoint{"WritingJournal", Operation::StageBytes, 2, false},
                      KillPoint{"Flushing", Operation::Flush, 1, true},
                      KillPoint{"PlacingJournal", Operation::MoveOver, 1, true},
                      KillPoint{"ReplacingFirstTarget", Operation::MoveOver, 2, true},
                      KillPoint{"ReplacingNewTarget", Operation::MoveOver, 3, true},
                      KillPoint{"ReplacingLastTarget", Operation::MoveOver, 4, true},
                      KillPoint{"FlushingFolders", Operation::FlushFolders, 1, true},
                      KillPoint{"RemovingJournal", Operation::RemoveFile, 1, true}),
    test_support::CaseName());

// A commit cut short where the journal's rename did not reach the disk although the targets'
// renames before the cut did, as a file system that writes each folder's changes in any order
// may leave it: the journal, flushed, is still under its staged name. Recovery carries the
// commit forward through it when it is whole and every file it names is there, or a target
// holds its new version; a torn one it leaves, with every other staged file, for the sweep.
struct StagedJournalCase {
    const char* name;
    Operation killedAt;
    int nth;
    // What becomes of the journal's content before the next start: kept, or cut to its first
    // bytes, as a flush cut short leaves it.
    bool torn;
    FileTransaction::Outcome outcome;
    bool finished;  // every target holds its new version afterwards; otherwise its old one
};

class StagedJournal : public Transaction,
                      public ::testing::WithParamInterface<StagedJournalCase> {};

TEST_P(StagedJournal, CarriesTheCommitForwardOnlyWhenItIsWhole) {
    const StagedJournalCase& c = GetParam();
    ASSERT_TRUE(CommitKilledAt(c.killedAt, c.nth, queueSwitch));
    const std::string journal = folder.readFile("cons/switch.jnl");
    ASSERT_NE(journal, "<missing>");
    std::filesystem::remove(folder.path() / "cons" / "switch.jnl");
    folder.writeFile("cons/.switch.jnl.kordex-Zz0042", c.torn ? journal.substr(0, 30) : journal);

    EXPECT_EQ(Recover(files).outcome, c.outcome);
    sweepLeftovers();
    EXPECT_EQ(folder.readFile("cons/switch.jnl"), "<missing>");
    if (c.finished) {
        expectSwitched();
    } else {
        expectUntouched();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, StagedJournal,
    ::testing::Values(StagedJournalCase{"NothingReplaced", Operation::MoveOver, 2, false,
                                        FileTransaction::Outcome::Ended, true},
                      StagedJournalCase{"TornNothingReplaced", Operation::MoveOver, 2, true,
                                        FileTransaction::Outcome::NoJournal, false},
                      StagedJournalCase{"FirstTargetReplaced", Operation::MoveOver, 3, false,
                                        FileTransaction::Outcome::Ended, true},
                      StagedJournalCase{"EveryTargetReplaced", Operation::FlushFolders, 1, false,
                                        FileTransaction::Outcome::Ended, true}),
    test_support::CaseName());

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
}

// A mod folder the player moved to another disk and linked back: a commit through it that is
// cut short is undone, or finished, through it.
class LinkedModFolder : public Transaction, public ::testing::WithParamInterface<KillPoint> {
  protected:
    void SetUp() override {
        Transaction::SetUp();
        elsewhere = folder.path().parent_path() / (folder.path().filename().string() + "-disk");
        std::filesystem::create_directory(elsewhere);
        { std::ofstream(elsewhere / "init.con") << "pure rtr"; }
        std::filesystem::remove_all(folder.path() / "xpack1");
        test_support::makeFolderLink(folder.path() / "xpack1", elsewhere);
    }
    void TearDown() override {
        test_support::removeFolderLink(folder.path() / "xpack1");
        std::filesystem::remove_all(elsewhere);
    }

    std::filesystem::path elsewhere;
};

TEST_P(LinkedModFolder, CommitCutShortIsEndedThroughTheLink) {
    ASSERT_TRUE(CommitKilledAt(GetParam().operation, GetParam().nth, queueSwitch));
    EXPECT_EQ(Recover(files).outcome, FileTransaction::Outcome::Ended);
    const bool finished = GetParam().finished;
    EXPECT_EQ(folder.readFile("bf1942/init.con"), finished ? "unpure base" : "pure base");
    EXPECT_EQ(ReadAll(elsewhere / "init.con"), finished ? "unpure rtr" : "pure rtr");
    EXPECT_EQ(folder.readFile("cons/stat.inf"), finished ? "110\r\n" : "010\r\n");
    EXPECT_EQ(folder.readFile("cons/switch.jnl"), "<missing>");
    EXPECT_EQ(folder.hiddenEntries("bf1942"), "");
    EXPECT_EQ(folder.hiddenEntries("xpack1"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, LinkedModFolder,
    ::testing::Values(KillPoint{"ReplacingFirstTarget", Operation::MoveOver, 2, true},
                      KillPoint{"ReplacingLinkedTarget", Operation::MoveOver, 3, true},
                      KillPoint{"ReplacingLastTarget", Operation::MoveOver, 4, true},
                      KillPoint{"FlushingFolders", Operation::FlushFolders, 1, true},
                      KillPoint{"RemovingJournal", Operation::RemoveFile, 1, true}),
    test_support::CaseName());

// Every file below `root`, by path, with its content; a link as "-> where it leads".
std::map<std::string, std::string> SnapshotOf(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = std::filesystem::relative(entry.path(), root).string();
        files[path] = entry.is_symlink()        ? "-> " + entry.path().string()
                      : entry.is_regular_file() ? ReadAll(entry.path())
                                                : "<folder>";
    }
    return files;
}

// A folder outside the game, and the base script's folder swapped for a link to it, as another
// process could do at any moment.
class FolderSwapped : public Transaction {
  protected:
    void SetUp() override {
        Transaction::SetUp();
        outside = folder.path().parent_path() / (folder.path().filename().string() + "-outside");
        std::filesystem::create_directory(outside);
        { std::ofstream(outside / "init.con") << "a file outside the game"; }
    }
    void TearDown() override {
        test_support::removeFolderLink(folder.path() / "bf1942");
        std::filesystem::remove_all(outside);
    }

    void swap() const {
        test_support::swapForFolderLink(folder.path() / "bf1942", folder.path() / "bf1942-moved",
                                        outside);
    }
    bool swapped() const { return test_support::isFolderLink(folder.path() / "bf1942"); }

    std::filesystem::path outside;
};

// Another process swaps a mod folder for a link to a folder outside the game at one moment of
// a recovery: whatever the moment, nothing outside changes, and the recovery either carries the
// commit forward in the folder it was written in or sets its journal aside; or, where it cannot
// rename through the folder it opened (Wine), leaves the journal to the next start, which does
// either.
class FolderSwappedDuringRecovery : public FolderSwapped,
                                    public ::testing::WithParamInterface<int> {};

TEST_P(FolderSwappedDuringRecovery, ReachesNothingOutside) {
    // Killed with the base script replaced and the new RTR script not yet.
    ASSERT_TRUE(CommitKilledAt(Operation::MoveOver, 3, queueSwitch));
    // Outside, files under the names of the new and kept versions beside the base script, as
    // someone who can list the folder could put there.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "bf1942")) {
        if (entry.path().filename().string().rfind(".init.con.kordex-", 0) == 0) {
            std::ofstream(outside / entry.path().filename()) << "planted";
        }
    }
    const auto before = SnapshotOf(outside);
    ASSERT_EQ(before.size(), 2u);

    files.beforeCall(GetParam(), [&] { swap(); });
    FileTransaction::Outcome outcome = Recover(files).outcome;
    EXPECT_EQ(SnapshotOf(outside), before);
    if (outcome == FileTransaction::Outcome::UndoPending) {
        test_support::FaultyFileSystem nextStart;
        outcome = Recover(nextStart).outcome;
        EXPECT_EQ(SnapshotOf(outside), before);
    }

    if (outcome == FileTransaction::Outcome::Ended) {
        EXPECT_EQ(folder.readFile(swapped() ? "bf1942-moved/init.con" : "bf1942/init.con"),
                  "unpure base");
        EXPECT_EQ(folder.readFile("cons/stat.inf"), "110\r\n");
    } else {
        EXPECT_EQ(outcome, FileTransaction::Outcome::SetAside);
    }
}

// Recovery's calls: the lock is not taken here, so the journal's reading is the first; then
// the renames that carry the commit forward, the folders' flush and the deletions, about a
// dozen in all.
INSTANTIATE_TEST_SUITE_P(EveryCall, FolderSwappedDuringRecovery, ::testing::Range(1, 16));

// The same during a commit, after the base script's new version was staged: a commit killed
// later leaves every version it made or kept in the folder it staged them in, and nothing
// outside: the base script's kept version beside it, and its new version too until it is in
// place.
struct SwapDuringCommit {
    const char* name;
    int beforeCall;  // the commit's call before which the folder is swapped
    Operation killedAt;
    int nth;
};

class FolderSwappedDuringCommit : public FolderSwapped,
                                  public ::testing::WithParamInterface<SwapDuringCommit> {};

TEST_P(FolderSwappedDuringCommit, LeavesNothingOutside) {
    const auto before = SnapshotOf(outside);
    // Killed there, or ended before by an error of its own where a call through the swapped
    // folder is refused (Wine).
    CommitKilledAt(GetParam().killedAt, GetParam().nth, queueSwitch,
                   [&](test_support::FaultyFileSystem& killed) {
                       killed.beforeCall(GetParam().beforeCall, [&] { swap(); });
                   });
    ASSERT_TRUE(swapped());
    EXPECT_EQ(SnapshotOf(outside), before);
    const std::string script = folder.readFile("bf1942-moved/init.con");
    EXPECT_TRUE(script == "pure base" || script == "unpure base") << script;
    std::size_t beside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "bf1942-moved")) {
        beside += entry.path().filename().string().rfind(".init.con.kordex-", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(beside, script == "unpure base" ? 1U : 2U);
}

// The commit's calls: copies of the two scripts, the state line, the three kept versions, the
// journal, the flush, then the journal's and the targets' renames.
INSTANTIATE_TEST_SUITE_P(
    Moments, FolderSwappedDuringCommit,
    ::testing::Values(
        // Killed while the journal is written.
        SwapDuringCommit{"BetweenStagingAndKeeping", 4, Operation::StageBytes, 2},
        // Killed at the RTR script's rename: the base script replaced in its own folder, or,
        // where a rename through a folder swapped since it was opened is refused (Wine), not.
        SwapDuringCommit{"BetweenKeepingAndReplacing", 10, Operation::MoveOver, 3}),
    test_support::CaseName());

// What may happen to the files between a commit cut short and the next recovery, and what the
// recovery must then leave.
struct ChangeSinceTheCommit {
    const char* name;
    std::function<void(test_support::TempWorkingFolder&)> change;
    FileTransaction::Outcome outcome;
    // The files afterwards (relative path, content) and the hidden entries of bf1942.
    std::vector<std::pair<std::string, std::string>> files;
};

// Killed while replacing the state file: the base script and the new RTR script hold their new
// versions, the state file its old one; recovery carries the commit forward.
class ChangedSinceTheCommit : public Transaction,
                              public ::testing::WithParamInterface<ChangeSinceTheCommit> {};

TEST_P(ChangedSinceTheCommit, NothingChangedSinceIsLostOrTakenForTheCommits) {
    ASSERT_TRUE(CommitKilledAt(Operation::MoveOver, 4, queueSwitch));
    GetParam().change(folder);
    EXPECT_EQ(Recover(files).outcome, GetParam().outcome);
    for (const auto& [path, content] : GetParam().files) {
        EXPECT_EQ(folder.readFile(path), content) << path;
    }
}

// The new version still staged beside the state file (its kept version is staged beside it
// too, under the same kind of name).
std::string StagedStateFile(const test_support::TempWorkingFolder& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "cons")) {
        std::string name = "cons/" + entry.path().filename().string();
        if (name.rfind("cons/.stat.inf.kordex-", 0) == 0 && folder.readFile(name) == "110\r\n") {
            return name;
        }
    }
    return "<none>";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedSinceTheCommit,
    ::testing::Values(
        ChangeSinceTheCommit{"Nothing",
                             [](test_support::TempWorkingFolder&) {},
                             FileTransaction::Outcome::Ended,
                             {{"bf1942/init.con", "unpure base"},
                              {"xpack1/init.con", "unpure rtr"},
                              {"cons/stat.inf", "110\r\n"},
                              {"cons/stat.inf.undone", "<missing>"}}},
        // The player edited a replaced script before starting again: the edit stays, the rest
        // of the commit is made.
        ChangeSinceTheCommit{"ReplacedScriptEdited",
                             [](test_support::TempWorkingFolder& folder) {
                                 folder.writeFile("bf1942/init.con", "edited by the player");
                             },
                             FileTransaction::Outcome::Ended,
                             {{"bf1942/init.con", "edited by the player"},
                              {"bf1942/init.con.undone", "<missing>"},
                              {"cons/stat.inf", "110\r\n"}}},
        // The player wrote into the state file, not yet replaced, and so into its kept version,
        // the same file: the journal no longer names what it holds, and nothing is touched.
        ChangeSinceTheCommit{"TargetNotYetReplacedEdited",
                             [](test_support::TempWorkingFolder& folder) {
                                 folder.writeFile("cons/stat.inf", "edited\r\n");
                             },
                             FileTransaction::Outcome::SetAside,
                             {{"cons/stat.inf", "edited\r\n"},
                              {"cons/stat.inf.undone", "<missing>"},
                              {"bf1942/init.con", "unpure base"}}},
        // A file that did not exist before the commit, replaced since: it stays.
        ChangeSinceTheCommit{"NewScriptReplaced",
                             [](test_support::TempWorkingFolder& folder) {
                                 folder.writeFile("xpack1/init.con", "the player's own");
                             },
                             FileTransaction::Outcome::Ended,
                             {{"xpack1/init.con", "the player's own"},
                              {"xpack1/init.con.undone", "<missing>"},
                              {"bf1942/init.con", "unpure base"},
                              {"cons/stat.inf", "110\r\n"}}},
        // A staged version changed, even to the same size: not the commit's own any more, so
        // the journal is not acted on and nothing is touched.
        ChangeSinceTheCommit{"StagedVersionChanged",
                             [](test_support::TempWorkingFolder& folder) {
                                 folder.writeFile(StagedStateFile(folder), "999\r\n");
                             },
                             FileTransaction::Outcome::SetAside,
                             {{"bf1942/init.con", "unpure base"},
                              {"xpack1/init.con", "unpure rtr"},
                              {"cons/stat.inf", "010\r\n"}}},
        // A mod folder replaced by another one: the journal is not gone through it.
        ChangeSinceTheCommit{"FolderReplaced",
                             [](test_support::TempWorkingFolder& folder) {
                                 std::filesystem::rename(folder.path() / "bf1942",
                                                         folder.path() / "bf1942-moved");
                                 folder.writeFile("bf1942/init.con", "another folder");
                             },
                             FileTransaction::Outcome::SetAside,
                             {{"bf1942/init.con", "another folder"},
                              {"bf1942-moved/init.con", "unpure base"},
                              {"xpack1/init.con", "unpure rtr"},
                              {"cons/stat.inf", "010\r\n"}}}),
    test_support::CaseName());
// ---- The redo record -----------------------------------------------------------------------

constexpr const char* kRecord = "cons\\switch.rec";

// A switch made by its record, cut off (as a killed process is) before its clean-up replaced
// anything, then what happened since, then the next recovery.
struct RecordCase {
    const char* name;
    std::function<void(const test_support::TempWorkingFolder&)> since;
    FileTransaction::Outcome outcome;
    // What the targets hold then, and files beside them.
    std::map<std::string, std::string> files;
};

class RecordRecovery : public test_support::SwitchFolderTest<test_support::FaultyFileSystem>,
                       public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordRecovery, MakesTheChangeOrTouchesNothing) {
    folder.writeFile("cons/switch.rec", std::string(redo_record::kRecordFileSize, '\0'));
    {
        FileTransaction transaction(files, kJournal, kRecord);
        transaction.copy("cons\\unbf.con", "bf1942\\init.con");
        transaction.copy("cons\\unx1.con", "xpack1\\init.con");
        transaction.write("cons\\stat.inf", "110\r\n");
        files.cutOffOn(Operation::StageCopy, 1);
        FileTransaction::CleanUp cleanUp = transaction.commitLeavingCleanUp();
    }
    ASSERT_TRUE(files.cutOff());
    expectUntouched();
    GetParam().since(folder);

    NativeFileSystem native;
    static const std::vector<std::string> known = {"bf1942\\init.con", "xpack1\\init.con",
                                                   "cons\\stat.inf", "cons\\unbf.con",
                                                   "cons\\unx1.con"};
    const FileTransaction::Recovery recovery =
        FileTransaction::recover(native, kJournal, known, {}, kRecord);
    EXPECT_EQ(recovery.outcome, GetParam().outcome);
    for (const auto& [file, content] : GetParam().files) {
        EXPECT_EQ(folder.readFile(file), content) << file;
    }
    expectNoLeftovers();
    const auto record = redo_record::decode(folder.readFile("cons/switch.rec"), known);
    if (GetParam().outcome == FileTransaction::Outcome::Ended) {
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->state, redo_record::State::Ended);
        EXPECT_EQ(recovery.lastChange, record);
    }
}

// What a made change leaves.
std::map<std::string, std::string> Made() {
    return {{"bf1942/init.con", "unpure base"},
            {"xpack1/init.con", "unpure rtr"},
            {"cons/stat.inf", "110\r\n"},
            {"bf1942/init.con.undone", "<missing>"}};
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordRecovery,
    ::testing::Values(RecordCase{"TargetsAsTheSwitchFoundThem", [](auto&) {},
                                 FileTransaction::Outcome::Ended, Made()},
                      RecordCase{"ATargetReplacedAlready",
                                 [](auto& f) { f.writeFile("bf1942/init.con", "unpure base"); },
                                 FileTransaction::Outcome::Ended, Made()},
                      RecordCase{"ATargetThePlayerChangedSince",
                                 [](auto& f) { f.writeFile("bf1942/init.con", "mine"); },
                                 FileTransaction::Outcome::Ended,
                                 {{"bf1942/init.con", "unpure base"},
                                  {"bf1942/init.con.undone", "mine"},
                                  {"cons/stat.inf", "110\r\n"}}},
                      RecordCase{
                          "ATargetGoneSince",
                          [](auto& f) { std::filesystem::remove(f.path() / "bf1942/init.con"); },
                          FileTransaction::Outcome::Ended, Made()},
                      RecordCase{"ASourceChangedSince",
                                 [](auto& f) { f.writeFile("cons/unbf.con", "another base"); },
                                 FileTransaction::Outcome::SetAside,
                                 {{"bf1942/init.con", "pure base"},
                                  {"xpack1/init.con", "<missing>"},
                                  {"cons/stat.inf", "010\r\n"},
                                  {"cons/switch.rec", "<missing>"}}},
                      RecordCase{"AFolderReplacedSince",
                                 [](auto& f) {
                                     std::filesystem::rename(f.path() / "xpack1",
                                                             f.path() / "xpack1.old");
                                     f.makeFolder("xpack1");
                                 },
                                 FileTransaction::Outcome::SetAside,
                                 {{"bf1942/init.con", "pure base"},
                                  {"xpack1/init.con", "<missing>"},
                                  {"xpack1.old/init.con", "<missing>"},
                                  {"cons/stat.inf", "010\r\n"}}},
                      RecordCase{"ARecordTornByAPowerCut",
                                 [](auto& f) {
                                     std::string torn = f.readFile("cons/switch.rec");
                                     torn[200] = static_cast<char>(torn[200] ^ 1);
                                     f.writeFile("cons/switch.rec", torn);
                                 },
                                 FileTransaction::Outcome::NoJournal,
                                 {{"bf1942/init.con", "pure base"},
                                  {"xpack1/init.con", "<missing>"},
                                  {"cons/stat.inf", "010\r\n"}}}),
    test_support::CaseName());

}  // namespace
}  // namespace files
