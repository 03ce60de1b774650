// What setup asks of the folders' rights after a copy, over a stand-in that records it, in a
// temporary game folder.
#include "installer/core/folder_rights.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files/runtime_error.h"
#include "installer/core/testing/installed_files.h"

namespace installer {
namespace {

// Records each folder it is asked to change; refuses those named in `refused`.
class RecordingFolderRights final : public FolderRights {
  public:
    void letUsersChangeFiles(const std::string& folder) override {
        asked.push_back(folder);
        if (refused.contains(std::filesystem::path(folder).filename().string())) {
            throw files::RuntimeError(files::error_number::PermissionDenied,
                                      "cannot change the rights of \"" + folder + "\"");
        }
    }

    std::vector<std::string> asked;
    std::set<std::string> refused;
};

class LetUsersSwitchTest : public ::testing::Test {
  protected:
    std::string native(const std::string& relative) const {
        return (m_setup.folder.path() / relative).make_preferred().string();
    }

    test_support::SetupFolder m_setup;
    RecordingFolderRights m_rights;
};

TEST_F(LetUsersSwitchTest, ChangesTheFoldersASwitchWritesInThatTheGameHas) {
    for (const char* folder :
         {"game/Mods/bf1942", "game/Mods/XPACK1", "game/Mods/cons", "game/Mods/bf1942/Levels"}) {
        m_setup.folder.makeFolder(folder);
    }
    EXPECT_EQ(letUsersSwitch(m_rights, native("game")), std::nullopt);
    // As the disk spells them; xpack2, which the game lacks, and the folders inside are left.
    EXPECT_EQ(m_rights.asked,
              (std::vector<std::string>{native("game/Mods/bf1942"), native("game/Mods/XPACK1"),
                                        native("game/Mods/cons")}));
}

TEST_F(LetUsersSwitchTest, AFolderThatCannotBeChangedIsToldAndTheOthersAreStillChanged) {
    for (const char* folder : {"game/Mods/bf1942", "game/Mods/xpack1", "game/Mods/cons"}) {
        m_setup.folder.makeFolder(folder);
    }
    m_rights.refused = {"bf1942"};
    const std::optional<std::string> told = letUsersSwitch(m_rights, native("game"));
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->rfind("The switcher is installed, but only an administrator may switch", 0), 0U)
        << *told;
    EXPECT_NE(told->find("cannot change the rights of \"" + native("game/Mods/bf1942") + "\""),
              std::string::npos)
        << *told;
    EXPECT_EQ(m_rights.asked.size(), 3U);
}

}  // namespace
}  // namespace installer
