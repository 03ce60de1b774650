#include "files/native_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <tuple>

#include "files/testing/child_process.h"
#include "files/testing/hostile_files.h"
#endif

#include "files/runtime_error.h"
#include "files/testing/case_name.h"
#include "files/testing/error_number_of.h"
#include "files/testing/slashed_path.h"
#include "files/testing/temp_folder.h"
#include "files/text_file.h"

namespace files {
namespace {

using files::test_support::errorNumberOf;

using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL

// A working folder laid out like the game's Mods folder, without xpack2.
class ModsFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.writeFile("cons/stat.inf", "010\r\n");
        folder.writeFile("cons/unbf.con", "unpure base");
        folder.writeFile("bf1942/init.con", "pure base");
        folder.makeFolder("xpack1/init.con.d");
    }

    test_support::TempWorkingFolder folder;
    NativeFileSystem files;
};

struct ErrorCase {
    const char* name;
    std::function<void(FileSystem&)> operation;
    int number;
};

class FileErrorNumbers : public ModsFolder, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(FileErrorNumbers, FailWithTheRunTimeErrorNumber) {
    EXPECT_EQ(errorNumberOf([&] { GetParam().operation(files); }), GetParam().number);
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "pure base");
    EXPECT_EQ(folder.hiddenEntries("bf1942"), "");
}

using namespace error_number;

INSTANTIATE_TEST_SUITE_P(
    Operations, FileErrorNumbers,
    ::testing::Values(
        ErrorCase{"ReadInMissingFolder",
                  [](FileSystem& f) { f.readFile("xpack2\\init.con", 1024); }, PathNotFound},
        ErrorCase{"ReadMissingFile", [](FileSystem& f) { f.readFile("cons\\settings.ini", 1024); },
                  FileNotFound},
        ErrorCase{"ReadAFolder", [](FileSystem& f) { f.readFile("cons", 1024); }, PathFileAccess},
        ErrorCase{"CheckMissingFile", [](FileSystem& f) { f.checkReadable("data\\stat.inf"); },
                  PathNotFound},
        ErrorCase{"CopyMissingSource",
                  [](FileSystem& f) { copyFile(f, "cons\\purebf.con", "bf1942\\init.con"); },
                  FileNotFound},
        ErrorCase{"CopyIntoMissingFolder",
                  [](FileSystem& f) { copyFile(f, "cons\\unbf.con", "xpack2\\init.con"); },
                  PathNotFound},
        ErrorCase{"CopyOverAFolder",
                  [](FileSystem& f) { copyFile(f, "cons\\unbf.con", "xpack1\\init.con.d"); },
                  PathFileAccess},
        ErrorCase{"WriteIntoMissingFolder",
                  [](FileSystem& f) { replaceFile(f, "missing\\stat.inf", "000\r\n"); },
                  PathNotFound},
        ErrorCase{"MakeExistingFolder", [](FileSystem& f) { f.makeFolder("CONS"); },
                  PathFileAccess},
        ErrorCase{"MakeFolderWithoutParent", [](FileSystem& f) { f.makeFolder("a\\b"); },
                  PathNotFound}),
    test_support::CaseName());

struct KindCase {
    const char* name;
    const char* path;
    EntryKind kind;
};

class EntryKinds : public ModsFolder, public ::testing::WithParamInterface<KindCase> {};

TEST_P(EntryKinds, AreFoundWithoutRegardToCase) {
    folder.writeFile("cons/empty.con", "");
    EXPECT_EQ(files.kindOf(GetParam().path), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, EntryKinds,
    ::testing::Values(KindCase{"File", "bf1942\\init.con", EntryKind::File},
                      KindCase{"FileInOtherCase", "BF1942\\Init.CON", EntryKind::File},
                      KindCase{"EmptyFile", "cons\\empty.con", EntryKind::File},
                      KindCase{"Folder", "XPACK1\\init.con.d", EntryKind::Folder},
                      KindCase{"MissingFile", "bf1942\\missing.con", EntryKind::Missing},
                      KindCase{"MissingFolder", "xpack2\\init.con", EntryKind::Missing},
                      KindCase{"FileAsAFolder", "bf1942\\init.con\\x", EntryKind::Missing}),
    test_support::CaseName());

TEST_F(ModsFolder, KindOfNamesThatDifferOnlyByCaseCannotBeTold) {
#ifndef _WIN32  // Windows keeps one name per case-insensitive spelling
    folder.writeFile("bf1942/INIT.CON", "another");
    EXPECT_EQ(errorNumberOf([&] { files.kindOf("bf1942\\Init.con"); }), PathFileAccess);
#endif
    EXPECT_EQ(files.kindOf("bf1942\\init.con"), EntryKind::File);
}

TEST_F(ModsFolder, CopyReplacesTheTargetFoundWithoutRegardToCase) {
    copyFile(files, "CONS\\UNBF.CON", "BF1942\\INIT.CON");
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "unpure base");
#ifndef _WIN32  // Windows finds any case; its own test checks the name that is left
    EXPECT_EQ(folder.readFile("BF1942/INIT.CON"), "<missing>");
#endif
    EXPECT_EQ(folder.hiddenEntries("bf1942"), "");
}

