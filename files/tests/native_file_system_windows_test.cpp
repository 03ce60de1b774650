// What only Windows does to the file layer: drive letters and shares, files that another
// program holds open, the read-only attribute, names in the ANSI code page.
#include "files/windows_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "files/file_transaction.h"
#include "files/native_file_system.h"
#include "files/program_path.h"
#include "files/runtime_error.h"
#include "files/testing/case_name.h"
#include "files/testing/error_number_of.h"
#include "files/testing/faulty_file_system.h"
#include "files/testing/switch_folder.h"
#include "files/testing/temp_folder.h"

namespace files {
namespace {

namespace fs = std::filesystem;
using files::test_support::PrintTo;
using Operation = test_support::FaultyFileSystem::Operation;
using namespace error_number;

using files::test_support::errorNumberOf;

// A file opened by "another program" (the game) with the given sharing, until released.
class HeldOpen final {
  public:
    HeldOpen(const fs::path& file, DWORD sharing)
        : m_handle(::CreateFileW(file.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    ~HeldOpen() { release(); }

    bool held() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return m_handle; }
    void release() {
        if (held()) {
            ::CloseHandle(m_handle);
            m_handle = INVALID_HANDLE_VALUE;
        }
    }

  private:
    HANDLE m_handle;
};

bool isReadOnly(const fs::path& file) {
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

void setReadOnly(const fs::path& file) {
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY)) << file;
}

std::vector<std::wstring> namesIn(const fs::path& folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().wstring());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The game's Mods folder with one script of each kind.
class WindowsModsFolder : public test_support::SwitchFolderTest<NativeFileSystem> {
  protected:
    fs::path native(const char* relative) const { return folder.path() / relative; }
    // The working folder as a program path: "C:\users\...\kordex-test-...".
    std::string programFolder() const { return folder.path().string(); }
};

// ---- Drive letters and shares ----

struct DrivePathCase {
    const char* name;
    // The game's bf1942\init.con as a program path, given the working folder's path.
    std::function<std::string(const std::string& folder)> path;
};

class DriveLetterPaths : public WindowsModsFolder,
                         public ::testing::WithParamInterface<DrivePathCase> {};

TEST_P(DriveLetterPaths, ReachTheGamesScript) {
    const std::string path = GetParam().path(programFolder());
    const ResolvedPath resolved = resolveProgramPath(path);
    EXPECT_EQ(resolved.status, ResolvedPath::Status::Found) << path;
    // The stored names, whatever case the path was written in.
    EXPECT_EQ(fs::absolute(resolved.native).filename().wstring(), L"init.con") << path;
    EXPECT_EQ(files.readFile(path, 1024), "pure base") << path;

    copyFile(files, "cons\\unbf.con", path);
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "unpure base") << path;
    EXPECT_EQ(namesIn(native("bf1942")), std::vector<std::wstring>{L"init.con"});
}

std::string upperCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string slashes(std::string text) {
    for (char& c : text) {
        c = c == '\\' ? '/' : c;
    }
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DriveLetterPaths,
    ::testing::Values(
        DrivePathCase{"Backslashes", [](const std::string& f) { return f + "\\bf1942\\init.con"; }},
        DrivePathCase{"LowerCaseDriveAndUpperCaseNames",
                      [](const std::string& f) {
                          std::string path = upperCase(f + "\\BF1942\\INIT.CON");
                          path[0] = static_cast<char>(std::tolower(path[0]));
                          return path;
                      }},
        DrivePathCase{"Slashes",
                      [](const std::string& f) { return slashes(f) + "/bf1942/init.con"; }},
        DrivePathCase{"DoubledBackslashAfterTheFolder",
                      [](const std::string& f) { return f + "\\\\bf1942\\init.con"; }},
        DrivePathCase{"FromTheDrivesCurrentFolder",
                      [](const std::string& f) { return f.substr(0, 2) + "bf1942\\init.con"; }},
        DrivePathCase{"ExtendedLengthPrefix",
                      [](const std::string& f) { return "\\\\?\\" + f + "\\bf1942\\init.con"; }}),
    test_support::CaseName());

TEST_F(WindowsModsFolder, MissingFolderBehindADriveLetterIsPathNotFound) {
    const std::string path = programFolder() + "\\xpack2\\init.con";
    EXPECT_EQ(errorNumberOf([&] { copyFile(files, "cons\\unbf.con", path); }), PathNotFound);
    EXPECT_EQ(
        errorNumberOf([&] { files.readFile(programFolder() + "\\bf1942\\missing.con", 1024); }),
        FileNotFound);
}

// ---- Files opened under their names as written ----

struct OpenedCase {
    const char* name;
    bool lookUpFoldersOnce;
};

class OpenedUnderAnyCase : public WindowsModsFolder,
                           public ::testing::WithParamInterface<OpenedCase> {};

// A file that is there is read and locked under its name in any case, with the folders looked
// up afresh or once: the one file of that name, without a second one made beside it.
TEST_P(OpenedUnderAnyCase, IsTheFileOfThatName) {
    folder.writeFile("cons/SWITCH.LCK", "");
    std::unique_ptr<FolderLookups> lookups;
    if (GetParam().lookUpFoldersOnce) {
        lookups = files.lookUpFoldersOnce();
    }
    EXPECT_EQ(files.readFile("CONS\\Stat.Inf", 64), "010\r\n");
    EXPECT_EQ(files.readFile("cons\\stat.inf", 64), "010\r\n");
    files.checkReadable("Cons\\UNBF.con");
    {
        const std::unique_ptr<FileLock> lock = files.lock("cons\\switch.lck");
        EXPECT_NE(lock, nullptr);
    }
    const std::unique_ptr<FileLock> again = files.lock("CONS\\Switch.Lck");
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(namesIn(native("cons")),
              (std::vector<std::wstring>{L"SWITCH.LCK", L"stat.inf", L"unbf.con", L"unx1.con"}));
}

INSTANTIATE_TEST_SUITE_P(Scopes, OpenedUnderAnyCase,
                         ::testing::Values(OpenedCase{"FoldersLookedUpEachTime", false},
                                           OpenedCase{"FoldersLookedUpOnce", true}),
                         test_support::CaseName());

// What is not a file that is there is refused with the look-up's own messages.
TEST_F(WindowsModsFolder, LockFileThatIsAFolderIsRefusedByTheLookUp) {
    folder.makeFolder("cons/switch.lck");
    const auto error = test_support::errorOf([&] { files.lock("cons\\switch.lck"); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number(), PathFileAccess);
    EXPECT_EQ(std::string(error->what()),
              "Path/File access error: \"cons\\switch.lck\" is a folder");
}

TEST_F(WindowsModsFolder, MissingLockFileIsMadeEmpty) {
    {
        const std::unique_ptr<FileLock> lock = files.lock("cons\\switch.lck");
        EXPECT_NE(lock, nullptr);
    }
    EXPECT_EQ(folder.readFile("cons/switch.lck"), "");
}

TEST_F(WindowsModsFolder, MissingFileIsReportedByTheLookUp) {
    const auto error = test_support::errorOf([&] { files.readFile("cons\\switch.jnl", 64); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number(), FileNotFound);
    EXPECT_EQ(std::string(error->what()), "File not found: \"cons\\switch.jnl\" does not exist");
}

// ---- Files that are no regular file ----

struct NotAFileCase {
    const char* name;
    const char* path;  // a program path
    const char* says;  // in the error's text
};

struct WindowsReadCase {
    const char* name;
    std::function<void(FileSystem&, const std::string&)> read;
};

using NotAFileRow = std::tuple<NotAFileCase, WindowsReadCase>;

class NotAFile : public WindowsModsFolder, public ::testing::WithParamInterface<NotAFileRow> {};

// A device or a folder is refused with PathFileAccess before a byte is read, however it is
// read, and nothing is copied from it.
TEST_P(NotAFile, IsRefusedBeforeAByteIsRead) {
    const NotAFileCase& target = std::get<0>(GetParam());
    const WindowsReadCase& reading = std::get<1>(GetParam());
    const auto error = test_support::errorOf([&] { reading.read(files, target.path); });
    ASSERT_TRUE(error.has_value()) << target.path << " was read";
    EXPECT_EQ(error->number(), PathFileAccess) << error->what();
    EXPECT_NE(std::string(error->what()).find(target.says), std::string::npos) << error->what();
    expectUntouched();
}

std::string NotAFileCaseName(const ::testing::TestParamInfo<NotAFileRow>& row) {
    return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotAFile,
    ::testing::Combine(::testing::Values(NotAFileCase{"NulDevice", "\\\\.\\NUL", "a device"},
                                         NotAFileCase{"Folder", "cons", "a folder"}),
                       ::testing::Values(
                           WindowsReadCase{"InPieces",
                                           [](FileSystem& f, const std::string& path) {
                                               f.readChunks(path, [](std::string_view) {
                                                   ADD_FAILURE() << "a piece was handed over";
                                                   return true;
                                               });
                                           }},
                           WindowsReadCase{"Whole",
                                           [](FileSystem& f, const std::string& path) {
                                               f.readFile(path, 64);
                                           }},
                           WindowsReadCase{"CheckReadable",
                                           [](FileSystem& f, const std::string& path) {
                                               f.checkReadable(path);
                                           }},
                           WindowsReadCase{"CopySource",
                                           [](FileSystem& f, const std::string& path) {
                                               copyFile(f, path, "bf1942\\init.con");
                                           }})),
    NotAFileCaseName);

TEST(NetworkSharePaths, KeepServerAndShareAsTheRoot) {
    const ResolvedPath resolved =
        resolveProgramPath("\\\\kordex-no-such-server\\games\\Mods\\cons\\stat.inf");
    EXPECT_EQ(resolved.status, ResolvedPath::Status::FolderMissing);
    EXPECT_EQ(resolved.failedComponent, "Mods");
    EXPECT_EQ(resolved.native.wstring(), L"\\\\kordex-no-such-server\\games\\Mods\\cons\\stat.inf");
}

// ---- Files that another program holds open ----

struct LockCase {
    const char* name;
    DWORD sharing;  // what the program holding bf1942\init.con lets others do
    std::function<void(FileSystem&)> operation;
};

class LockedTarget : public WindowsModsFolder, public ::testing::WithParamInterface<LockCase> {};

// The game reading its script, or any program holding it, keeps it from being replaced: the
// replacement is tried again for a short while, then fails with 70 and changes nothing.
TEST_P(LockedTarget, FailsWithPermissionDeniedAndKeepsTheOldContent) {
    HeldOpen game(native("bf1942/init.con"), GetParam().sharing);
    ASSERT_TRUE(game.held());
    EXPECT_EQ(errorNumberOf([&] { GetParam().operation(files); }), PermissionDenied);
    game.release();
    expectUntouched();
}

void switchSets(FileSystem& files) {
    FileTransaction transaction(files);
    transaction.copy("cons\\unx1.con", "xpack1\\init.con");
    transaction.copy("cons\\unbf.con", "bf1942\\init.con");
    transaction.write("cons\\stat.inf", "110\r\n");
    transaction.commit();
}

INSTANTIATE_TEST_SUITE_P(
    Holders, LockedTarget,
    ::testing::Values(LockCase{"ReplaceWhileNotShared", 0,
                               [](FileSystem& f) { replaceFile(f, "bf1942\\init.con", "new"); }},
                      LockCase{
                          "CopyWhileSharedForReading", FILE_SHARE_READ,
                          [](FileSystem& f) { copyFile(f, "cons\\unbf.con", "bf1942\\init.con"); }},
                      LockCase{"SwitchWhileSharedForReadingAndWriting",
                               FILE_SHARE_READ | FILE_SHARE_WRITE, switchSets}),
    test_support::CaseName());

TEST_F(WindowsModsFolder, TargetReleasedWhileWaitingIsReplaced) {
    auto game = std::make_unique<HeldOpen>(native("bf1942/init.con"), 0);
    ASSERT_TRUE(game->held());
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        game->release();
    });
    copyFile(files, "cons\\unbf.con", "bf1942\\init.con");
    releaser.join();
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "unpure base");
    EXPECT_EQ(folder.hiddenEntries("bf1942"), "");
}

