#include "platform/file_transaction.h"

#include <gtest/gtest.h>

#include "platform/runtime_error.h"
#include "platform/testing/case_name.h"
#include "platform/testing/child_process.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/temp_folder.h"

namespace platform {
namespace {

using platform::testing::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL

using Operation = testing::FaultyFileSystem::Operation;

// Three replacements as a switch makes them: two copies and a new state line, where the
// second target does not exist yet.
class Transaction : public ::testing::Test {
  protected:
    // The old contents differ from all the new ones, so each check can tell which version a target
    // holds. The folder xpack1 exists but has no init.con.
    void SetUp() override {
        folder.writeFile("cons/unbf.con", "unpure base");
        folder.writeFile("cons/unx1.con", "unpure rtr");
        folder.writeFile("cons/stat.inf", "010\r\n");
        folder.writeFile("bf1942/init.con", "pure base");
        folder.makeFolder("xpack1");
    }

    // The order matters to the rows below, which pick a step by its number: without a journal
    // there is one move for each of these three targets, and a journal adds its own move ahead of
    // them.
    static void queueSwitch(FileTransaction& transaction) {
        transaction.copy("cons\\unbf.con", "bf1942\\init.con");
        transaction.copy("cons\\unx1.con", "xpack1\\init.con");
        transaction.write("cons\\stat.inf", "110\r\n");
    }

    // The state before the switch. An undo must also take away xpack1's init.con, which had no old
    // version to put back.
    void expectUntouched() {
        EXPECT_EQ(folder.readFile("bf1942/init.con"), "pure base");
        EXPECT_EQ(folder.readFile("xpack1/init.con"), "<missing>");
        EXPECT_EQ(folder.readFile("cons/stat.inf"), "010\r\n");
        expectNoLeftovers();
    }

    // Staged names begin with a dot, so a new or kept version left in any target folder shows up
    // here. The journal's own name has no dot in front and needs a separate check.
    void expectNoLeftovers() {
        EXPECT_EQ(folder.hiddenEntries("bf1942"), "");
        EXPECT_EQ(folder.hiddenEntries("xpack1"), "");
        EXPECT_EQ(folder.hiddenEntries("cons"), "");
    }

    // Makes its folder the working directory, which is what lets relative names such as
    // "cons\\stat.inf" reach the files written by SetUp.
    testing::TempWorkingFolder folder;
    testing::FaultyFileSystem files;
};

TEST_F(Transaction, ReplacesEveryTarget) {
    FileTransaction transaction(files);
    queueSwitch(transaction);
    transaction.commit();
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "unpure base");
    EXPECT_EQ(folder.readFile("xpack1/init.con"), "unpure rtr");
    EXPECT_EQ(folder.readFile("cons/stat.inf"), "110\r\n");
    expectNoLeftovers();
}

TEST_F(Transaction, WritesEveryNewVersionBeforeReplacingAnything) {
    FileTransaction transaction(files);
    queueSwitch(transaction);
    transaction.commit();
    // The log holds the counted calls in order. If its first three entries are the stagings, no
    // target was moved over before all new versions had been written.
    const std::vector<std::string> firstSteps(files.log().begin(), files.log().begin() + 3);
    EXPECT_EQ(firstSteps,
              (std::vector<std::string>{"stageCopy bf1942\\init.con", "stageCopy xpack1\\init.con",
                                        "stageBytes cons\\stat.inf"}));
}

// One row: the nth call of the operation fails with errorNumber. The name field is what CaseName
// and PrintTo read.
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
    try {
        transaction.commit();
        FAIL() << "the commit should have failed";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), fault.errorNumber);
    }
    expectUntouched();
}

using namespace error_number;

// The rows go from the first staging to the last move. The later ones are the harder ones: when
// move 3 fails, two targets have been replaced already, so one must get its old bytes back and the
// other must disappear.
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
    testing::CaseName());

// SetUp writes no unx2.con. The first copy has a good source, so its staged version may exist by
// the time the second fails, and must be gone afterwards.
TEST_F(Transaction, MissingSourceIsFoundBeforeAnyTargetIsTouched) {
    FileTransaction transaction(files);
    transaction.copy("cons\\unbf.con", "bf1942\\init.con");
    transaction.copy("cons\\unx2.con", "xpack1\\init.con");
    EXPECT_THROW(transaction.commit(), RuntimeError);
    EXPECT_EQ(files.callsOf(Operation::MoveOver), 0);
    expectUntouched();
}

