/*
 * Checks the native file system against a real temporary folder: reading, copying, replacing,
 * staging and making folders, and the run-time error numbers of failed operations. The fixture
 * lays out its files again before each test. Operations take backslash paths, often in another
 * case than the one on disk, while the results are read back through the folder helper under their
 * exact names. Several tests also ask for hidden entries, since a temporary copy left behind would
 * show up there.
 */
#include "platform/native_file_system.h"

#include <gtest/gtest.h>

#include <functional>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#endif

#include "platform/runtime_error.h"
#include "platform/testing/case_name.h"
#include "platform/testing/error_number_of.h"
#include "platform/testing/temp_folder.h"
#include "platform/text_file.h"

namespace platform {
namespace {

using platform::testing::errorNumberOf;

using platform::testing::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL

// A working folder laid out like the game's Mods folder, without xpack2.
class ModsFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.writeFile("cons/stat.inf", "010\r\n");
        folder.writeFile("cons/unbf.con", "unpure base");
        folder.writeFile("bf1942/init.con", "pure base");
        // A folder with the name of a file, so that CopyOverAFolder has a target that exists but
        // cannot take a file's content.
        folder.makeFolder("xpack1/init.con.d");
    }

    testing::TempWorkingFolder folder;
    NativeFileSystem files;
};

struct ErrorCase {
    const char* name;
    // Takes the FileSystem interface, so a case can call its methods or pass it on to the free
    // functions copyFile and replaceFile.
    std::function<void(FileSystem&)> operation;
    int number;
};

class FileErrorNumbers : public ModsFolder, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(FileErrorNumbers, FailWithTheRunTimeErrorNumber) {
    // Whatever the operation, a failure must also leave bf1942/init.con with its first content and
    // no hidden file beside it. CopyMissingSource aims at that very file.
    EXPECT_EQ(errorNumberOf([&] { GetParam().operation(files); }), GetParam().number);
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "pure base");
    EXPECT_EQ(folder.hiddenEntries("bf1942"), "");
}

using namespace error_number;

// A missing folder on the way gives PathNotFound, as for data\stat.inf, since the fixture has no
// data folder. A missing file in an existing folder gives FileNotFound, as for cons\settings.ini.
// A folder standing where the operation needs a file or a free name gives PathFileAccess.
// MakeExistingFolder asks for CONS while the disk has cons, so there the lookup must ignore case
// too.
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
    testing::CaseName());

TEST_F(ModsFolder, CopyReplacesTheTargetFoundWithoutRegardToCase) {
    copyFile(files, "CONS\\UNBF.CON", "BF1942\\INIT.CON");
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "unpure base");
#ifndef _WIN32  // Windows finds any case; its own test checks the name that is left
    // On a case-sensitive disk, a copy that took the path literally would leave a second file here
    // beside the old one.
    EXPECT_EQ(folder.readFile("BF1942/INIT.CON"), "<missing>");
#endif
    EXPECT_EQ(folder.hiddenEntries("bf1942"), "");
}

// Permission bits and file size limits are POSIX matters; the Windows tests check the
// read-only attribute instead.
#ifndef _WIN32
TEST_F(ModsFolder, CopyKeepsTheSourcesPermissionBits) {
    // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
    // the \x7f escape.
    folder.writeFile("data/kordex",
                     "\x7f"
                     "ELF");
    ASSERT_EQ(::chmod((folder.path() / "data/kordex").c_str(), 0755), 0);
    copyFile(files, "data\\kordex", "kordex");
    struct stat info {};
    ASSERT_EQ(::stat((folder.path() / "kordex").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST_F(ModsFolder, MakeFolderCreatesOneFolder) {
    files.makeFolder("Mods");
    // The parent was made as Mods, so the new folder must land inside it and not in a second
    // folder named mods.
    files.makeFolder("mods\\cons");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "Mods/cons"));
}

// A write that runs out of room half-way leaves the old content and no temporary file.
TEST_F(ModsFolder, WriteThatFailsHalfWayKeepsTheOldContent) {
    // 64 KiB against the 4096-byte limit set below, so the write starts well and then fails.
    const std::string big(std::size_t{64} * 1024, 'x');
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Passing the size limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write returns an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit is lowered; a process without privileges could not raise the hard limit
    // again.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    const int number = errorNumberOf([&] { replaceFile(files, "cons\\stat.inf", big); });

    // The limit and the handler belong to the whole process, so both are put back before the
    // results are checked. EXPECT rather than ASSERT lets the second restoration run even if the
    // first one fails.
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &previous), 0);
    EXPECT_NE(std::signal(SIGXFSZ, oldHandler), SIG_ERR);

    EXPECT_EQ(number, DiskFull);
    EXPECT_EQ(folder.readFile("cons/stat.inf"), "010\r\n");
    EXPECT_EQ(folder.hiddenEntries("cons"), "");
}
#endif

TEST_F(ModsFolder, KeptVersionSurvivesTheReplacementAndCanBePutBack) {
    const std::optional<StagedFile> kept = files.keepCurrentVersion("bf1942\\init.con");
    ASSERT_TRUE(kept.has_value());
    copyFile(files, "cons\\unbf.con", "bf1942\\init.con");
    // Moving the kept version back uses it up, which is why no hidden entry may remain afterwards.
    files.moveOver(*kept, "bf1942\\init.con");
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "pure base");
    EXPECT_EQ(folder.hiddenEntries("bf1942"), "");
    EXPECT_FALSE(files.keepCurrentVersion("bf1942\\missing.con").has_value());
}

TEST_F(ModsFolder, LeftoversOfAnInterruptedChangeAreDeletedAndNothingElse) {
    const StagedFile staged = files.stageBytes("bf1942\\init.con", "half-way");
    const std::optional<StagedFile> kept = files.keepCurrentVersion("bf1942\\init.con");
    ASSERT_TRUE(kept.has_value());
    // Two names that resemble leftovers but are not: the first lacks a suffix after the target's
    // name, the second belongs to another target. Both must survive the cleaning.
    folder.writeFile("bf1942/.init.con", "the player's own");
    folder.writeFile("bf1942/.other.con.abcdef", "the player's own");

    files.discardLeftovers("BF1942\\INIT.CON");

    EXPECT_FALSE(files.isStaged(staged));
    EXPECT_FALSE(files.isStaged(*kept));
    EXPECT_EQ(folder.hiddenEntries("bf1942"), ".init.con .other.con.abcdef");
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "pure base");
}

}  // namespace
}  // namespace platform