// Permission bits and file size limits are POSIX matters; the Windows tests check the
// read-only attribute instead.
#ifndef _WIN32
TEST_F(ModsFolder, CopyKeepsTheSourcesPermissionBits) {
    folder.writeFile("data/kordex",
                     "\x7f"
                     "ELF");
    ASSERT_EQ(::chmod((folder.path() / "data/kordex").c_str(), 0755), 0);
    copyFile(files, "data\\kordex", "kordex");
    struct stat info {};
    ASSERT_EQ(::stat((folder.path() / "kordex").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
}

// A replaced file keeps who may read and write it, whatever the bits of the file it is made from.
TEST_F(ModsFolder, ReplacedFileKeepsItsOwnPermissionBits) {
    struct Row {
        mode_t target;
        mode_t source;
        bool copy;
    };
    for (const Row row : {Row{0444, 0644, true}, Row{0600, 0644, true}, Row{0755, 0600, true},
                          Row{0444, 0, false}, Row{0640, 0, false}}) {
        SCOPED_TRACE(std::to_string(row.target) + (row.copy ? " copied" : " written"));
        ASSERT_EQ(::chmod((folder.path() / "bf1942/init.con").c_str(), row.target), 0);
        if (row.copy) {
            ASSERT_EQ(::chmod((folder.path() / "cons/unbf.con").c_str(), row.source), 0);
            copyFile(files, "cons\\unbf.con", "bf1942\\init.con");
        } else {
            replaceFile(files, "bf1942\\init.con", "written");
        }
        struct stat info {};
        ASSERT_EQ(::stat((folder.path() / "bf1942/init.con").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, row.target);
        EXPECT_EQ(folder.readFile("bf1942/init.con"), row.copy ? "unpure base" : "written");
        ASSERT_EQ(::chmod((folder.path() / "bf1942/init.con").c_str(), 0644), 0);
    }
}

// Links and pipes are neither followed nor opened: a pipe would block its reader.
TEST_F(ModsFolder, KindOfALinkOrAPipeIsOtherAndNothingIsOpened) {
    ASSERT_EQ(::symlink("../cons/unbf.con", (folder.path() / "bf1942/link.con").c_str()), 0);
    ASSERT_EQ(::symlink("missing.con", (folder.path() / "bf1942/dangling.con").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder.path() / "bf1942/pipe.con").c_str(), 0600), 0);

    EXPECT_EQ(files.kindOf("bf1942\\link.con"), EntryKind::Other);
    EXPECT_EQ(files.kindOf("bf1942\\DANGLING.con"), EntryKind::Other);
    EXPECT_EQ(files.kindOf("bf1942\\pipe.con"), EntryKind::Other);
}

TEST_F(ModsFolder, MakeFolderCreatesOneFolder) {
    files.makeFolder("Mods");
    files.makeFolder("mods\\cons");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "Mods/cons"));
}

// A write that runs out of room half-way leaves the old content and no temporary file.
TEST_F(ModsFolder, WriteThatFailsHalfWayKeepsTheOldContent) {
    const std::string big(std::size_t{64} * 1024, 'x');
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    const int number = errorNumberOf([&] { replaceFile(files, "cons\\stat.inf", big); });

    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &previous), 0);
    EXPECT_NE(std::signal(SIGXFSZ, oldHandler), SIG_ERR);

    EXPECT_EQ(number, DiskFull);
    EXPECT_EQ(folder.readFile("cons/stat.inf"), "010\r\n");
    EXPECT_EQ(folder.hiddenEntries("cons"), "");
}