TEST_F(WindowsModsFolder, SourceHeldWithoutSharingCannotBeRead) {
    HeldOpen other(native("cons/unbf.con"), 0);
    ASSERT_TRUE(other.held());
    EXPECT_EQ(errorNumberOf([&] { files.readFile("cons\\unbf.con", 1024); }), PermissionDenied);
    EXPECT_EQ(errorNumberOf([&] { copyFile(files, "cons\\unbf.con", "bf1942\\init.con"); }),
              PermissionDenied);
    other.release();
    expectUntouched();
}

// ---- The read-only attribute ----
//
// A read-only script or state file is replaced all the same, as on POSIX systems, where
// permission bits of a file do not stop a rename over it. Otherwise a switch would fail for a
// reason the player cannot see, whenever the files came from a read-only medium. A replaced
// file keeps its own attribute; a new one takes that of the source it is copied from.

TEST_F(WindowsModsFolder, ReadOnlyTargetIsReplacedByACopyOfAWritableSourceAndStaysReadOnly) {
    setReadOnly(native("bf1942/init.con"));
    copyFile(files, "cons\\unbf.con", "bf1942\\init.con");
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "unpure base");
    EXPECT_TRUE(isReadOnly(native("bf1942/init.con")));
    EXPECT_EQ(folder.hiddenEntries("bf1942"), "");
}

