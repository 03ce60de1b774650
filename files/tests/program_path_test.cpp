#include "files/program_path.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <utility>

#ifndef _WIN32
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "files/testing/child_process.h"
#include "files/testing/hostile_files.h"
#endif

#include "files/testing/case_name.h"
#include "files/testing/slashed_path.h"
#include "files/testing/temp_folder.h"

namespace files {
namespace {

using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL

using Status = ResolvedPath::Status;

struct LookupCase {
    const char* name;
    const char* path;
    Status status;
    const char* native;  // relative to the working folder, with slashes
    const char* failedComponent;
};

// The Mods folder the look-ups are tried in.
void layOutMods(test_support::TempWorkingFolder& folder) {
    folder.writeFile("Mods/BF1942/Init.con", "base");
    folder.writeFile("Mods/cons/stat.inf", "000\r\n");
    folder.makeFolder("Mods/Twin");
    folder.makeFolder("Mods/twin");
}

class ProgramPathLookup : public ::testing::TestWithParam<LookupCase> {
  protected:
    void SetUp() override { layOutMods(folder); }
    test_support::TempWorkingFolder folder;
};

// Each path alone, then twice with the same FoundFolders: the first look-up remembers its
// folder, the second starts from it; all three find the same.
TEST_P(ProgramPathLookup, ResolvesEachComponentWithoutRegardToCase) {
    const LookupCase& c = GetParam();
    FoundFolders found;
    for (FoundFolders* folders : {static_cast<FoundFolders*>(nullptr), &found, &found}) {
        const ResolvedPath resolved = resolveProgramPath(c.path, folders);
        EXPECT_EQ(resolved.status, c.status);
        EXPECT_EQ(std::filesystem::path(resolved.native).lexically_normal(),
                  std::filesystem::path(c.native).lexically_normal());
        EXPECT_EQ(resolved.failedComponent, c.failedComponent);
    }
}

// Once a folder is found, only the names in it are looked up: a folder renamed since is not
// noticed, which is why FoundFolders is only for folders that stay where they are.
TEST(FoundFolders, LookUpAFolderOnceThenOnlyTheNamesInIt) {
    test_support::TempWorkingFolder folder;
    folder.writeFile("Mods/cons/stat.inf", "000\r\n");
    FoundFolders found;
    ASSERT_EQ(resolveProgramPath("mods\\cons\\stat.inf", &found).status, Status::Found);
    std::filesystem::rename(folder.path() / "Mods/cons", folder.path() / "Mods/gone");

    const ResolvedPath remembered = resolveProgramPath("mods\\cons\\settings.ini", &found);
    EXPECT_EQ(remembered.status, Status::LastMissing);
    EXPECT_EQ(std::filesystem::path(remembered.native),
              std::filesystem::path("Mods/cons/settings.ini"));
    EXPECT_EQ(resolveProgramPath("mods\\cons\\stat.inf", &found).status, Status::LastMissing);
    // Another text for the same folder is another folder to look up.
    EXPECT_EQ(resolveProgramPath("Mods\\cons\\stat.inf", &found).status, Status::FolderMissing);
    EXPECT_EQ(resolveProgramPath("mods\\cons\\stat.inf").status, Status::FolderMissing);
}

// A name is looked for under its exact spelling each time, so a folder made since under that
// name is found; the entries listed once stand for the rest, so one made in another case is not.
TEST(FoundFolders, LookForEachNameUnderItsExactSpellingAgain) {
    test_support::TempWorkingFolder folder;
    folder.makeFolder("Mods");
    FoundFolders found;
    EXPECT_EQ(resolveProgramPath("mods\\xpack2\\init.con", &found).status, Status::FolderMissing);
    EXPECT_EQ(resolveProgramPath("mods\\xpack1\\init.con", &found).status, Status::FolderMissing);
    folder.writeFile("Mods/xpack2/init.con", "sw");
    folder.writeFile("Mods/XPACK1/init.con", "rtr");

    const ResolvedPath resolved = resolveProgramPath("mods\\xpack2\\init.con", &found);
    EXPECT_EQ(resolved.status, Status::Found);
    EXPECT_EQ(std::filesystem::path(resolved.native),
              std::filesystem::path("Mods/xpack2/init.con"));
#ifndef _WIN32  // Windows itself finds a name in any case
    EXPECT_EQ(resolveProgramPath("mods\\xpack1\\init.con", &found).status, Status::FolderMissing);
#endif
    EXPECT_EQ(resolveProgramPath("mods\\xpack1\\init.con").status, Status::Found);
}

constexpr std::array kLookupCases = {
    LookupCase{"ExactNames", "Mods\\cons\\stat.inf", Status::Found, "Mods/cons/stat.inf", ""},
    LookupCase{"OtherCase", "mods\\CONS\\Stat.Inf", Status::Found, "Mods/cons/stat.inf", ""},
    LookupCase{"GameFolderInOtherCase", "mods\\bf1942\\init.con", Status::Found,
               "Mods/BF1942/Init.con", ""},
    LookupCase{"DoubledBackslash", "Mods\\\\cons\\stat.inf", Status::Found, "Mods/cons/stat.inf",
               ""},
    LookupCase{"NativeSlashes", "Mods/cons/stat.inf", Status::Found, "Mods/cons/stat.inf", ""},
    LookupCase{"DotComponents", ".\\Mods\\.\\cons\\..\\cons\\stat.inf", Status::Found,
               "Mods/cons/stat.inf", ""},
    LookupCase{"MissingFile", "mods\\cons\\settings.ini", Status::LastMissing,
               "Mods/cons/settings.ini", ""},
    LookupCase{"MissingFolder", "mods\\xpack2\\init.con", Status::FolderMissing,
               "Mods/xpack2/init.con", "xpack2"},
    LookupCase{"FileUsedAsFolder", "mods\\cons\\stat.inf\\x", Status::FolderMissing,
               "Mods/cons/stat.inf/x", "stat.inf"},
#ifndef _WIN32  // a Windows folder cannot hold two names that differ only by case
    LookupCase{"ExactNameBeatsCaseTwin", "Mods\\twin", Status::Found, "Mods/twin", ""},
    LookupCase{"CaseTwinsAreAmbiguous", "Mods\\TWIN\\x", Status::Ambiguous, "Mods/TWIN", "TWIN"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Paths, ProgramPathLookup, ::testing::ValuesIn(kLookupCases),
                         test_support::CaseName());

class MissingNameLookup : public ProgramPathLookup {};

// A name the system did not find is looked for among its folder's entries only; whatever the
// entries hold, the result is the full look-up's, alone and with the same FoundFolders.
TEST_P(MissingNameLookup, FindsWhatTheFullLookUpFinds) {
    const LookupCase& c = GetParam();
    FoundFolders found;
    for (FoundFolders* folders : {static_cast<FoundFolders*>(nullptr), &found, &found}) {
        const ResolvedPath resolved = resolveProgramPathOfMissingName(c.path, folders);
        EXPECT_EQ(resolved.status, c.status);
        EXPECT_EQ(std::filesystem::path(resolved.native).lexically_normal(),
                  std::filesystem::path(c.native).lexically_normal());
        EXPECT_EQ(resolved.failedComponent, c.failedComponent);
        EXPECT_EQ(resolved.isFolder, resolveProgramPath(c.path).isFolder);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, MissingNameLookup, ::testing::ValuesIn(kLookupCases),
                         test_support::CaseName());

struct FoldersOfCase {
    const char* name;
    const char* path;
    const char* native;  // relative to the working folder, with slashes; null: no folders found
};

class FoldersOfPath : public ::testing::TestWithParam<FoldersOfCase> {
  protected:
    void SetUp() override { layOutMods(folder); }
    test_support::TempWorkingFolder folder;
};

// The folders are looked up as resolveProgramPath() looks them up, the last name is kept as
// written; alone and twice with the same FoundFolders.
TEST_P(FoldersOfPath, LookUpTheFoldersAndKeepTheLastNameAsWritten) {
    const FoldersOfCase& c = GetParam();
    FoundFolders found;
    for (FoundFolders* folders : {static_cast<FoundFolders*>(nullptr), &found, &found}) {
        const std::optional<NativePath> native = resolveFoldersOf(c.path, folders);
        if (c.native == nullptr) {
            EXPECT_FALSE(native.has_value())
                << std::filesystem::path(native.value_or(NativePath()));
            continue;
        }
        ASSERT_TRUE(native.has_value());
        EXPECT_EQ(std::filesystem::path(*native).lexically_normal(),
                  std::filesystem::path(c.native).lexically_normal());
    }
}

constexpr std::array kFoldersOfCases = {
    FoldersOfCase{"ExactNames", "Mods\\cons\\stat.inf", "Mods/cons/stat.inf"},
    FoldersOfCase{"OtherCase", "mods\\CONS\\Stat.Inf", "Mods/cons/Stat.Inf"},
    FoldersOfCase{"MissingFile", "mods\\cons\\settings.ini", "Mods/cons/settings.ini"},
    FoldersOfCase{"InTheWorkingFolder", "stat.inf", "stat.inf"},
    FoldersOfCase{"DotComponents", ".\\Mods\\.\\cons\\..\\cons\\stat.inf", "Mods/cons/stat.inf"},
    FoldersOfCase{"MissingFolder", "mods\\xpack2\\init.con", nullptr},
    FoldersOfCase{"FileUsedAsFolder", "mods\\cons\\stat.inf\\x", nullptr},
    FoldersOfCase{"EndsInDot", "Mods\\cons\\.", nullptr},
    FoldersOfCase{"EndsInDotDot", "Mods\\cons\\..", nullptr},
    FoldersOfCase{"Empty", "", nullptr},
#ifndef _WIN32  // a Windows folder cannot hold two names that differ only by case
    FoldersOfCase{"CaseTwinsAreAmbiguous", "Mods\\TWIN\\x", nullptr},
#endif
};

INSTANTIATE_TEST_SUITE_P(Paths, FoldersOfPath, ::testing::ValuesIn(kFoldersOfCases),
                         test_support::CaseName());

// The folders found on the way are remembered as resolveProgramPath() remembers them.
TEST(FoundFolders, RememberTheFoldersOfAPath) {
    test_support::TempWorkingFolder folder;
    folder.writeFile("Mods/cons/stat.inf", "000\r\n");
    FoundFolders found;
    ASSERT_TRUE(resolveFoldersOf("mods\\cons\\stat.inf", &found).has_value());
    ASSERT_NE(found.find("mods\\cons"), nullptr);
    EXPECT_EQ(std::filesystem::path(*found.find("mods\\cons")), std::filesystem::path("Mods/cons"));
    EXPECT_NE(found.find("mods"), nullptr);
    EXPECT_EQ(found.find("mods\\cons\\stat.inf"), nullptr);
}

#ifndef _WIN32
// ---- Names the system could not look for ----

struct FailedLookupCase {
    std::string name;
    // Lays out the row's files in the working folder `folder`; returns the path to look up.
    std::string (*layOut)(const test_support::TempWorkingFolder& folder);
    Status status;
    std::errc error;  // for LookUpFailed
    std::string failedComponent;
};

using std::filesystem::perms;

// The Mods folder with its cons folder and the state file in it, and `permissions` for the
// Mods folder.
void layOutMods(const test_support::TempWorkingFolder& folder, perms permissions) {
    folder.writeFile("Mods/cons/stat.inf", "000\r\n");
    std::filesystem::permissions(folder.path() / "Mods", permissions);
}

// A folder that can be listed but not searched, and one that can be searched but not listed.
constexpr perms kNoSearch = perms::owner_read | perms::owner_write;
constexpr perms kNoListing = perms::owner_write | perms::owner_exec;

const std::vector<FailedLookupCase>& failedLookupCases() {
    static const std::vector<FailedLookupCase> cases = {
        {"PathLongerThanPathMax",
         [](const test_support::TempWorkingFolder&) {
             const std::string deep = test_support::makeDeepFolders(4096, [] {
                 std::filesystem::create_directories("Mods/cons");
                 std::ofstream("Mods/cons/stat.inf") << "000\r\n";
             });
             return deep + "/Mods\\cons\\stat.inf";
         },
         Status::LookUpFailed, std::errc::filename_too_long, std::string(200, 'd')},
        {"NameLongerThanTheSystemTakes",
         [](const test_support::TempWorkingFolder& folder) {
             layOutMods(folder, perms::owner_all);
             return "Mods\\" + std::string(300, 'n') + "\\stat.inf";
         },
         Status::LookUpFailed, std::errc::filename_too_long, std::string(300, 'n')},
        {"LoopOfLinksOnTheWay",
         [](const test_support::TempWorkingFolder& folder) {
             layOutMods(folder, perms::owner_all);
             std::filesystem::create_symlink("loop", folder.path() / "Mods/loop");
             return std::string("Mods\\loop\\stat.inf");
         },
         Status::LookUpFailed, std::errc::too_many_symbolic_link_levels, "loop"},
        {"FolderWithoutSearchPermission",
         [](const test_support::TempWorkingFolder& folder) {
             layOutMods(folder, kNoSearch);
             return std::string("Mods\\cons\\stat.inf");
         },
         Status::LookUpFailed, std::errc::permission_denied, "cons"},
        {"FolderWithoutListingPermissionNameInOtherCase",
         [](const test_support::TempWorkingFolder& folder) {
             layOutMods(folder, kNoListing);
             return std::string("Mods\\CONS\\stat.inf");
         },
         Status::LookUpFailed, std::errc::permission_denied, "CONS"},
        // The rows that still find, or find missing, what is or is not there.
        {"FolderWithoutListingPermissionNameAsSpelled",
         [](const test_support::TempWorkingFolder& folder) {
             layOutMods(folder, kNoListing);
             return std::string("Mods\\cons\\stat.inf");
         },
         Status::Found,
         {},
         ""},
        {"LinkToNothingOnTheWay",
         [](const test_support::TempWorkingFolder& folder) {
             layOutMods(folder, perms::owner_all);
             std::filesystem::create_symlink("nowhere", folder.path() / "Mods/gone");
             return std::string("Mods\\gone\\stat.inf");
         },
         Status::FolderMissing,
         {},
         "gone"},
    };
    return cases;
}

class FailedLookups : public ::testing::TestWithParam<FailedLookupCase> {
  protected:
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(folder.path() / "Mods", std::filesystem::perms::owner_all,
                                     ignored);
    }
    test_support::TempWorkingFolder folder;
};

// What a look-up found, as a test compares it.
std::string outcomeOf(Status status, const std::error_code& error, const std::string& component) {
    constexpr std::array kStatusNames = {"Found", "LastMissing", "FolderMissing", "Ambiguous",
                                         "LookUpFailed"};
    return std::string(kStatusNames.at(static_cast<std::size_t>(status))) + " (" +
           (error ? error.message() : "") + ") " + component;
}

// Only a name that is not there, or a file on the way that is no folder, is missing: when the
// system cannot tell, the look-up says why, alone and twice with the same FoundFolders, in a
// process that heeds permission bits as a player's does.
TEST_P(FailedLookups, SayWhyTheSystemCouldNotLook) {
    const FailedLookupCase& c = GetParam();
    const std::string path = c.layOut(folder);
    const std::optional<std::string> outcome = test_support::resultOfChild(
        [&]() -> std::string {
            if (!test_support::honourPermissionBits()) {
                return "skip";
            }
            std::string outcomes;
            FoundFolders found;
            for (FoundFolders* folders : {static_cast<FoundFolders*>(nullptr), &found, &found}) {
                const ResolvedPath resolved = resolveProgramPath(path, folders);
                outcomes += outcomeOf(resolved.status, resolved.error, resolved.failedComponent);
                outcomes += "\n";
            }
            return outcomes;
        },
        10);
    ASSERT_TRUE(outcome.has_value());
    if (*outcome == "skip") {
        GTEST_SKIP() << "this process cannot be made to heed permission bits";
    }
    const std::string expected =
        outcomeOf(
            c.status,
            c.status == Status::LookUpFailed ? std::make_error_code(c.error) : std::error_code(),
            c.failedComponent) +
        "\n";
    EXPECT_EQ(*outcome, expected + expected + expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, FailedLookups, ::testing::ValuesIn(failedLookupCases()),
                         test_support::CaseName());
#endif

TEST(ProgramPathLookup, AbsolutePathWrittenWithBackslashes) {
    test_support::TempWorkingFolder folder;
    folder.writeFile("Game/Mods/cons/stat.inf", "");
    std::string path = folder.path().string() + "\\game\\mods\\cons\\STAT.INF";
    const ResolvedPath resolved = resolveProgramPath(path);
    EXPECT_EQ(resolved.status, Status::Found);
    EXPECT_EQ(resolved.native, folder.path() / "Game/Mods/cons/stat.inf");
}

// Messages name a path with the system's separator and the names as the disk spells them.
TEST(ShownPath, SpellsNamesAsOnTheDisk) {
    test_support::TempWorkingFolder folder;
    folder.writeFile("Mods/BF1942/Init.con", "base");
    folder.writeFile("Mods/cons/stat.inf", "000\r\n");
    const std::array<std::pair<const char*, const char*>, 4> cases = {{
        {"mods\\CONS\\Stat.Inf", "Mods/cons/stat.inf"},
        {"mods\\cons\\settings.ini", "Mods/cons/settings.ini"},
        {"MODS\\xpack2\\init.con", "Mods/xpack2/init.con"},
        {"mods\\bf1942\\init.con", "Mods/BF1942/Init.con"},
    }};
    for (const auto& [path, shown] : cases) {
        EXPECT_EQ(shownPath(path), test_support::nativeSeparators(shown)) << path;
    }
    const std::string absolute = folder.path().string() + "\\MODS\\cons\\kordex";
    EXPECT_EQ(shownPath(absolute), (folder.path() / "Mods" / "cons" / "kordex").string());
    EXPECT_EQ(shownPath(""), "");
}

TEST(CaseInsensitiveComparison, FoldsAsciiOnly) {
    EXPECT_TRUE(equalsIgnoringCase("Init.CON", "init.con"));
    EXPECT_FALSE(equalsIgnoringCase("init.con", "init.co"));
    EXPECT_FALSE(equalsIgnoringCase("\xC4", "\xE4"));  // Latin-1 bytes are compared exactly
    EXPECT_TRUE(equalsIgnoringCase("\xC4x", "\xC4X"));
}

}  // namespace
}  // namespace files