// On a file system mounted read-only, a write fails with the system's own reason, also where
// the path is written in another case than the folder's, so that showing it as the player
// knows it looks the folders up again. Needs a mount namespace of its own (root); skipped
// otherwise.
TEST_F(ModsFolder, AWriteOnAReadOnlyFileSystemSaysSo) {
    const std::optional<std::string> outcome = test_support::resultOfChild(
        [&]() -> std::string {
            const std::string root = folder.path().string();
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("kordex-test", root.c_str(), "tmpfs", 0, nullptr) != 0 ||
                ::chdir(root.c_str()) != 0) {
                return "skip";
            }
            folder.writeFile("Cons/stat.inf", "010\r\n");
            if (::mount(nullptr, root.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                return "skip";
            }
            try {
                replaceFile(files, "cons\\stat.inf", "110\r\n");
            } catch (const RuntimeError& error) {
                return std::to_string(error.number()) + " " + error.what();
            }
            return "written";
        },
        10);
    ASSERT_TRUE(outcome.has_value());
    if (*outcome == "skip") {
        GTEST_SKIP() << "no mount namespace of its own: not root";
    }
    EXPECT_EQ(outcome->substr(0, 3), "70 ") << *outcome;
    EXPECT_NE(outcome->find("(Read-only file system)"), std::string::npos) << *outcome;
}

// ---- Names the system could not look for ----

struct ReasonCase {
    const char* name;
    // Lays out the row's files in the working folder; returns the path the operation takes.
    std::string (*layOut)(const test_support::TempWorkingFolder& folder);
    std::function<void(FileSystem&, const std::string&)> operation;
    int number;
    const char* reason;  // the system's own words, in the error's text
};

class FailuresNameTheirReason : public ModsFolder,
                                public ::testing::WithParamInterface<ReasonCase> {
  protected:
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(folder.path() / "game", std::filesystem::perms::owner_all,
                                     ignored);
    }
};

// The state file at the bottom of folders deeper than the system names in one call.
std::string deepStateFile(const test_support::TempWorkingFolder& /*folder*/) {
    return test_support::makeDeepFolders(4096,
                                         [] {
                                             std::filesystem::create_directory("cons");
                                             std::ofstream("cons/stat.inf") << "010\r\n";
                                         }) +
           "\\cons\\stat.inf";
}

// A state file in a game folder that can be listed but not searched: its cons folder is seen
// but cannot be looked at.
std::string unsearchableStateFile(const test_support::TempWorkingFolder& folder) {
    folder.writeFile("game/cons/stat.inf", "010\r\n");
    std::filesystem::permissions(folder.path() / "game", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write);
    return "game\\cons\\stat.inf";
}

// A script in a folder behind a link that leads back to itself.
std::string scriptBehindALoop(const test_support::TempWorkingFolder& folder) {
    std::filesystem::create_symlink("loop", folder.path() / "loop");
    return "loop\\init.con";
}

