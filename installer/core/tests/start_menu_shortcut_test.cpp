// The switcher's Start menu shortcut, over a shortcut folder in memory and an installed
// switcher in a temporary game folder.
#include "installer/core/start_menu_shortcut.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "files/runtime_error.h"
#include "files/testing/case_name.h"
#include "installer/core/deployment.h"
#include "installer/core/testing/fake_shortcut_folder.h"
#include "installer/core/testing/installed_files.h"

namespace installer {
namespace {

using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL
using test_support::FakeShortcutFolder;

// The installed switcher in a game folder whose Mods folder is spelt as the game spells it.
class InstalledSwitcher : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test and each parameter, so every case starts with
    // its own temporary folder and its own m_folder. The folder is written as "Mods", while the
    // failure texts further down name "mods"; expected() relies on the spelling used here.
    InstalledSwitcher() { m_setup.folder.writeFile("game/Mods/" + switcherFileName(), "program"); }

    // The path need not exist: "none" is passed below to get a folder that was never made.
    // make_preferred() switches to the platform's own separators, so the result can be compared as
    // plain text.
    std::string native(const std::string& relative) const {
        return (m_setup.folder.path() / relative).make_preferred().string();
    }
    Shortcut expected() const {
        return Shortcut{native("game/Mods/" + switcherFileName()), native("game/Mods"),
                        kSwitcherShortcutDescription};
    }

    test_support::SetupFolder m_setup;
    FakeShortcutFolder m_folder;
};

// ASSERT_TRUE leaves only this helper, so the optional is not dereferenced when empty, but the
// calling test carries on after the failure.
void expectShortcut(const std::optional<Shortcut>& actual, const Shortcut& expected) {
    ASSERT_TRUE(actual.has_value());
    EXPECT_EQ(actual->target, expected.target);
    EXPECT_EQ(actual->workingFolder, expected.workingFolder);
    EXPECT_EQ(actual->description, expected.description);
}

struct ShortcutCase {
    const char* name;
    // Runs on the new, empty folder before the switcher's shortcut is written.
    std::function<void(FakeShortcutFolder&)> before;  // what the folder holds or does
    bool written;                                     // setup's shortcut is there afterwards
    const char* because;  // what the player is told after "...Start menu entry: ", or null
};

class WriteSwitcherShortcut : public InstalledSwitcher,
                              public ::testing::WithParamInterface<ShortcutCase> {};

// Each case prepares the folder, calls writeSwitcherShortcut once, then checks two separate
// results: the text returned for the player and the shortcut left behind.
TEST_P(WriteSwitcherShortcut, WritesOrLeavesTheShortcutAndSaysWhy) {
    const ShortcutCase& c = GetParam();
    c.before(m_folder);

    const std::optional<std::string> told = writeSwitcherShortcut(m_folder, m_setup.gameFolder());

    const std::string shown = std::string(FakeShortcutFolder::kLocation) + "\\Torvane Switcher.lnk";
    if (c.because == nullptr) {
        EXPECT_EQ(told, std::nullopt);
    } else {
        // Comparing the optional with a string also fails cleanly when nothing was returned. The
        // case's text sits between the shortcut's full path and the closing advice, so it begins
        // with a space and brings its own full stop.
        EXPECT_EQ(told, "The switcher is installed, but it has no Start menu entry: " + shown +
                            c.because + " Start it in the game's Mods folder.");
    }
    if (c.written) {
        expectShortcut(m_folder.shortcut(kSwitcherShortcutName), expected());
    } else {
        const std::optional<Shortcut> left = m_folder.shortcut(kSwitcherShortcutName);
        // The description tells setup's shortcut from the player's. Either no shortcut or one with
        // another description passes, which covers both failure cases and the player's own
        // shortcut.
        EXPECT_TRUE(!left.has_value() || left->description != kSwitcherShortcutDescription);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folder, WriteSwitcherShortcut,
    ::testing::Values(
        ShortcutCase{"NoShortcutYet", [](FakeShortcutFolder&) {}, true, nullptr},
        ShortcutCase{"SetupsOwnIsReplaced",
                     [](FakeShortcutFolder& folder) {
                         // The old target and working folder differ from expected(), so the case
                         // passes only if both are rewritten. Having setup's description is enough
                         // for the entry to be replaced, wherever it points.
                         folder.put(kSwitcherShortcutName,
                                    {"D:\\Old\\Mods\\kordex.exe", "D:\\Old\\Mods",
                                     kSwitcherShortcutDescription});
                     },
                     true, nullptr},
        ShortcutCase{
            "ThePlayersOwnIsLeft",
            [](FakeShortcutFolder& folder) {
                // Same name as setup's shortcut but another description, so it must survive and
                // the player is told why.
                folder.put(kSwitcherShortcutName, {"D:\\Mine\\kordex.exe", "D:\\Mine", "my own"});
            },
            false, " was not made by setup, so it is left as it is."},
        ShortcutCase{"OneThatCannotBeReadIsLeft",
                     [](FakeShortcutFolder& folder) {
                         // An entry that cannot be read cannot be shown to be setup's, so it is
                         // treated like the player's own, with the error's text in brackets.
                         folder.failReadsWith(files::error_number::PathFileAccess);
                     },
                     false,
                     " is not a shortcut made by setup (Path/File access error: injected "
                     "fault: read Torvane Switcher.lnk), so it is left as it is."},
        ShortcutCase{"AFailedWriteIsReported",
                     [](FakeShortcutFolder& folder) {
                         // Here reading works and only the replacement fails, so the message
                         // carries the write error instead.
                         folder.failReplacementsWith(files::error_number::PermissionDenied);
                     },
                     false,
                     " cannot be written: Permission denied: injected fault: replace Torvane "
                     "Switcher.lnk."}),
    files::test_support::CaseName());

TEST_F(InstalledSwitcher, ShortcutNamesTheFoldersAsTheDiskSpellsThem) {
    // The literal adds two backslashes to the game folder. The shortcut must still equal
    // expected(), with no doubled separators in its target or working folder.
    const std::optional<std::string> told =
        writeSwitcherShortcut(m_folder, m_setup.gameFolder() + "\\\\");

    EXPECT_EQ(told, std::nullopt);
    expectShortcut(m_folder.shortcut(kSwitcherShortcutName), expected());
}

TEST_F(InstalledSwitcher, NoShortcutWithoutTheInstalledSwitcher) {
    std::filesystem::remove(m_setup.folder.path() / "game/Mods" / switcherFileName());
    m_setup.folder.makeFolder("elsewhere");

    // Three ways to lack the switcher: a Mods folder without the program, a game folder without
    // Mods, and no game folder at all. All give the same message, with the game folder spelt as it
    // was passed in.
    for (const std::string& game : {m_setup.gameFolder(), native("elsewhere"), native("none")}) {
        EXPECT_EQ(writeSwitcherShortcut(m_folder, game),
                  "The switcher is installed, but it has no Start menu entry: its folder " + game +
                      "\\mods cannot be found. Start it in the game's Mods folder.");
    }
    // The count covers all three calls: no write is even attempted once the switcher is not found.
    EXPECT_EQ(m_folder.replacements(), 0);
}

}  // namespace
}  // namespace installer