TEST_F(WindowsModsFolder, RewrittenReadOnlyFileStaysReadOnly) {
    setReadOnly(native("cons/stat.inf"));
    replaceFile(files, "cons\\stat.inf", "100\r\n");
    EXPECT_EQ(folder.readFile("cons/stat.inf"), "100\r\n");
    EXPECT_TRUE(isReadOnly(native("cons/stat.inf")));
    EXPECT_EQ(folder.hiddenEntries("cons"), "");
}

TEST_F(WindowsModsFolder, CopyKeepsTheSourcesReadOnlyAttribute) {
    setReadOnly(native("cons/unx1.con"));
    copyFile(files, "cons\\unx1.con", "xpack1\\init.con");
    EXPECT_EQ(folder.readFile("xpack1/init.con"), "unpure rtr");
    EXPECT_TRUE(isReadOnly(native("xpack1/init.con")));
}

struct ReadOnlyFault {
    const char* name;
    int failingMove;  // which moveOver of the switch fails
};

class ReadOnlySwitchFault : public WindowsModsFolder,
                            public ::testing::WithParamInterface<ReadOnlyFault> {};

// Every file read-only, a new one made read-only by its source: a switch that fails puts back
// each old version with its attribute and removes the new file.
TEST_P(ReadOnlySwitchFault, PutsEveryTargetBackWithItsAttribute) {
    for (const char* file : {"cons/unx1.con", "bf1942/init.con", "cons/stat.inf"}) {
        setReadOnly(native(file));
    }
    test_support::FaultyFileSystem faulty;
    faulty.failOn(Operation::MoveOver, GetParam().failingMove, PermissionDenied);
    EXPECT_EQ(errorNumberOf([&] { switchSets(faulty); }), PermissionDenied);
    expectUntouched();
    EXPECT_TRUE(isReadOnly(native("bf1942/init.con")));
    EXPECT_TRUE(isReadOnly(native("cons/stat.inf")));
}