// A name the system could not look for fails with the reason it gave, never as a missing file
// or folder; in a process that heeds permission bits as a player's does.
TEST_P(FailuresNameTheirReason, NotAsMissing) {
    const ReasonCase& c = GetParam();
    const std::string path = c.layOut(folder);
    const std::optional<std::string> outcome = test_support::resultOfChild(
        [&]() -> std::string {
            if (!test_support::honourPermissionBits()) {
                return "skip";
            }
            const std::optional<RuntimeError> error =
                test_support::errorOf([&] { c.operation(files, path); });
            return error ? std::to_string(error->number()) + " " + error->what() : "done";
        },
        10);
    ASSERT_TRUE(outcome.has_value());
    if (*outcome == "skip") {
        GTEST_SKIP() << "this process cannot be made to heed permission bits";
    }
    EXPECT_EQ(outcome->substr(0, outcome->find(' ')), std::to_string(c.number)) << *outcome;
    EXPECT_NE(outcome->find(std::string("(") + c.reason + ")"), std::string::npos) << *outcome;
    EXPECT_EQ(outcome->find("there is no folder"), std::string::npos) << *outcome;
    EXPECT_EQ(outcome->find("does not exist"), std::string::npos) << *outcome;
    EXPECT_EQ(folder.readFile("cons/stat.inf"), "010\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Operations, FailuresNameTheirReason,
    ::testing::Values(
        ReasonCase{"ReadAFileDeeperThanPathMax", deepStateFile,
                   [](FileSystem& f, const std::string& path) { f.readFile(path, 1024); },
                   BadFileName, "File name too long"},
        ReasonCase{"KindOfAFileDeeperThanPathMax", deepStateFile,
                   [](FileSystem& f, const std::string& path) { f.kindOf(path); }, BadFileName,
                   "File name too long"},
        ReasonCase{"ReadInAFolderWithoutSearchPermission", unsearchableStateFile,
                   [](FileSystem& f, const std::string& path) { f.readFile(path, 1024); },
                   PermissionDenied, "Permission denied"},
        ReasonCase{"WriteInAFolderWithoutSearchPermission", unsearchableStateFile,
                   [](FileSystem& f, const std::string& path) { replaceFile(f, path, "110\r\n"); },
                   PermissionDenied, "Permission denied"},
        ReasonCase{"MakeAFolderInAFolderWithoutSearchPermission", unsearchableStateFile,
                   [](FileSystem& f, const std::string&) { f.makeFolder("game\\cons\\new"); },
                   PermissionDenied, "Permission denied"},
        ReasonCase{
            "CopyThroughALoopOfLinks", scriptBehindALoop,
            [](FileSystem& f, const std::string& path) { copyFile(f, "cons\\unbf.con", path); },
            DeviceIo, "Too many levels of symbolic links"}),
    test_support::CaseName());
#endif

// ---- Files that are no regular file ----
#ifndef _WIN32
struct SpecialFileCase {
    const char* name;
    test_support::SpecialFile kind;
    std::filesystem::file_type type;  // what the file stays
    const char* says;                 // in the error's text
};

struct ReadCase {
    const char* name;
    std::function<void(FileSystem&, const std::string&)> read;
};

using SpecialFileRow = std::tuple<SpecialFileCase, ReadCase>;

class SpecialFiles : public ModsFolder, public ::testing::WithParamInterface<SpecialFileRow> {};

// Every way of reading refuses at once with PathFileAccess and a message that says what the
// file is, hands over no byte, and leaves the file as it was. A hang ends the child process.
TEST_P(SpecialFiles, AreRefusedAtOnceAndLeftAsTheyAre) {
    const SpecialFileCase& special = std::get<0>(GetParam());
    const ReadCase& reading = std::get<1>(GetParam());
    const std::filesystem::path file = folder.path() / "cons/stat.inf";
    if (!test_support::makeSpecialFile(file, special.kind)) {
        GTEST_SKIP() << "cannot make a " << special.name << " here (device nodes need root)";
    }
    const std::optional<std::string> result = test_support::resultOfChild(
        [&] {
            try {
                reading.read(files, "cons\\stat.inf");
            } catch (const RuntimeError& error) {
                return std::to_string(error.number()) + " " + error.what();
            }
            return std::string("read");
        },
        30);
    ASSERT_TRUE(result.has_value()) << "the read hung, crashed or handed over a byte";
    EXPECT_EQ(result->substr(0, 3), "75 ") << *result;
    EXPECT_NE(result->find(special.says), std::string::npos) << *result;
    EXPECT_NE(result->find("\"" + test_support::nativeSeparators("cons\\stat.inf") + "\""),
              std::string::npos)
        << *result;
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), special.type);
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "pure base");
    EXPECT_EQ(folder.hiddenEntries("bf1942"), "");
}

std::string SpecialFileCaseName(const ::testing::TestParamInfo<SpecialFileRow>& row) {
    return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name;
}

using std::filesystem::file_type;

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialFiles,
    ::testing::Combine(
        ::testing::Values(
            SpecialFileCase{"Fifo", test_support::SpecialFile::Fifo, file_type::fifo, "a FIFO"},
            SpecialFileCase{"NullDevice", test_support::SpecialFile::NullDevice,
                            file_type::character, "a device"},
            SpecialFileCase{"SymlinkToDevZero", test_support::SpecialFile::SymlinkToDevZero,
                            file_type::symlink, "a device"},
            SpecialFileCase{"Socket", test_support::SpecialFile::Socket, file_type::socket,
                            "a socket"},
            SpecialFileCase{"Folder", test_support::SpecialFile::Folder, file_type::directory,
                            "a folder"}),
        ::testing::Values(
            ReadCase{"InPieces",
                     [](FileSystem& f, const std::string& path) {
                         f.readChunks(path, [](std::string_view) {
                             throw std::logic_error("a byte was handed over");
                             return true;
                         });
                     }},
            ReadCase{"Whole", [](FileSystem& f, const std::string& path) { f.readFile(path, 64); }},
            ReadCase{"FirstLine",
                     [](FileSystem& f, const std::string& path) { readFirstLine(f, path, 64); }},
            ReadCase{"CheckReadable",
                     [](FileSystem& f, const std::string& path) { f.checkReadable(path); }},
            ReadCase{"CopySource",
                     [](FileSystem& f,
                        const std::string& path) { copyFile(f, path, "bf1942\\init.con"); }})),
    SpecialFileCaseName);

