// The Start menu's shortcuts as shell links, in a temporary folder standing in for the Start
// menu, and read back as the shell reads them.
#include "installer/win32/shell_link_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/runtime_error.h"
#include "files/testing/error_number_of.h"
#include "files/testing/temp_folder.h"
#include "installer/core/deployment.h"
#include "installer/core/start_menu_shortcut.h"
#include "installer/win32/testing/shell_link_reader.h"

namespace installer::win32 {
namespace {

namespace fs = std::filesystem;
using files::test_support::errorNumberOf;
using test_support::readShellLink;

class ShellLinkFolderTest : public ::testing::Test {
  protected:
    ShellLinkFolderTest() {
        m_folder.makeFolder("Programs");
        m_folder.writeFile("game/Mods/" + switcherFileName(), "program");
    }

    std::string at(const std::string& relative) const {
        // Backslashes throughout, because the tests compare these paths as plain strings with what
        // the shell returns.
        return (m_folder.path() / relative).make_preferred().string();
    }
    // Lists the whole folder so that a staged file left behind shows up as an extra entry. The
    // order is unspecified, which does not matter while one name is expected.
    std::vector<std::string> programsEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder.path() / "Programs")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    files::test_support::TempWorkingFolder m_folder;
    // Must stay below m_folder: its initialiser calls at(), which needs the folder's path.
    // Programs itself is made later, in the constructor's body, which is fine because
    // ShellLinkFolder only stores the path here.
    ShellLinkFolder m_links{at("Programs")};
};

TEST_F(ShellLinkFolderTest, ReplaceWritesALinkWithAbsolutePaths) {
    // The paths are given relative on purpose. They must come back as full paths under m_folder,
    // which is the working directory during the test.
    m_links.replace("Torvane Switcher.lnk",
                    Shortcut{"game\\Mods\\" + switcherFileName(), "game\\Mods", "a description"});

    const auto fields = readShellLink(at("Programs/Torvane Switcher.lnk"));
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->target, at("game/Mods/" + switcherFileName()));
    EXPECT_EQ(fields->workingFolder, at("game/Mods"));
    EXPECT_EQ(fields->description, "a description");
    EXPECT_EQ(m_links.descriptionOf("Torvane Switcher.lnk"), "a description");
    EXPECT_EQ(programsEntries(), std::vector<std::string>{"Torvane Switcher.lnk"});
}

TEST_F(ShellLinkFolderTest, ReplaceReplacesAndLeavesNothingBeside) {
    m_folder.writeFile("other/kordex.exe", "other");
    // The first link points at another program, so a target or description left over from it would
    // show in the checks below.
    m_links.replace("Torvane Switcher.lnk",
                    Shortcut{at("other/kordex.exe"), at("other"), "the first"});

    m_links.replace("Torvane Switcher.lnk",
                    Shortcut{at("game/Mods/" + switcherFileName()), at("game/Mods"), "the second"});

    const auto fields = readShellLink(at("Programs/Torvane Switcher.lnk"));
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->target, at("game/Mods/" + switcherFileName()));
    EXPECT_EQ(fields->description, "the second");
    EXPECT_EQ(programsEntries(), std::vector<std::string>{"Torvane Switcher.lnk"});
}

TEST_F(ShellLinkFolderTest, DescriptionOfAMissingShortcutIsNothing) {
    EXPECT_EQ(m_links.descriptionOf("Torvane Switcher.lnk"), std::nullopt);
    // Here the folder is missing as well, which Windows reports with a different error from a
    // missing file; both must read as no shortcut.
    EXPECT_EQ(ShellLinkFolder(at("missing")).descriptionOf("Torvane Switcher.lnk"), std::nullopt);
}

TEST_F(ShellLinkFolderTest, WhatIsNoShortcutIsNotReadAsOne) {
    m_folder.makeFolder("Programs/folder.lnk");
    m_folder.writeFile("Programs/text.lnk", "no shortcut\r\n");
    // 65 KiB is 66560 bytes, just over the 65536 allowed.
    m_folder.writeFile("Programs/long.lnk", std::string(std::size_t{65} * 1024, 'x'));

    // Each name is refused at a different step: the folder by its attribute, the long file by its
    // size, and the text file only when the shell fails to load it. All three give the same error
    // number.
    for (const char* name : {"folder.lnk", "text.lnk", "long.lnk"}) {
        EXPECT_EQ(errorNumberOf([&] { m_links.descriptionOf(name); }),
                  files::error_number::PathFileAccess)
            << name;
    }
    // A refused file must be left as it was.
    EXPECT_EQ(m_folder.readFile("Programs/text.lnk"), "no shortcut\r\n");
}

TEST_F(ShellLinkFolderTest, ReplaceIntoAMissingFolderFailsAndWritesNothing) {
    ShellLinkFolder missing(at("missing"));

    // Any error number will do. The location is not empty, so replace gets past its first check
    // and fails only when the shell tries to save.
    EXPECT_NE(errorNumberOf([&] {
                  missing.replace("Torvane Switcher.lnk",
                                  Shortcut{at("game/Mods/kordex.exe"), at("game/Mods"), "d"});
              }),
              0);
    // The failed write must not create the folder either.
    EXPECT_FALSE(fs::exists(m_folder.path() / "missing"));
}

// What setup.exe does after a copy, through the shell.
TEST_F(ShellLinkFolderTest, TheSwitchersShortcutStartsItInTheModsFolder) {
    EXPECT_EQ(writeSwitcherShortcut(m_links, at("game")), std::nullopt);
    // The second call stands for running setup again: it finds the shortcut that the first one
    // wrote and must succeed too, leaving a single entry. nullopt means there is nothing to
    // report.
    EXPECT_EQ(writeSwitcherShortcut(m_links, at("game")), std::nullopt);

    const auto fields = readShellLink(at("Programs/Torvane Switcher.lnk"));
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->target, at("game/Mods/" + switcherFileName()));
    EXPECT_EQ(fields->workingFolder, at("game/Mods"));
    EXPECT_EQ(fields->description, kSwitcherShortcutDescription);
    EXPECT_EQ(programsEntries(), std::vector<std::string>{"Torvane Switcher.lnk"});
}

TEST(ShellLinkFolderDefault, IsTheProgramsFolderForAllUsers) {
    std::array<char, MAX_PATH> common{};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS, nullptr,
                                           SHGFP_TYPE_CURRENT, common.data())));

    // Compares the location only, so no shortcut is written to the real Start menu.
    EXPECT_EQ(ShellLinkFolder().location(), std::string(common.data()));
}

}  // namespace
}  // namespace installer::win32