// It lies in cons, so a staged version of the journal itself would be found by expectNoLeftovers
// too.
constexpr const char* kJournal = "cons\\switch.jnl";

TEST_F(Transaction, JournalIsGoneOnceTheCommitEnds) {
    FileTransaction transaction(files, kJournal);
    queueSwitch(transaction);
    transaction.commit();
    EXPECT_EQ(folder.readFile("cons/switch.jnl"), "<missing>");
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "unpure base");
    expectNoLeftovers();

    // Counted from here, not from the first commit: move 1 places the journal, move 2 replaces
    // init.con and move 3, for stat.inf, fails. So init.con has to be put back to "unpure base",
    // the result of the commit above.
    files.failOn(Operation::MoveOver, 3, PermissionDenied);
    FileTransaction failing(files, kJournal);
    failing.write("bf1942\\init.con", "other");
    failing.write("cons\\stat.inf", "000\r\n");
    EXPECT_THROW(failing.commit(), RuntimeError);
    EXPECT_EQ(folder.readFile("cons/switch.jnl"), "<missing>");
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "unpure base");
    expectNoLeftovers();
}

TEST_F(Transaction, RecoverWithoutJournalDoesNothing) {
    EXPECT_FALSE(FileTransaction::recover(files, kJournal));
    expectUntouched();
}

TEST_F(Transaction, RecoverRemovesAJournalItCannotRead) {
    folder.writeFile("cons/switch.jnl", "not a journal");
    EXPECT_TRUE(FileTransaction::recover(files, kJournal));
    EXPECT_EQ(folder.readFile("cons/switch.jnl"), "<missing>");
    expectUntouched();
}

#ifndef _WIN32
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
    const int status = testing::exitStatusOfChild([&] {
        files.killOn(kill.operation, kill.nth);
        FileTransaction transaction(files, kJournal);
        queueSwitch(transaction);
        transaction.commit();
    });
    ASSERT_EQ(status, testing::FaultyFileSystem::kKilledExitStatus);

    FileTransaction::recover(files, kJournal);
    for (const char* target :
         {"bf1942\\init.con", "xpack1\\init.con", "cons\\stat.inf", kJournal}) {
        files.discardLeftovers(target);
    }

    EXPECT_EQ(folder.readFile("cons/switch.jnl"), "<missing>");
    if (kill.finished) {
        EXPECT_EQ(folder.readFile("bf1942/init.con"), "unpure base");
        EXPECT_EQ(folder.readFile("xpack1/init.con"), "unpure rtr");
        EXPECT_EQ(folder.readFile("cons/stat.inf"), "110\r\n");
        expectNoLeftovers();
    } else {
        expectUntouched();
    }
}

// The kill comes before the named call does anything. The journal is the second StageBytes, after
// the state line, and the first MoveOver, so moves 2 to 4 belong to the targets. At move 4 two
// targets are already new and must be put back; at the removal of the journal all three are new,
// so only that row is finished.
INSTANTIATE_TEST_SUITE_P(
    Steps, TransactionKilled,
    ::testing::Values(KillPoint{"WritingSecondCopy", Operation::StageCopy, 2, false},
                      KillPoint{"KeepingSecondTarget", Operation::KeepCurrentVersion, 2, false},
                      KillPoint{"WritingJournal", Operation::StageBytes, 2, false},
                      KillPoint{"Flushing", Operation::Flush, 1, false},
                      KillPoint{"PlacingJournal", Operation::MoveOver, 1, false},
                      KillPoint{"ReplacingFirstTarget", Operation::MoveOver, 2, false},
                      KillPoint{"ReplacingNewTarget", Operation::MoveOver, 3, false},
                      KillPoint{"ReplacingLastTarget", Operation::MoveOver, 4, false},
                      KillPoint{"RemovingJournal", Operation::RemoveFile, 1, true}),
    testing::CaseName());
#endif

}  // namespace
}  // namespace platform
