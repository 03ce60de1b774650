// The rights setup gives the local users group on the switcher's folders, set on real folders
// and read back from their access lists.
#include "installer/win32/users_folder_rights.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "files/runtime_error.h"
#include "files/testing/error_number_of.h"
#include "files/testing/temp_folder.h"
#include "files/windows_api.h"

namespace installer::win32 {
namespace {

namespace fs = std::filesystem;
using files::test_support::errorNumberOf;

// Wine takes access lists of files but keeps none: it answers every read with a list of its
// own. There only what is refused can be tested.
bool underWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class UsersFolderRightsTest : public ::testing::Test {
  protected:
    std::string at(const std::string& relative) const {
        return (m_folder.path() / relative).make_preferred().string();
    }

    files::test_support::TempWorkingFolder m_folder;
    UsersFolderRights m_rights;
};

TEST_F(UsersFolderRightsTest, UsersMayChangeTheFilesOfTheFolderAndWhatIsMadeInIt) {
    m_folder.makeFolder("Mods/cons");
    ASSERT_EQ(inheritedUsersAccess(at("Mods/cons")), 0U);
    m_rights.letUsersChangeFiles(at("Mods/cons"));
    if (underWine()) {
        GTEST_SKIP() << "Wine keeps no access lists of files";
    }
    EXPECT_EQ(inheritedUsersAccess(at("Mods/cons")), kUsersFolderAccess);
    // Given again, as a second install does, the rights are the same.
    m_rights.letUsersChangeFiles(at("Mods/cons"));
    EXPECT_EQ(inheritedUsersAccess(at("Mods/cons")), kUsersFolderAccess);
    EXPECT_EQ(inheritedUsersAccess(at("Mods")), 0U);
}

TEST_F(UsersFolderRightsTest, AnythingButAFolderOfItsOwnIsRefused) {
    m_folder.writeFile("Mods/readme.txt", "a file");
    EXPECT_EQ(errorNumberOf([&] { m_rights.letUsersChangeFiles(at("Mods/readme.txt")); }),
              files::error_number::PathFileAccess);
    EXPECT_EQ(errorNumberOf([&] { m_rights.letUsersChangeFiles(at("Mods/none")); }),
              files::error_number::PathNotFound);

    m_folder.makeFolder("elsewhere");
    std::error_code error;
    fs::create_directory_symlink(m_folder.path() / "elsewhere", m_folder.path() / "Mods/cons",
                                 error);
    if (error) {
        GTEST_SKIP() << "no links to folders here: " << error.message();
    }
    EXPECT_EQ(errorNumberOf([&] { m_rights.letUsersChangeFiles(at("Mods/cons")); }),
              files::error_number::PathFileAccess);
    EXPECT_EQ(inheritedUsersAccess(at("elsewhere")), 0U);
}

}  // namespace
}  // namespace installer::win32