INSTANTIATE_TEST_SUITE_P(Steps, ReadOnlySwitchFault,
                         ::testing::Values(ReadOnlyFault{"NewFileInPlaceBaseFails", 2},
                                           ReadOnlyFault{"BothScriptsInPlaceStateFails", 3}),
                         test_support::CaseName());

TEST_F(WindowsModsFolder, ReadOnlySwitchCompletes) {
    for (const char* file : {"cons/unx1.con", "bf1942/init.con", "cons/stat.inf"}) {
        setReadOnly(native(file));
    }
    switchSets(files);
    EXPECT_EQ(folder.readFile("xpack1/init.con"), "unpure rtr");
    EXPECT_EQ(folder.readFile("bf1942/init.con"), "unpure base");
    EXPECT_EQ(folder.readFile("cons/stat.inf"), "110\r\n");
    EXPECT_EQ(folder.hiddenEntries("bf1942"), "");
    EXPECT_EQ(folder.hiddenEntries("cons"), "");
}

// A read-only script with a second name (a hard link) in a folder outside the game, as a backup
// tool or a player's copy of the game makes: the attribute belongs to the file, so a change that
// clears it to replace or remove the script must leave it on the file that the other name keeps.

// Copies the unpure base script over bf1942\init.con while another program holds it open with
// `sharing`, which keeps the copy from replacing it.
void copyWhileHeld(FileSystem& files, DWORD sharing) {
    HeldOpen holder(fs::current_path() / "bf1942" / "init.con", sharing);
    ASSERT_TRUE(holder.held());
    EXPECT_EQ(errorNumberOf([&] { copyFile(files, "cons\\unbf.con", "bf1942\\init.con"); }),
              PermissionDenied);
}