// A regular file behind a symbolic link is read as usual.
TEST_F(ModsFolder, RegularFileBehindASymbolicLinkIsRead) {
    std::filesystem::remove(folder.path() / "cons/stat.inf");
    std::filesystem::create_symlink(folder.path() / "bf1942/init.con",
                                    folder.path() / "cons/stat.inf");
    EXPECT_EQ(files.readFile("cons\\stat.inf", 64), "pure base");
}
#endif

// A file written in place: cons\switch.rec laid out by `layOut`, then "new" written over its
// start. Only a plain file of its own, as long as the bytes at least, is written; anything else
// is left as it is.
struct RewriteCase {
    const char* name;
    std::function<void(const test_support::TempWorkingFolder&)> layOut;
    bool written;
    std::string after;  // what cons/switch.rec holds then
};

class RewriteInPlace : public ModsFolder, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(RewriteInPlace, WritesOnlyAPlainFileOfItsOwnLongEnough) {
    GetParam().layOut(folder);
    EXPECT_EQ(files.rewriteInPlace("cons\\switch.rec", "new"), GetParam().written);
    EXPECT_EQ(folder.readFile("cons/switch.rec"), GetParam().after);
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "pure base");
}

INSTANTIATE_TEST_SUITE_P(
    Files, RewriteInPlace,
    ::testing::Values(
        RewriteCase{"Longer", [](auto& f) { f.writeFile("cons/switch.rec", "old bytes"); }, true,
                    "new bytes"},
        RewriteCase{"AsLong", [](auto& f) { f.writeFile("cons/switch.rec", "old"); }, true, "new"},
        RewriteCase{"Shorter", [](auto& f) { f.writeFile("cons/switch.rec", "ol"); }, false, "ol"},
        RewriteCase{"Missing", [](auto&) {}, false, "<missing>"},
        RewriteCase{"AFolder", [](auto& f) { f.makeFolder("cons/switch.rec"); }, false, "<folder>"},
        RewriteCase{"AHardLinkToAScript",
                    [](auto& f) {
                        std::filesystem::create_hard_link(f.path() / "bf1942/init.con",
                                                          f.path() / "cons/switch.rec");
                    },
                    false, "pure base"}),
    test_support::CaseName());

#ifndef _WIN32
TEST_F(ModsFolder, RewriteInPlaceNeverFollowsALink) {
    std::filesystem::create_symlink(folder.path() / "bf1942/init.con",
                                    folder.path() / "cons/switch.rec");
    EXPECT_FALSE(files.rewriteInPlace("cons\\switch.rec", "new"));
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "pure base");
}
#endif

// The facts of a file named by its path are those of the same file staged (factsOf), none
// for a missing file, and a failure for a missing folder or a folder under the name.
TEST_F(ModsFolder, FactsOfAFileByItsPath) {
    const std::optional<FileFacts> facts = files.factsOfFile("bf1942\\init.con");
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts, files.factsOf(files.stagedFileNamed("bf1942\\init.con", "init.con")));
    EXPECT_EQ(facts->size, 9U);
    FileIdentity folderOfIt;
    EXPECT_EQ(files.factsOfFile("bf1942\\init.con", &folderOfIt), facts);
    EXPECT_EQ(folderOfIt,
              files.folderIdentityOf(files.stagedFileNamed("bf1942\\init.con", "init.con")));
    EXPECT_NE(folderOfIt,
              files.folderIdentityOf(files.stagedFileNamed("cons\\stat.inf", "stat.inf")));
    EXPECT_NE(facts, files.factsOfFile("cons\\unbf.con"));
    EXPECT_EQ(files.factsOfFile("cons\\switch.rec"), std::nullopt);
    EXPECT_EQ(errorNumberOf([&] { files.factsOfFile("xpack2\\init.con"); }),
              error_number::PathNotFound);
    EXPECT_EQ(errorNumberOf([&] { files.factsOfFile("xpack1\\init.con.d"); }),
              error_number::PathFileAccess);
}

struct SameContentCase {
    const char* name;
    std::string first;
    std::string second;
    bool same;
};

class SameContent : public ModsFolder, public ::testing::WithParamInterface<SameContentCase> {};

TEST_P(SameContent, ComparesEveryByte) {
    folder.writeFile("cons/a.con", GetParam().first);
    folder.writeFile("bf1942/B.CON", GetParam().second);
    EXPECT_EQ(files.sameContent("cons\\a.con", "bf1942\\b.con"), GetParam().same);
    EXPECT_EQ(files.sameContent("bf1942\\b.con", "cons\\a.con"), GetParam().same);
}

