// NativePath, Windows' native path of the file layer: how it splits and joins each kind of
// path the look-up and the file system make. A drive, a share ("\\server\share") and a device
// ("\\.\NUL") are roots, as the look-up takes them, and have no file name.
#include "files/native_path.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>

#include "files/testing/case_name.h"

namespace files {
namespace {

using files::test_support::PrintTo;

// Checks how NativePath splits, joins and edits Windows paths as plain text, without needing the
// files to exist. One table holds a path and its expected parts per row, and the parameterized
// tests each run over every row, so a new kind of path needs only a new row. Two separate tests
// cover separator conversion and the hand-over to std::filesystem::path.
struct PathCase {
    const char* name;
    const wchar_t* path;
    const wchar_t* filename;
    // A root is its own parent: "C:\" gives "C:\", not an empty path.
    const wchar_t* parent;
    // Counts the separator after the root when there is one: "C:\" is 3 and "C:" is 2;
    // "\\server\games\Mods" has 15, the bare share 14.
    std::size_t rootLength;
    // No separator is added after an existing one, after an empty path or after a bare "C:", where
    // "C:\init.con" would name the drive's root instead of its current folder.
    const wchar_t* withInitCon;  // path / "init.con"
};

class NativePathParts : public ::testing::TestWithParam<PathCase> {};

TEST_P(NativePathParts, SplitIntoRootFolderAndName) {
    const PathCase& c = GetParam();
    const NativePath path(c.path);
    EXPECT_EQ(path.filename().wstring(), c.filename);
    EXPECT_EQ(path.parent_path().wstring(), c.parent);
    // The wstring makes this compare text; two bare pointers would compare addresses.
    EXPECT_EQ(path.has_parent_path(), std::wstring(c.parent) != L"");
    EXPECT_EQ(path.rootLength(), c.rootLength);
}

TEST_P(NativePathParts, JoinWithOneSeparator) {
    const PathCase& c = GetParam();
    EXPECT_EQ((NativePath(c.path) / NativePath(L"init.con")).wstring(), c.withInitCon);
    NativePath joined(c.path);
    joined /= NativePath(L"init.con");
    EXPECT_EQ(joined.wstring(), c.withInitCon);
}

TEST_P(NativePathParts, ReplaceTheNameInTheSameFolder) {
    const PathCase& c = GetParam();
    NativePath path(c.path);
    path.replace_filename(NativePath(L"Stat.Inf"));
    EXPECT_EQ(path.filename().wstring(), L"Stat.Inf");
    // Without a file name there is nothing to replace, so the whole path must stay in front:
    // "Mods\cons\" keeps its last separator, while "C:\Games" keeps only "C:\".
    const std::wstring parent(c.filename[0] != L'\0' ? c.parent : c.path);
    EXPECT_EQ(path.wstring().substr(0, parent.size()), parent);
}

// ".." counts as an ordinary name here and is not resolved.
constexpr std::array kPathCases = {
    PathCase{"FileName", L"init.con", L"init.con", L"", 0, L"init.con\\init.con"},
    PathCase{"RelativeFile", L"bf1942\\init.con", L"init.con", L"bf1942", 0,
             L"bf1942\\init.con\\init.con"},
    PathCase{"DeepRelativeFile", L".\\Mods\\cons\\stat.inf", L"stat.inf", L".\\Mods\\cons", 0,
             L".\\Mods\\cons\\stat.inf\\init.con"},
    PathCase{"ParentStep", L"Mods\\..", L"..", L"Mods", 0, L"Mods\\..\\init.con"},
    PathCase{"DriveRoot", L"C:\\", L"", L"C:\\", 3, L"C:\\init.con"},
    PathCase{"FileOnDrive", L"C:\\Games\\Mods\\stat.inf", L"stat.inf", L"C:\\Games\\Mods", 3,
             L"C:\\Games\\Mods\\stat.inf\\init.con"},
    PathCase{"FolderBelowDriveRoot", L"C:\\Games", L"Games", L"C:\\", 3, L"C:\\Games\\init.con"},
    PathCase{"DriveRelative", L"C:Games", L"Games", L"C:", 2, L"C:Games\\init.con"},
    PathCase{"DriveAlone", L"C:", L"", L"C:", 2, L"C:init.con"},
    PathCase{"Share", L"\\\\server\\games\\Mods", L"Mods", L"\\\\server\\games\\", 15,
             L"\\\\server\\games\\Mods\\init.con"},
    PathCase{"ShareRoot", L"\\\\server\\games", L"", L"\\\\server\\games", 14,
             L"\\\\server\\games\\init.con"},
    PathCase{"Device", L"\\\\.\\NUL", L"", L"\\\\.\\NUL", 7, L"\\\\.\\NUL\\init.con"},
    PathCase{"ForwardSlashes", L"C:/Games/Mods", L"Mods", L"C:/Games", 3,
             L"C:/Games/Mods\\init.con"},
    PathCase{"TrailingSeparator", L"Mods\\cons\\", L"", L"Mods\\cons", 0, L"Mods\\cons\\init.con"},
    PathCase{"Empty", L"", L"", L"", 0, L"init.con"},
};

INSTANTIATE_TEST_SUITE_P(Paths, NativePathParts, ::testing::ValuesIn(kPathCases),
                         test_support::CaseName());

TEST(NativePath, MakePreferredTurnsSlashesIntoBackslashes) {
    NativePath path(L"C:/Games/Mods\\cons/stat.inf");
    EXPECT_EQ(path.make_preferred().wstring(), L"C:\\Games\\Mods\\cons\\stat.inf");
}

TEST(NativePath, ComparesWithTheLibrarysPath) {
    // Copy-initialization compiles only while NativePath converts implicitly to the library's
    // type.
    const std::filesystem::path library = NativePath(L"C:\\Games\\Mods");
    EXPECT_EQ(library, std::filesystem::path(L"C:\\Games\\Mods"));
    EXPECT_EQ(library.filename().wstring(), L"Mods");
}

}  // namespace
}  // namespace files
