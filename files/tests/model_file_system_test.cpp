// The model file system answers every call as the native one does, and what it says a power cut
// leaves follows its rules of durability.
#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/native_file_system.h"
#include "files/native_text.h"
#include "files/runtime_error.h"
#include "files/staged_name.h"
#include "files/testing/case_name.h"
#include "files/testing/crash_explorer.h"
#include "files/testing/model_file_system.h"
#include "files/testing/temp_folder.h"

namespace files {
namespace {

using test_support::CrashExplorer;
using test_support::Durability;
using test_support::ModelFileSystem;
using test_support::ModelTree;
using test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL

// The files both file systems start from, slash-separated, with their content; an empty
// folder is named with a slash at its end.
const std::vector<std::pair<std::string, std::string>>& startingFiles() {
    // Built once, on the first call, and shared by both halves of ModelCall. The pair a.txt and
    // A.txt needs a disk that tells names apart by case, so the native half of the test is left
    // out on Windows. The outcomes in callCases() quote these contents, so a change here has to be
    // carried over there.
    static const std::vector<std::pair<std::string, std::string>> files = {
        {"cons/stat.inf", "011\r\n"},
        {"cons/purebf.con", "pure base"},
        {"bf1942/init.con", "original base"},
        {"Mixed/File.TXT", "mixed"},
        {"twice/a.txt", "lower"},
        {"twice/A.txt", "upper"},
        {"empty/", ""},
    };
    return files;
}

// What a call came to, as text: its result, or "error <number>".
std::string outcomeOf(const std::function<std::string()>& call) {
    // Just RuntimeError is turned into text. An exception of an unrelated type passes through and
    // fails the test by itself, rather than being compared with an expected outcome.
    try {
        return call();
    } catch (const RuntimeError& error) {
        return "error " + std::to_string(error.number());
    }
}

// The words become part of the expected outcomes below, so rewording one breaks the cases that
// quote it.
std::string kindName(EntryKind kind) {
    switch (kind) {
        case EntryKind::Missing:
            return "missing";
        case EntryKind::File:
            return "file";
        case EntryKind::Folder:
            return "folder";
        case EntryKind::Other:
            return "other";
    }
    // Reached only by a value that is none of the enumerators; the switch has no default.
    return "?";
}

// A staged file's content, read under its program path.
std::string stagedContent(FileSystem& files, const StagedFile& staged) {
    // The native path may be written with forward slashes, while program paths take backslashes,
    // so the separators are swapped before the file is read back through the interface under test.
    std::string path = programTextOf(staged.native);
    std::replace(path.begin(), path.end(), '/', '\\');
    // The limit is 1048576 bytes, far above what the cases stage, so error 75 for reading past the
    // limit cannot arise here.
    return files.readFile(path, std::size_t{1} << 20);
}

// Whether a staged file bears a staged name of `target`'s (staged_name.h).
std::string nameKind(const StagedFile& staged, std::string_view target) {
    // The check takes the bare name in the folder, hence filename(). Another name is spelt out in
    // the result, so that a failed comparison shows what the file was called.
    return staged_name::isStagedNameOf(target, programTextOf(staged.native.filename()))
               ? "staged name"
               : "other name " + programTextOf(staged.native.filename());
}

// One call with the single outcome that both file systems must give. The call takes the interface,
// so the same lambda runs unchanged on the model and on the disk.
struct CallCase {
    const char* name;
    std::function<std::string(FileSystem&)> call;
    const char* outcome;
};

// Each case starts from a fresh set of startingFiles(), so cases may remove or move files without
// touching one another. Among the errors expected here, 53 stands for a missing file in a folder
// that exists, 76 for a missing folder or a staged file that is gone when it is to be flushed or
// moved, and 75 for an entry that is there but cannot be used that way.
std::vector<CallCase> callCases() {
    return {
        {"ReadsAFile", [](FileSystem& f) { return f.readFile("cons\\stat.inf", 100); }, "011\r\n"},
        {"ReadsWithoutRegardToCase",
         [](FileSystem& f) { return f.readFile("CONS\\Stat.Inf", 100); }, "011\r\n"},
        {"ReadsTheExactNameAmongCaseTwins",
         [](FileSystem& f) { return f.readFile("twice\\A.txt", 100); }, "upper"},
        {"ReadOfCaseTwinsIsAmbiguous",
         [](FileSystem& f) { return f.readFile("twice\\a.TXT", 100); }, "error 75"},
        {"ReadOfAMissingFile", [](FileSystem& f) { return f.readFile("cons\\none.inf", 100); },
         "error 53"},
        {"ReadInAMissingFolder", [](FileSystem& f) { return f.readFile("none\\stat.inf", 100); },
         "error 76"},
        {"ReadThroughAFile", [](FileSystem& f) { return f.readFile("bf1942\\init.con\\x", 100); },
         "error 76"},
        {"ReadOfAFolder", [](FileSystem& f) { return f.readFile("cons", 100); }, "error 75"},
        {"ReadPastTheLimit", [](FileSystem& f) { return f.readFile("cons\\stat.inf", 2); },
         "error 75"},
        {"ReadStepsUpAndSkipsDots",
         [](FileSystem& f) { return f.readFile("bf1942\\..\\.\\cons\\\\stat.inf", 100); },
         "011\r\n"},
        {"CheckReadableOfAMissingFile",
         [](FileSystem& f) {
             // The call returns nothing, so the text after it is what the outcome would be if no
             // error were thrown. Other cases that expect an error end in such a text for the same
             // reason.
             f.checkReadable("cons\\none.inf");
             return std::string("readable");
         },
         "error 53"},
        {"KindsOfEntries",
         [](FileSystem& f) {
             // A missing folder on the way, or a file where a folder should be, is answered with
             // "missing" here, whereas readFile fails with error 76 for the same kinds of path.
             return kindName(f.kindOf("cons\\STAT.INF")) + " " + kindName(f.kindOf("Cons")) + " " +
                    kindName(f.kindOf("cons\\none")) + " " + kindName(f.kindOf("none\\none")) +
                    " " + kindName(f.kindOf("bf1942\\init.con\\x"));
         },
         "file folder missing missing missing"},
        {"KindOfCaseTwinsIsAmbiguous",
         [](FileSystem& f) { return kindName(f.kindOf("TWICE\\a.Txt")); }, "error 75"},
        {"MakesAFolder",
         [](FileSystem& f) {
             f.makeFolder("cons\\made");
             return kindName(f.kindOf("cons\\made"));
         },
         "folder"},
        {"MakesNoFolderThatExists",
         [](FileSystem& f) {
             // The folder exists as "cons"; a name that differs only by case counts as taken.
             f.makeFolder("CONS");
             return std::string("made");
         },
         "error 75"},
        {"MakesNoFolderWithoutItsParent",
         [](FileSystem& f) {
             // Only the last folder of a path is made, so the missing parent is an error and is
             // not created along the way.
             f.makeFolder("none\\made");
             return std::string("made");
         },
         "error 76"},
        {"StagesACopyBesideItsTarget",
         [](FileSystem& f) {
             // The staged file takes its content from the first path and its place and name from
             // the second. The target is read last to show that staging leaves it alone: it still
             // holds "original base".
             const StagedFile staged = f.stageCopy("cons\\purebf.con", "bf1942\\init.con");
             return nameKind(staged, "init.con") + ", " + stagedContent(f, staged) + ", " +
                    f.readFile("bf1942\\init.con", 100);
         },
         "staged name, pure base, original base"},
        {"StagesNoCopyOfAMissingSource",
         [](FileSystem& f) { return nameKind(f.stageCopy("cons\\none", "cons\\x"), "x"); },
         "error 53"},
        {"StagesNoCopyIntoAMissingFolder",
         [](FileSystem& f) { return nameKind(f.stageCopy("cons\\stat.inf", "none\\x"), "x"); },
         "error 76"},
        {"StagesNoCopyOverAFolder",
         [](FileSystem& f) { return nameKind(f.stageCopy("cons\\stat.inf", "empty"), "empty"); },
         "error 75"},
        {"StagesNoCopyOfAFolder",
         [](FileSystem& f) { return nameKind(f.stageCopy("empty", "cons\\x"), "x"); }, "error 75"},
        {"MovesStagedBytesOverTheTargetAsItIsSpelt",
         [](FileSystem& f) {
             // The target is named in capitals for the move and in small letters for the reads,
             // and both must lead to the same file. After the move the staged name is gone, so
             // isStaged is false and the outcome reads "111", the line end, "in place", " file".
             const StagedFile staged = f.stageBytes("cons\\stat.inf", "111\r\n");
             f.flush({staged});
             f.moveOver(staged, "CONS\\STAT.INF");
             const bool stillStaged = f.isStaged(staged);
             return f.readFile("cons\\stat.inf", 100) + (stillStaged ? "staged" : "in place") +
                    " " + kindName(f.kindOf("cons\\stat.inf"));
         },
         "111\r\nin place file"},
        {"MovesNothingOverAFolder",
         [](FileSystem& f) {
             // Staging itself succeeds, since cons exists; it is the move that must fail, because
             // a folder stands at the target.
             const StagedFile staged = f.stageBytes("cons\\x", "x");
             f.moveOver(staged, "empty");
             return std::string("moved");
         },
         "error 75"},
        {"MovesNoStagedFileThatIsGone",
         [](FileSystem& f) {
             // Discarding removes the file but leaves the caller's StagedFile value usable as a
             // name, so the move has to notice by itself that nothing is there.
             const StagedFile staged = f.stageBytes("cons\\stat.inf", "x");
             f.discard(staged);
             f.moveOver(staged, "cons\\stat.inf");
             return std::string("moved");
         },
         "error 76"},
        {"FlushNamesTheFirstFileGone",
         [](FileSystem& f) {
             // The file that is gone stands between two good ones, so the position reported has to
             // be its own: counted from 0 it is 1, neither the first nor the last of the three.
             const StagedFile kept = f.stageBytes("cons\\a", "a");
             const StagedFile gone = f.stageBytes("cons\\b", "b");
             f.discard(gone);
             try {
                 f.flush({kept, gone, kept});
             } catch (const FlushFailure& failure) {
                 return "file " + std::to_string(failure.file()) + " error " +
                        std::to_string(failure.number());
             }
             return std::string("flushed");
         },
         "file 1 error 76"},
        {"KeepsTheCurrentVersionAsASecondName",
         [](FileSystem& f) {
             // The order matters: the current version gets its second name before the move, as
             // afterwards the target's name leads to the new file. The kept name then still reads
             // "011" while the target reads "111".
             const StagedFile staged = f.stageBytes("cons\\stat.inf", "111\r\n");
             const std::optional<StagedFile> kept = f.keepCurrentVersion(staged, "cons\\stat.inf");
             // Naming the target itself as a StagedFile gives factsOf something to ask about, so
             // that its identity can be compared with that of the kept name. Equal identities mean
             // one file under two names, not a copy.
             const StagedFile target = f.stagedFileNamed("cons\\stat.inf", "stat.inf");
             const bool sameFile = f.factsOf(*kept)->identity == f.factsOf(target)->identity;
             f.flush({staged});
             f.moveOver(staged, "cons\\stat.inf");
             return nameKind(*kept, "stat.inf") + (sameFile ? ", the same file, " : ", another, ") +
                    stagedContent(f, *kept) + f.readFile("cons\\stat.inf", 100);
         },
         "staged name, the same file, 011\r\n111\r\n"},
        {"KeepsNothingOfAMissingTarget",
         [](FileSystem& f) {
             // A target that does not exist yet is no error: the result is empty, which a caller
             // has to check before using it.
             const StagedFile staged = f.stageBytes("cons\\none", "new");
             return std::string(f.keepCurrentVersion(staged, "cons\\none") ? "kept" : "nothing");
         },
         "nothing"},
        // The folder the new version was staged in is moved away and another one made in its
        // place: the current version kept is the one beside the new version, not the file the
        // path leads to now.
        {"KeepsTheTargetInTheNewVersionsFolder",
         [](FileSystem& f) {
             // The staged file travels with its folder to cons.moved, while the path
             // "cons\stat.inf" comes to lead to a new file holding "222".
             const StagedFile staged = f.stageBytes("cons\\stat.inf", "111\r\n");
             f.setAside("cons", ".moved");
             f.makeFolder("cons");
             f.moveOver(f.stageBytes("cons\\stat.inf", "222\r\n"), "cons\\stat.inf");
             const std::optional<StagedFile> kept = f.keepCurrentVersion(staged, "cons\\stat.inf");
             // The kept name is looked up in both folders: in cons.moved it must hold the old
             // "011", and in the new cons it must be missing. The last read shows that the new
             // folder's own file was left as it was.
             const std::string keptName = programTextOf(kept->native.filename());
             return stagedContent(f, f.stagedFileNamed("cons.moved\\stat.inf", keptName)) +
                    kindName(f.kindOf("cons\\" + keptName)) + " " +
                    f.readFile("cons\\stat.inf", 100);
         },
         "011\r\nmissing 222\r\n"},
        {"KeepsNoFileThatIsNotStaged",
         [](FileSystem& f) {
             // The value names the target itself, which does not bear a staged name. That is
             // refused with an error and not answered with an empty result, which stands for a
             // missing target.
             const StagedFile staged = f.stagedFileNamed("cons\\stat.inf", "stat.inf");
             return std::string(f.keepCurrentVersion(staged, "cons\\stat.inf") ? "kept"
                                                                               : "nothing");
         },
         "error 75"},
        {"FactsOfAStagedFile",
         [](FileSystem& f) {
             // Both files hold the same four bytes, so an identity derived from content would make
             // them equal; they must differ. The facts are taken before the discard, since
             // afterwards factsOf has nothing to report and returns an empty value.
             const StagedFile a = f.stageBytes("cons\\a", "four");
             const StagedFile b = f.stageBytes("cons\\b", "four");
             const std::optional<FileFacts> factsOfA = f.factsOf(a);
             const std::optional<FileFacts> factsOfB = f.factsOf(b);
             f.discard(a);
             return std::to_string(factsOfA->size) +
                    (factsOfA->identity == factsOfB->identity ? " same" : " different") +
                    (f.factsOf(a) ? " still there" : " gone");
         },
         "4 different gone"},
        {"FolderIdentities",
         [](FileSystem& f) {
             // The name "b" belongs to no file: stagedFileNamed needs just the folder to exist.
             // Spelling the folder "CONS" must still lead to the same folder identity, while
             // bf1942 must have another.
             const StagedFile inCons = f.stageBytes("cons\\a", "a");
             const StagedFile alsoInCons = f.stagedFileNamed("CONS\\stat.inf", "b");
             const StagedFile inBase = f.stagedFileNamed("bf1942\\init.con", "init.con");
             return std::string(f.folderIdentityOf(inCons) == f.folderIdentityOf(alsoInCons)
                                    ? "same"
                                    : "different") +
                    (f.folderIdentityOf(inCons) == f.folderIdentityOf(inBase) ? " same"
                                                                              : " different");
         },
         "same different"},
        {"StagedFileNamedInAMissingFolder",
         [](FileSystem& f) {
             // Even without making a file, naming one needs its folder, so the error comes from
             // stagedFileNamed.
             return nameKind(f.stagedFileNamed("none\\x", ".x.kordex-abcdef"), "x");
         },
         "error 76"},
        {"ReadsNoStagedFileThatIsGone",
         [](FileSystem& f) {
             // Here the folder exists, so naming the file succeeds and the error comes from
             // reading it. A missing staged file gives 53 when read, but 76 when moved or flushed.
             return stagedContent(f,
                                  f.stagedFileNamed("cons\\stat.inf", ".stat.inf.kordex-abcdef"));
         },
         "error 53"},
        {"RemovesAFileAndAMissingOneQuietly",
         [](FileSystem& f) {
             // The first call removes the file under another spelling; the second finds nothing
             // and returns without an error, so a removal may be repeated.
             f.removeFile("cons\\Stat.inf");
             f.removeFile("cons\\stat.inf");
             return kindName(f.kindOf("cons\\stat.inf"));
         },
         "missing"},
        {"RemovesNothingInAMissingFolder",
         [](FileSystem& f) {
             // The tolerance for a missing file does not reach to a missing folder.
             f.removeFile("none\\stat.inf");
             return std::string("removed");
         },
         "error 76"},
        {"RemovesNoFolder",
         [](FileSystem& f) {
             f.removeFile("empty");
             return std::string("removed");
         },
         "error 75"},
        {"DiscardsOnlyLeftoversOfTheTarget",
         [](FileSystem& f) {
             // Two leftovers belong to stat.inf, the new version and the kept one, and both must
             // go although the target is spelt in capitals. The staged file of purebf.con in the
             // same folder must stay, and so must stat.inf itself.
             const StagedFile staged = f.stageBytes("cons\\stat.inf", "x");
             const std::optional<StagedFile> kept = f.keepCurrentVersion(staged, "cons\\stat.inf");
             const StagedFile other = f.stageBytes("cons\\purebf.con", "x");
             f.discardLeftovers("CONS\\STAT.INF");
             return std::string(f.isStaged(staged) ? "staged " : "gone ") +
                    (f.isStaged(*kept) ? "kept " : "gone ") +
                    (f.isStaged(other) ? "other staged " : "other gone ") +
                    kindName(f.kindOf("cons\\stat.inf"));
         },
         "gone gone other staged file"},
        {"SetsAsideUnderAFreeName",
         [](FileSystem& f) {
             // The first call takes the name with the plain suffix. Once a new stat.inf is in
             // place, the second finds that name in use and adds "-2", so the earlier file is not
             // overwritten. The path returned keeps the caller's spelling, hence STAT.INF in the
             // second one.
             const std::string first = f.setAside("cons\\stat.inf", ".unknown");
             const StagedFile again = f.stageBytes("cons\\stat.inf", "again");
             f.moveOver(again, "cons\\stat.inf");
             const std::string second = f.setAside("cons\\STAT.INF", ".unknown");
             return first + " " + second + " " + f.readFile("cons\\stat.inf.unknown", 100) + " " +
                    f.readFile("cons\\stat.inf.unknown-2", 100);
         },
         "cons\\stat.inf.unknown cons\\STAT.INF.unknown-2 011\r\n again"},
        {"SetsAsideAFolderToo",
         [](FileSystem& f) {
             // The suffix goes on the folder's own name, and the entry found there afterwards is
             // still a folder.
             const std::string setAsideAs = f.setAside("empty", ".old");
             return setAsideAs + " " + kindName(f.kindOf("empty.old"));
         },
         "empty.old folder"},
        {"SetsNothingAsideThatIsMissing",
         [](FileSystem& f) { return f.setAside("cons\\none", ".unknown"); }, "error 53"},
        {"LockMakesItsFile",
         [](FileSystem& f) {
             // The lock is held until the lambda returns, so its file is read while locked. It is
             // empty, which is why the expected outcome ends right after "file ".
             const std::unique_ptr<FileLock> lock = f.lock("cons\\switch.lck");
             return kindName(f.kindOf("cons\\switch.lck")) + " " +
                    f.readFile("cons\\switch.lck", 10);
         },
         "file "},
        {"RewriteInPlace",
         [](FileSystem& f) {
             // The new bytes go over the start of the file and the rest stays: "1" over "011" with
             // its line end gives "111" with the same line end. The file keeps its length.
             const bool written = f.rewriteInPlace("cons\\stat.inf", "1");
             return std::to_string(static_cast<int>(written)) + " " +
                    f.readFile("cons\\stat.inf", 10);
         },
         "1 111\r\n"},
        {"RewriteInPlaceOfAShorterFile",
         [](FileSystem& f) {
             // Seven bytes do not fit into the five the file has, so the call answers false and
             // leaves the content as it was instead of making the file longer.
             const bool written = f.rewriteInPlace("cons\\stat.inf", "0123456");
             return std::to_string(static_cast<int>(written)) + " " +
                    f.readFile("cons\\stat.inf", 10);
         },
         "0 011\r\n"},
        {"RewriteInPlaceOfAMissingFile",
         [](FileSystem& f) {
             // Even the folder is missing here, yet the answer is false and not error 76, unlike
             // factsOfFile just below.
             return std::to_string(static_cast<int>(f.rewriteInPlace("none\\x", "1")));
         },
         "0"},
        {"FactsOfAFileInAMissingFolder",
         [](FileSystem& f) {
             // A missing folder is an error, while a missing file in a folder that exists gives an
             // empty result, as the next case shows.
             return std::to_string(static_cast<int>(f.factsOfFile("none\\x").has_value()));
         },
         "error 76"},
        {"FactsOfAMissingFile",
         [](FileSystem& f) {
             return std::to_string(static_cast<int>(f.factsOfFile("cons\\none").has_value()));
         },
         "0"},
        {"LockInAMissingFolder",
         [](FileSystem& f) {
             // The lock makes its file when needed, but not the folder for it.
             const std::unique_ptr<FileLock> lock = f.lock("none\\switch.lck");
             return std::string("locked");
         },
         "error 76"},
    };
}

class ModelCall : public ::testing::TestWithParam<CallCase> {};

// The two file systems are not compared with each other but each with the outcome in the table, so
// a failure names the side that strayed. On Windows the model alone is checked.
TEST_P(ModelCall, AnswersAsTheNativeFileSystem) {
    const CallCase& c = GetParam();
    ModelTree tree;
    for (const auto& [path, content] : startingFiles()) {
        // The slash at the end is the one mark that tells a folder from a file with empty content.
        if (path.back() == '/') {
            tree.makeFolder(path);
        } else {
            tree.writeFile(path, content);
        }
    }
    ModelFileSystem model(tree);
    EXPECT_EQ(outcomeOf([&] { return c.call(model); }), c.outcome) << "model";

#ifndef _WIN32
    // The same files on the disk: on POSIX systems, where two names may differ only by case.
    test_support::TempWorkingFolder folder;
    // The cases use relative paths, so the same tree has to lie in the working folder before the
    // native calls run.
    for (const auto& [path, content] : startingFiles()) {
        if (path.back() == '/') {
            folder.makeFolder(path);
        } else {
            folder.writeFile(path, content);
        }
    }
    NativeFileSystem native;
    EXPECT_EQ(outcomeOf([&] { return c.call(native); }), c.outcome) << "native";
#endif
}

INSTANTIATE_TEST_SUITE_P(EveryCall, ModelCall, ::testing::ValuesIn(callCases()),
                         test_support::CaseName());

// ---- What lasts through a power cut ---------------------------------------------------------

// Puts `bytes` over `target` in steps, as FileTransaction does: staged, flushed (or not),
// renamed.
void Replace(FileSystem& files, const std::string& target, const std::string& bytes, bool flushed) {
    // The folder is not flushed here, so even with `flushed` set the rename may still be lost in a
    // cut. A case that wants it to last calls flushFolders itself.
    const StagedFile staged = files.stageBytes(target, bytes);
    if (flushed) {
        files.flush({staged});
    }
    files.moveOver(staged, target);
}

// Both sets are compared exactly: a disk that the rule allows but the model leaves out fails the
// test just as one too many does.
struct DurabilityCase {
    const char* name;
    Durability durability;
    std::function<void(FileSystem&)> change;
    // What a\x and b\y hold, joined by "|", on each disk a cut could leave: at any moment, and
    // once the change is over.
    std::set<std::string> atAnyMoment;
    // What is still possible when the change has returned. It is a part of the first set, and the
    // difference between the two is what the flushes in the change have ruled out.
    std::set<std::string> afterTheChange;
};

// Every case starts from "old a|old b". An empty side, as in "|old b", means that the rename
// reached the disk but the unflushed content did not. "Nld a" is a rewrite in place torn after its
// first byte, with "NEW" going over "old a".
std::vector<DurabilityCase> durabilityCases() {
    return {
        {"UnflushedContentIsLostInOrder",
         Durability::InOrder,
         [](FileSystem& f) { Replace(f, "a\\x", "new a", false); },
         {"old a|old b", "|old b", "new a|old b"},
         {"old a|old b", "|old b", "new a|old b"}},
        {"UnflushedContentIsLostInAnyOrder",
         Durability::AnyOrder,
         [](FileSystem& f) { Replace(f, "a\\x", "new a", false); },
         {"old a|old b", "|old b", "new a|old b"},
         {"old a|old b", "|old b", "new a|old b"}},
        {"FlushedContentMovesWhole",
         Durability::AnyOrder,
         [](FileSystem& f) { Replace(f, "a\\x", "new a", true); },
         {"old a|old b", "new a|old b"},
         {"old a|old b", "new a|old b"}},
        {"FlushedFolderKeepsTheRename",
         Durability::AnyOrder,
         [](FileSystem& f) {
             // The path names a file, and it is the folder holding it that is flushed. With the
             // content flushed earlier, only "new a" is left once the call is over.
             Replace(f, "a\\x", "new a", true);
             f.flushFolders({"a\\x"});
         },
         {"old a|old b", "new a|old b"},
         {"new a|old b"}},
        {"ReplaceFileLeavesOldOrNew",
         Durability::AnyOrder,
         [](FileSystem& f) { replaceFile(f, "a\\x", "new a"); },
         {"old a|old b", "new a|old b"},
         {"new a|old b"}},
        {"RenamesOfTwoFoldersInOrder",
         Durability::InOrder,
         [](FileSystem& f) {
             // Both contents are flushed, so just the renames are open. In order, b's rename
             // cannot be on the disk without a's, so "old a|new b" is missing from both sets; the
             // next case allows it.
             Replace(f, "a\\x", "new a", true);
             Replace(f, "b\\y", "new b", true);
         },
         {"old a|old b", "new a|old b", "new a|new b"},
         {"old a|old b", "new a|old b", "new a|new b"}},
        {"RenamesOfTwoFoldersInAnyOrder",
         Durability::AnyOrder,
         [](FileSystem& f) {
             Replace(f, "a\\x", "new a", true);
             Replace(f, "b\\y", "new b", true);
         },
         {"old a|old b", "new a|old b", "old a|new b", "new a|new b"},
         {"old a|old b", "new a|old b", "old a|new b", "new a|new b"}},
        {"FlushOfTheLaterFolderKeepsTheEarlierInOrder",
         Durability::InOrder,
         [](FileSystem& f) {
             // In order, making b's rename last brings along what was changed before it, a's
             // rename included, so one disk remains.
             Replace(f, "a\\x", "new a", true);
             Replace(f, "b\\y", "new b", true);
             f.flushFolders({"b\\y"});
         },
         {"old a|old b", "new a|old b", "new a|new b"},
         {"new a|new b"}},
        {"FlushOfOneFolderKeepsOnlyItsOwnInAnyOrder",
         Durability::AnyOrder,
         [](FileSystem& f) {
             // The same steps in any order: the flush of b settles b's rename alone, and a may
             // still hold the old content afterwards.
             Replace(f, "a\\x", "new a", true);
             Replace(f, "b\\y", "new b", true);
             f.flushFolders({"b\\y"});
         },
         {"old a|old b", "new a|old b", "old a|new b", "new a|new b"},
         {"old a|new b", "new a|new b"}},
        {"FlushOfTheEarlierFolderKeepsNothingLaterInOrder",
         Durability::InOrder,
         [](FileSystem& f) {
             // The flush settles changes up to the last one in a. The rename in b came later and
             // stays open, so two disks remain.
             Replace(f, "a\\x", "new a", true);
             Replace(f, "b\\y", "new b", true);
             f.flushFolders({"a\\x"});
         },
         {"old a|old b", "new a|old b", "new a|new b"},
         {"new a|old b", "new a|new b"}},
        {"RemovalLastsOnlyOnceFlushed",
         Durability::AnyOrder,
         [](FileSystem& f) {
             // Nothing is changed in b until a's removal has been flushed, so "old a|<missing>"
             // cannot come up at any moment.
             f.removeFile("a\\x");
             f.flushFolders({"a\\x"});
             f.removeFile("b\\y");
         },
         {"old a|old b", "<missing>|old b", "<missing>|<missing>"},
         {"<missing>|old b", "<missing>|<missing>"}},
        {"NewFolderLastsOnlyWithItsParentInAnyOrder",
         Durability::AnyOrder,
         [](FileSystem& f) {
             // A folder takes the name of the file removed, which makes two changes to entries of
             // a. The path "a\x\file" flushes the new folder a\x and not a, its parent, so the old
             // file, no entry and the folder all stay possible. No file of that name is needed.
             f.removeFile("a\\x");
             f.makeFolder("a\\x");
             Replace(f, "b\\y", "new b", true);
             f.flushFolders({"a\\x\\file", "b\\y"});
         },
         {"old a|old b", "<missing>|old b", "<folder>|old b", "old a|new b", "<missing>|new b",
          "<folder>|new b"},
         {"old a|new b", "<missing>|new b", "<folder>|new b"}},
        {"NewFolderLastsWithALaterFlushInOrder",
         Durability::InOrder,
         [](FileSystem& f) {
             // The same steps in order: the flushes also settle the earlier changes in a, so the
             // new folder lasts although a itself is not flushed.
             f.removeFile("a\\x");
             f.makeFolder("a\\x");
             Replace(f, "b\\y", "new b", true);
             f.flushFolders({"a\\x\\file", "b\\y"});
         },
         {"old a|old b", "<missing>|old b", "<folder>|old b", "<folder>|new b"},
         {"<folder>|new b"}},
        {"RewriteInPlaceLeavesTheOldTheTornOrTheNewBytesUntilItReturns",
         Durability::InOrder,
         [](FileSystem& f) { f.rewriteInPlace("a\\x", "NEW"); },
         {"old a|old b", "Nld a|old b", "NEW a|old b"},
         {"NEW a|old b"}},
        {"RewriteInPlaceInAnyOrder",
         Durability::AnyOrder,
         [](FileSystem& f) { f.rewriteInPlace("a\\x", "NEW"); },
         {"old a|old b", "Nld a|old b", "NEW a|old b"},
         {"NEW a|old b"}},
        {"StagedFileStaysUnseenBesideItsTarget",
         Durability::AnyOrder,
         [](FileSystem& f) { f.flush({f.stageBytes("a\\x", "new a")}); },
         {"old a|old b"},
         {"old a|old b"}},
    };
}

class ModelDurability : public ::testing::TestWithParam<DurabilityCase> {};

// The change runs once on the model while the explorer gathers the disks a cut could leave. Each
// disk is reduced to the text "x|y" and the two sets of texts are compared with the table.
TEST_P(ModelDurability, CrashStatesFollowTheRule) {
    const DurabilityCase& c = GetParam();
    ModelTree tree;
    tree.writeFile("a\\x", "old a");
    tree.writeFile("b\\y", "old b");
    ModelFileSystem model(tree, c.durability);
    // Made before the change, so that the moments during it are explored too and not just its end.
    // The limit of 65536 choices is far above what these small changes need.
    const CrashExplorer explorer(model, 1U << 16);

    c.change(model);

    std::set<std::string> atAnyMoment;
    std::set<std::string> afterTheChange;
    for (const CrashExplorer::State& state : explorer.states()) {
        // readFile of a tree answers "<missing>" or "<folder>" where there is no file, so such
        // disks can be written in the table like the others.
        const std::string held = state.disk.readFile("a\\x") + "|" + state.disk.readFile("b\\y");
        atAnyMoment.insert(held);
        // A disk may have been possible early on and still be so at the end. It counts as a result
        // of the finished change if the last moment it was possible at is the explorer's present
        // one.
        if (state.lastMoment == explorer.moment()) {
            afterTheChange.insert(held);
        }
    }
    EXPECT_EQ(atAnyMoment, c.atAnyMoment);
    EXPECT_EQ(afterTheChange, c.afterTheChange);
    // No moment had more choices than the limit, so the sets are complete. With sampling, a
    // missing entry could be mere chance and the comparison would prove nothing.
    EXPECT_EQ(explorer.sampledMoments(), 0U);
    // The disk where every change reached it is what a reader sees.
    const ModelTree now = model.files();
    EXPECT_EQ(afterTheChange.count(now.readFile("a\\x") + "|" + now.readFile("b\\y")), 1U);
}

INSTANTIATE_TEST_SUITE_P(EveryRule, ModelDurability, ::testing::ValuesIn(durabilityCases()),
                         test_support::CaseName());

// ---- How many crash states -------------------------------------------------------------------

struct ChoiceCase {
    const char* name;
    Durability durability;
    // Not a strict ceiling: the second row asks for 9 and gets 10, as each of the 5 points is
    // handed over twice whatever the limit.
    std::size_t limit;
    std::uint64_t choices;  // that the rule allows, with two files staged and not flushed
    std::size_t visited;    // that forEachCrashState hands over within `limit`
    // 0 where the choices are drawn, as the number of different disks then depends on the draw.
    std::size_t disks;      // different disks among them, when all are seen
};

// Two staged files are four changes, two of entries and two of content: in order, 3 points up
// to which the entries reached the disk times 4 choices of content; in any order, 2^4. Where
// that is more than the limit, the 5 points up to which the changes reached the disk are each
// handed over twice (with and without their content) before any choice drawn at random. A
// staged file is on the disk or not, and there empty or not: in order the second only with the
// first (1 + 2 + 2 * 2 disks), in any order each on its own (3 * 3).
constexpr std::array kChoiceCases = {
    ChoiceCase{"InOrderAll", Durability::InOrder, 12, 12, 12, 7},
    ChoiceCase{"InOrderAtLeastEachPoint", Durability::InOrder, 9, 12, 10, 0},
    ChoiceCase{"AnyOrderAll", Durability::AnyOrder, 16, 16, 16, 9},
    ChoiceCase{"AnyOrderDrawn", Durability::AnyOrder, 15, 16, 15, 0},
};

class ModelChoices : public ::testing::TestWithParam<ChoiceCase> {};

// Checks the count of choices, how many are handed over, and that a generator with the same seed
// leads to the same ones in the same order.
TEST_P(ModelChoices, AreAllSeenUpToTheLimitAndTheSameEachRun) {
    const ChoiceCase& c = GetParam();
    ModelTree tree;
    tree.writeFile("a\\x", "old a");
    ModelFileSystem model(tree, c.durability);
    // Staging twice for one target gives two files with names of their own, not one replaced by
    // the other; hence four pending changes below.
    model.stageBytes("a\\x", "one");
    model.stageBytes("a\\x", "two");
    EXPECT_EQ(model.crashChoices(), c.choices);
    EXPECT_EQ(model.pendingChanges().size(), 4U);

    std::array<std::vector<std::string>, 2> runs;
    std::set<std::string> disks;
    for (std::vector<std::string>& run : runs) {
        // Made anew for each run. One generator shared by both would go on from where the first
        // run left it and could draw other choices.
        std::mt19937 random(7);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same choices each run
        model.forEachCrashState(c.limit, random,
                                [&](const ModelTree& disk, const std::string& reached) {
                                    run.push_back(reached);
                                    // The set gathers both runs, which adds nothing when they are
                                    // alike. Different choices may give one disk, since the
                                    // content of a file whose entry was lost does not show: 16
                                    // choices make 9 disks.
                                    disks.insert(disk.key());
                                });
    }
    EXPECT_EQ(runs[0].size(), c.visited);
    EXPECT_EQ(runs[0], runs[1]);
    if (c.disks != 0) {
        EXPECT_EQ(disks.size(), c.disks);
    } else {
        // Nine is the most that two staged files can give in any order, three states for each, and
        // in order there are fewer.
        EXPECT_LE(disks.size(), 9U);
    }
}

INSTANTIATE_TEST_SUITE_P(TwoStagedFiles, ModelChoices, ::testing::ValuesIn(kChoiceCases),
                         test_support::CaseName());

// Disks left by a cut become the start of a new model, as when the program runs again. Files that
// survived must be known by the same identity, and a new file must not get one that was in use
// before, even if its file is gone from that disk.
TEST(ModelCrashStates, DiskAfterACutKeepsEveryIdentityAndHandsOutNoneTwice) {
    ModelTree tree;
    tree.writeFile("cons\\stat.inf", "011\r\n");
    ModelFileSystem model(tree, Durability::AnyOrder);
    const StagedFile dropped = model.stageBytes("cons\\stat.inf", "lost");
    const StagedFile kept = model.stageBytes("cons\\stat.inf", "kept");
    // Just one of the two contents is flushed, but the folder flush settles the entries of both.
    // What stays open for the dropped file is its content and, after the discard, its removal.
    model.flush({kept});
    model.flushFolders({"cons\\stat.inf"});
    // Taken before the discard, after which there would be no facts to ask for. The identity is
    // needed at the end, to see that it is not handed out again.
    const std::optional<FileFacts> droppedFacts = model.factsOf(dropped);
    model.discard(dropped);
    const std::optional<FileFacts> keptFacts = model.factsOf(kept);
    const FileIdentity folder = model.folderIdentityOf(kept);
    ASSERT_TRUE(keptFacts);
    ASSERT_TRUE(droppedFacts);

    // The dropped file's content and its removal are pending: four choices.
    std::vector<ModelTree> disks;
    std::mt19937 random(7);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same choices each run
    model.forEachCrashState(
        16, random, [&](const ModelTree& disk, const std::string&) { disks.push_back(disk); });
    // Two open changes, each on the disk or not, make 2 * 2 = 4. The limit of 16 is above that, so
    // all are handed over and none is drawn.
    ASSERT_EQ(disks.size(), 4U);
    for (const ModelTree& disk : disks) {
        ModelFileSystem after(disk);
        const std::string keptName = programTextOf(kept.native.filename());
        // The name is looked up anew in the second model, so the file is found by what the disk
        // holds and not by a value from the first model.
        const StagedFile again = after.stagedFileNamed("cons\\stat.inf", keptName);
        // Compares whole facts, so the size has to match as well as the identity.
        EXPECT_EQ(after.factsOf(again), keptFacts);
        EXPECT_EQ(after.folderIdentityOf(again), folder);
        EXPECT_EQ(stagedContent(after, again), "kept");
        const StagedFile fresh = after.stageBytes("cons\\stat.inf", "fresh");
        const FileIdentity identity = after.factsOf(fresh)->identity;
        // Must hold on the disks where the dropped file is already gone too, where nothing left in
        // the folder shows that its identity was once used.
        EXPECT_NE(identity, droppedFacts->identity);
        // File identities are handed out in rising order, so a fresh one has to lie above that of
        // the last file staged before the cut, not merely differ from it.
        EXPECT_GT(identity.file, keptFacts->identity.file) << "an identity handed out before";
    }
}

}  // namespace
}  // namespace files