// Pieces are 64 KiB: differences before, at and after the end of one.
INSTANTIATE_TEST_SUITE_P(
    Files, SameContent,
    ::testing::Values(SameContentCase{"SameBytes", "rem a\r\n", "rem a\r\n", true},
                      SameContentCase{"BothEmpty", "", "", true},
                      SameContentCase{"OneLonger", "rem a\r\n", "rem a\r\nrem b", false},
                      SameContentCase{"SameSizeOneByteOther", "rem a\r\n", "rem b\r\n", false},
                      SameContentCase{"OtherInTheSecondPiece", std::string(70000, 'x') + "a",
                                      std::string(70000, 'x') + "b", false},
                      SameContentCase{"OtherAtTheLastByteOfAPiece", std::string(65535, 'x') + "a",
                                      std::string(65535, 'x') + "b", false},
                      SameContentCase{"SameOverSeveralPieces", std::string(200000, 'x'),
                                      std::string(200000, 'x'), true}),
    test_support::CaseName());

TEST_F(ModsFolder, SameContentOfAMissingFileOrAFolderFails) {
    EXPECT_EQ(errorNumberOf([&] { files.sameContent("cons\\unbf.con", "cons\\none.con"); }),
              error_number::FileNotFound);
    EXPECT_EQ(errorNumberOf([&] { files.sameContent("none\\init.con", "cons\\unbf.con"); }),
              error_number::PathNotFound);
    EXPECT_EQ(errorNumberOf([&] { files.sameContent("cons\\unbf.con", "xpack1\\init.con.d"); }),
              error_number::PathFileAccess);
}

TEST_F(ModsFolder, KeptVersionSurvivesTheReplacementAndCanBePutBack) {
    const StagedFile staged = files.stageCopy("cons\\unbf.con", "bf1942\\init.con");
    const std::optional<StagedFile> kept = files.keepCurrentVersion(staged, "bf1942\\init.con");
    ASSERT_TRUE(kept.has_value());
    files.moveOver(staged, "bf1942\\init.con");
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "unpure base");
    files.moveOver(*kept, "bf1942\\init.con");
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "pure base");
    EXPECT_EQ(folder.hiddenEntries("bf1942"), "");

    const StagedFile alone = files.stageBytes("bf1942\\missing.con", "new");
    EXPECT_FALSE(files.keepCurrentVersion(alone, "bf1942\\missing.con").has_value());
    files.discard(alone);
    EXPECT_EQ(folder.hiddenEntries("bf1942"), "");
}

// Several copies staged in one call, small ones one after another and big ones (256 KiB or
// more) at the same time: all of them in order, or, when one fails, the error of the first
// that fails and none of them left behind.
struct StageCopiesCase {
    std::string name;
    std::size_t size;  // of each source
    std::vector<FileCopy> copies;
    int number;  // the error thrown, 0 for none
};

class StageCopies : public ModsFolder, public ::testing::WithParamInterface<StageCopiesCase> {};

TEST_P(StageCopies, StageAllInOrderOrNone) {
    const StageCopiesCase& row = GetParam();
    for (const std::string source : {"cons/one.con", "cons/two.con", "cons/four.con"}) {
        folder.writeFile(source, std::string(row.size, source.at(5)));
    }
#ifndef _WIN32
    // A source that is found but cannot be read as a file: the copy itself fails.
    ASSERT_EQ(::mkfifo((folder.path() / "cons/pipe.con").c_str(), 0644), 0);
#endif
    std::vector<StagedFile> staged;
    const int number = errorNumberOf([&] { staged = files.stageCopies(row.copies); });
    EXPECT_EQ(number, row.number);
    if (row.number == 0) {
        ASSERT_EQ(staged.size(), row.copies.size());
        for (std::size_t i = 0; i < staged.size(); ++i) {
            EXPECT_TRUE(files.isStaged(staged[i]));
            files.moveOver(staged[i], row.copies[i].target);
            // Each source holds its name's first letter, in either case of the name.
            const char letter = static_cast<char>(
                std::tolower(static_cast<unsigned char>(row.copies[i].source.at(5))));
            EXPECT_EQ(folder.readFile(test_support::slashed(row.copies[i].target)),
                      std::string(row.size, letter));
        }
    }
    EXPECT_EQ(folder.hiddenEntries("bf1942"), "");
    EXPECT_EQ(folder.hiddenEntries("cons"), "");
}