struct LinkedOutsideCase {
    const char* name;
    // Changes bf1942\init.con through the real file system, failing where the row tells it to.
    std::function<void(test_support::FaultyFileSystem&)> change;
    const char* content;  // of bf1942\init.con after the change, or "<missing>"
};

class ReadOnlyTargetLinkedOutside : public WindowsModsFolder,
                                    public ::testing::WithParamInterface<LinkedOutsideCase> {};

TEST_P(ReadOnlyTargetLinkedOutside, LeavesTheOtherNameAsItWas) {
    folder.makeFolder("outside");
    ASSERT_TRUE(::CreateHardLinkW(native("outside/init.con").c_str(),
                                  native("bf1942/init.con").c_str(), nullptr));
    setReadOnly(native("bf1942/init.con"));
    ASSERT_TRUE(isReadOnly(native("outside/init.con")));

    test_support::FaultyFileSystem faulty;
    GetParam().change(faulty);

    EXPECT_EQ(folder.readFile("bf1942/init.con"), GetParam().content);
    if (std::string_view(GetParam().content) != "<missing>") {
        EXPECT_TRUE(isReadOnly(native("bf1942/init.con")));
    }
    EXPECT_EQ(folder.readFile("outside/init.con"), "pure base");
    EXPECT_TRUE(isReadOnly(native("outside/init.con")));
    EXPECT_EQ(namesIn(native("outside")), std::vector<std::wstring>{L"init.con"});
    expectNoLeftovers();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReadOnlyTargetLinkedOutside,
    ::testing::Values(
        LinkedOutsideCase{"CopiedOver",
                          [](FileSystem& f) { copyFile(f, "cons\\unbf.con", "bf1942\\init.con"); },
                          "unpure base"},
        LinkedOutsideCase{"Rewritten",
                          [](FileSystem& f) { replaceFile(f, "bf1942\\init.con", "new base"); },
                          "new base"},
        LinkedOutsideCase{"Switched", [](FileSystem& f) { switchSets(f); }, "unpure base"},
        // The state file's rename fails after the script's: the script gets its old version back.
        LinkedOutsideCase{"SwitchUndoneAfterTheScriptsReplacement",
                          [](test_support::FaultyFileSystem& f) {
                              f.failOn(Operation::MoveOver, 3, PermissionDenied);
                              EXPECT_EQ(errorNumberOf([&] { switchSets(f); }), PermissionDenied);
                          },
                          "pure base"},
        // A program that holds the script open keeps a rename from replacing it, under Wine
        // also one that shares it with everyone: the script keeps its old version.
        LinkedOutsideCase{"ReplacementRefusedWhileTheGameReadsIt",
                          [](FileSystem& f) { copyWhileHeld(f, FILE_SHARE_READ); }, "pure base"},
        LinkedOutsideCase{"ReplacementRefusedWhileSharedWithEveryone",
                          [](FileSystem& f) {
                              copyWhileHeld(f,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
                          },
                          "pure base"},
        LinkedOutsideCase{"Removed", [](FileSystem& f) { f.removeFile("bf1942\\init.con"); },
                          "<missing>"}),
    test_support::CaseName());

// ---- Paths too long for Windows ----
//
// The system reports a name or path too long for it as a missing folder or file; the player is
// told that the path is too long instead, with the error for a bad file name, not that something
// is missing.

struct TooLongCase {
    const char* name;
    std::function<void(test_support::TempWorkingFolder&, FileSystem&)> operation;
    const char* says;  // in the error's text
};

class TooLongForWindows : public WindowsModsFolder,
                          public ::testing::WithParamInterface<TooLongCase> {};

TEST_P(TooLongForWindows, IsABadFileNameThatSaysSo) {
    const auto error = test_support::errorOf([&] { GetParam().operation(folder, files); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number(), BadFileName) << error->what();
    EXPECT_NE(std::string(error->what()).find(GetParam().says), std::string::npos) << error->what();
    expectUntouched();
}

// A name Windows takes, with no room left for a staged name of it.
std::string longName() {
    return std::string(250, 'n');
}

INSTANTIATE_TEST_SUITE_P(
    Operations, TooLongForWindows,
    ::testing::Values(
        TooLongCase{"NewVersionBesideALongName",
                    [](test_support::TempWorkingFolder&, FileSystem& f) {
                        replaceFile(f, "cons\\" + longName(), "010\r\n");
                    },
                    "the path has a name of 265 characters, and Windows takes at most 255"},
        TooLongCase{"FolderOfALongName",
                    [](test_support::TempWorkingFolder&, FileSystem& f) {
                        f.makeFolder(std::string(300, 'd'));
                    },
                    "the path has a name of 300 characters"},
        TooLongCase{"LongNameSetAside",
                    [](test_support::TempWorkingFolder& folder, FileSystem& f) {
                        folder.writeFile("cons/" + longName(), "journal");
                        f.setAside("cons\\" + longName(), ".unknown");
                    },
                    "the path has a name of 258 characters"}),
    test_support::CaseName());

// ---- Names in the ANSI code page ----

// `name` in the ANSI code page, or nothing when the code page cannot express it.
std::string ansiName(const std::wstring& name) {
    BOOL lossy = FALSE;
    const int size =
        ::WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, nullptr, 0, nullptr, &lossy);
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, text.data(), size, nullptr, &lossy);
    text.resize(text.size() - 1);
    return lossy ? std::string() : text;
}

TEST_F(WindowsModsFolder, NamesAreTakenInTheAnsiCodePage) {
    // A letter whose byte differs between the ANSI code pages and Latin-1.
    const std::wstring folderName = L"\u0160koda";
    const std::string programName = ansiName(folderName);
    if (programName.empty()) {
        GTEST_SKIP() << "the ANSI code page " << ::GetACP() << " has no S with caron";
    }
    fs::create_directory(folder.path() / folderName);
    std::ofstream(folder.path() / folderName / L"init.con", std::ios::binary) << "pure skoda";

    EXPECT_EQ(files.readFile(programName + "\\init.con", 1024), "pure skoda");
    copyFile(files, "cons\\unbf.con", programName + "\\init.con");
    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::wstring>{L"bf1942", L"cons", L"xpack1", folderName}));
    std::ifstream in(folder.path() / folderName / L"init.con", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "unpure base");

    const ResolvedPath missing = resolveProgramPath(programName + "\\missing\\init.con");
    EXPECT_EQ(missing.status, ResolvedPath::Status::FolderMissing);
    EXPECT_EQ(missing.failedComponent, "missing");
    EXPECT_EQ(missing.native.parent_path().parent_path().filename().wstring(), folderName);
}

}  // namespace
}  // namespace files