std::vector<StageCopiesCase> stageCopiesCases() {
    const FileCopy one{"cons\\one.con", "bf1942\\one.con"};
    const FileCopy two{"cons\\TWO.con", "bf1942\\two.con"};
    const FileCopy three{"cons\\four.con", "cons\\copy.con"};
    const FileCopy missingSource{"cons\\missing.con", "bf1942\\missing.con"};
    const FileCopy missingFolder{"cons\\two.con", "xpack2\\init.con"};
    std::vector<StageCopiesCase> cases;
    for (const std::pair<std::size_t, std::string>& size :
         {std::pair<std::size_t, std::string>{1024, "Small"}, {std::size_t{300} * 1024, "Big"}}) {
        const auto add = [&](const std::string& name, std::vector<FileCopy> copies, int number) {
            cases.push_back({size.second + name, size.first, std::move(copies), number});
        };
        add("AllStaged", {one, two, three}, 0);
        add("SourceMissingInTheMiddle", {one, missingSource, three}, error_number::FileNotFound);
        add("FolderMissingInTheMiddle", {one, missingFolder, three}, error_number::PathNotFound);
        add("SourceMissingLast", {one, two, missingSource}, error_number::FileNotFound);
        add("FirstFailureWins", {one, missingFolder, missingSource}, error_number::PathNotFound);
#ifndef _WIN32
        const FileCopy pipe{"cons\\pipe.con", "bf1942\\pipe.con"};
        add("CopyFailsInTheMiddle", {one, pipe, three}, error_number::PathFileAccess);
        add("CopyFailsLast", {one, two, pipe}, error_number::PathFileAccess);
        add("CopyFailsBeforeAFolderIsMissing", {one, pipe, missingFolder},
            error_number::PathFileAccess);
#endif
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Copies, StageCopies, ::testing::ValuesIn(stageCopiesCases()),
                         test_support::CaseName());

TEST_F(ModsFolder, LeftoversOfAnInterruptedChangeAreDeletedAndNothingElse) {
    const StagedFile staged = files.stageBytes("bf1942\\init.con", "half-way");
    const std::optional<StagedFile> kept = files.keepCurrentVersion(staged, "bf1942\\init.con");
    ASSERT_TRUE(kept.has_value());
    folder.writeFile("bf1942/.init.con", "the player's own");
    folder.writeFile("bf1942/.other.con.abcdef", "the player's own");
    // Names that start as staged names do, with one letter too few or too many.
    folder.writeFile("bf1942/.init.con.kordex-abcde", "the player's own");
    folder.writeFile("bf1942/.init.con.kordex-abcdefg", "the player's own");

    files.discardLeftovers("BF1942\\INIT.CON");

    EXPECT_FALSE(files.isStaged(staged));
    EXPECT_FALSE(files.isStaged(*kept));
    EXPECT_EQ(folder.hiddenEntries("bf1942"),
              ".init.con .init.con.kordex-abcde .init.con.kordex-abcdefg .other.con.abcdef");
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "pure base");
}

struct LeftoverCase {
    const char* name;
    const char* target;       // as the program writes it
    const char* folder;       // the target's folder, as on the disk
    const char* made;         // the files made beside it, with slashes
    const char* hiddenAfter;  // the hidden entries of its folder afterwards
    bool lookUpFoldersOnce;
};

class Leftovers : public ModsFolder, public ::testing::WithParamInterface<LeftoverCase> {};

// Only the target's staged names are deleted, whether the target is there (in any case) or
// missing, and with the folders looked up afresh or once; beside a folder in the target's
// place nothing is.
TEST_P(Leftovers, OfTheTargetAloneAreDeleted) {
    const LeftoverCase& c = GetParam();
    const std::string made = c.made;
    for (std::size_t start = 0; start < made.size();) {
        const std::size_t end = std::min(made.find(' ', start), made.size());
        folder.writeFile(made.substr(start, end - start), "made");
        start = end + 1;
    }
    std::unique_ptr<FolderLookups> lookups;
    if (c.lookUpFoldersOnce) {
        lookups = files.lookUpFoldersOnce();
    }
    files.discardLeftovers(c.target);
    EXPECT_EQ(folder.hiddenEntries(c.folder), c.hiddenAfter);
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "pure base");
    EXPECT_EQ(folder.readFile("cons/stat.inf"), "010\r\n");
}

constexpr const char* kBesideStateFile = "cons/.stat.inf.kordex-a1B2c3 cons/.stat.inf.kordex-a1B2c";
constexpr const char* kBesideJournal = "cons/.switch.jnl.kordex-a1B2c3 cons/.switch.jnl";

INSTANTIATE_TEST_SUITE_P(
    Targets, Leftovers,
    ::testing::Values(
        LeftoverCase{"NoneBesideTheTarget", "cons\\stat.inf", "cons", "cons/.stat.inf", ".stat.inf",
                     false},
        LeftoverCase{"NoneBesideTheTargetFoldersOnce", "cons\\stat.inf", "cons", "cons/.stat.inf",
                     ".stat.inf", true},
        LeftoverCase{"BesideTheTarget", "cons\\stat.inf", "cons", kBesideStateFile,
                     ".stat.inf.kordex-a1B2c", false},
        LeftoverCase{"BesideTheTargetFoldersOnce", "cons\\stat.inf", "cons", kBesideStateFile,
                     ".stat.inf.kordex-a1B2c", true},
        LeftoverCase{"BesideTheTargetInOtherCase", "CONS\\Stat.Inf", "cons", kBesideStateFile,
                     ".stat.inf.kordex-a1B2c", false},
        LeftoverCase{"BesideTheTargetInOtherCaseFoldersOnce", "CONS\\Stat.Inf", "cons",
                     kBesideStateFile, ".stat.inf.kordex-a1B2c", true},
        LeftoverCase{"BesideAMissingTarget", "cons\\switch.jnl", "cons", kBesideJournal,
                     ".switch.jnl", false},
        LeftoverCase{"BesideAMissingTargetFoldersOnce", "cons\\switch.jnl", "cons", kBesideJournal,
                     ".switch.jnl", true},
        LeftoverCase{"BesideAFolderInTheTargetsPlace", "xpack1\\init.con.d", "xpack1",
                     "xpack1/.init.con.d.kordex-a1B2c3", ".init.con.d.kordex-a1B2c3", false},
        LeftoverCase{"BesideAFolderInTheTargetsPlaceFoldersOnce", "xpack1\\init.con.d", "xpack1",
                     "xpack1/.init.con.d.kordex-a1B2c3", ".init.con.d.kordex-a1B2c3", true}),
    test_support::CaseName());

// While lookUpFoldersOnce() is held, a folder listed once stands for its entries in the search
// for leftovers too: one made since by another program is noticed only by the next search.
TEST_F(ModsFolder, LeftoversAreTakenFromTheFolderAsListedOnce) {
    folder.writeFile("cons/.stat.inf.kordex-a1B2c3", "left over");
    folder.writeFile("cons/.stat.inf", "the player's own");
    {
        const std::unique_ptr<FolderLookups> lookups = files.lookUpFoldersOnce();
        // A missing file is looked for among the entries of cons, which are listed.
        EXPECT_EQ(errorNumberOf([&] { files.readFile("cons\\switch.jnl", 64); }), FileNotFound);
        folder.writeFile("cons/.settings.ini.kordex-d4E5f6", "made since");
        files.discardLeftovers("cons\\stat.inf");
        files.discardLeftovers("cons\\settings.ini");
        files.discardLeftovers("CONS\\SWITCH.JNL");
        EXPECT_EQ(folder.hiddenEntries("cons"), ".settings.ini.kordex-d4E5f6 .stat.inf");
    }
    files.discardLeftovers("cons\\settings.ini");
    EXPECT_EQ(folder.hiddenEntries("cons"), ".stat.inf");
    EXPECT_EQ(folder.readFile("cons/stat.inf"), "010\r\n");
}

#ifndef _WIN32  // a Windows folder finds "cons" under any case, so the two would be one
// While lookUpFoldersOnce() is held, the folder found first stays the folder of its paths: a
// "CONS" made in place of "cons" is not noticed. Once it is released, and in a second scope,
// every folder is looked up afresh.
TEST_F(ModsFolder, FoldersAreLookedUpOnceWhileTheLookUpsAreHeld) {
    {
        const std::unique_ptr<FolderLookups> lookups = files.lookUpFoldersOnce();
        {
            const std::unique_ptr<FolderLookups> inner = files.lookUpFoldersOnce();
            EXPECT_EQ(files.kindOf("CONS\\stat.inf"), EntryKind::File);
        }
        std::filesystem::rename(folder.path() / "cons", folder.path() / "CONS");
        // The inner scope ended, the outer one still holds what it found.
        EXPECT_EQ(files.kindOf("CONS\\stat.inf"), EntryKind::Missing);
    }
    EXPECT_EQ(files.kindOf("CONS\\stat.inf"), EntryKind::File);
    const std::unique_ptr<FolderLookups> again = files.lookUpFoldersOnce();
    EXPECT_EQ(files.readFile("CONS\\stat.inf", 100), "010\r\n");
}
#endif

}  // namespace
}  // namespace files
