// The game-folder dialog's logic, driven through a fake dialog.
#include "switcher/core/game_folder_logic.h"

#include <gtest/gtest.h>

#include "switcher/core/messages.h"
#include "switcher/core/testing/fake_views.h"
#include "switcher/core/testing/mods_folder.h"

namespace switcher {
namespace {

using test_support::Log;

struct Dialog {
    Dialog() : mods("000\r\n", "C:\\BF\r\n"), switcher(mods.files, "support"), view(log) {}

    test_support::ModsFolder mods;
    Switcher switcher;
    Log log;
    test_support::FakeGameFolderDialog view;
    GameFolderLogic logic{switcher, view};
};

TEST(GameFolderDialog, FolderChangeSelectsAndShowsTheFolder) {
    Dialog dialog;
    EXPECT_EQ(dialog.logic.selectedFolder(), "");
    dialog.logic.folderChanged("D:\\Games");
    EXPECT_EQ(dialog.logic.selectedFolder(), "D:\\Games");
    EXPECT_EQ(dialog.log, Log{"label: D:\\Games"});
    // Selecting a folder changes the label and the selection; the file waits for OK.
    EXPECT_EQ(dialog.mods.folder.readFile("cons/settings.ini"), "C:\\BF\r\n");
}

TEST(GameFolderDialog, OkStoresTheListsFolderAsTheOneLineAndHides) {
    Dialog dialog;
    dialog.logic.folderChanged("D:\\Games");

    // Passes another folder than the one selected before, to show that OK goes by its argument:
    // the label is updated again and this folder is stored.
    dialog.logic.okClicked("D:\\Games\\BF1942");

    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ(dialog.log, (Log{"label: D:\\Games", "label: D:\\Games\\BF1942", "dialog: hidden"}));
    EXPECT_EQ(dialog.logic.selectedFolder(), "D:\\Games\\BF1942");
    EXPECT_EQ(dialog.switcher.gameDir(), "D:\\Games\\BF1942");
    EXPECT_EQ(dialog.mods.folder.readFile("cons/settings.ini"), "D:\\Games\\BF1942\r\n");
}

TEST(GameFolderDialog, OkWritesEvenTheSameFolderAgain) {
    Dialog dialog;
    // The second line makes the write visible: the folder stays the same, so only replacing the
    // whole file removes that line.
    dialog.mods.folder.writeFile("cons/settings.ini", "C:\\BF\r\nold second line\r\n");
    dialog.logic.okClicked("C:\\BF");
    EXPECT_EQ(dialog.mods.folder.readFile("cons/settings.ini"), "C:\\BF\r\n");
}

TEST(GameFolderDialog, OkThatCannotSaveStaysOpen) {
    Dialog dialog;
    dialog.mods.files.failOn(files::test_support::FaultyFileSystem::Operation::StageBytes, 1,
                             files::error_number::DiskFull);

    dialog.logic.okClicked("D:\\Games");

    ASSERT_EQ(dialog.log.size(), 2u);
    EXPECT_EQ(dialog.log[0], "label: D:\\Games");
    EXPECT_EQ(dialog.log[1].rfind("message: " + std::string(messages::kCannotSaveGameDir), 0), 0u)
        << dialog.log[1];
    EXPECT_EQ(dialog.mods.folder.readFile("cons/settings.ini"), "C:\\BF\r\n");
}

TEST(GameFolderDialog, CancelHidesTheCloseBoxUnloadsNeitherStores) {
    Dialog dialog;
    dialog.logic.folderChanged("D:\\Games");
    dialog.logic.cancelClicked();
    dialog.logic.closeAsked();
    EXPECT_EQ(dialog.log, (Log{"label: D:\\Games", "dialog: hidden", "dialog: unloaded"}));
    // Still the empty value from construction, so neither way out took over the selected D:\Games.
    EXPECT_EQ(dialog.switcher.gameDir(), "");
    EXPECT_EQ(dialog.mods.folder.readFile("cons/settings.ini"), "C:\\BF\r\n");
}

TEST(GameFolderDialog, UnreadableFolderIsReported) {
    Dialog dialog;
    dialog.logic.folderUnreadable("Can't read E:\\: the drive is not ready");
    EXPECT_EQ(dialog.log, Log{"message: Can't read E:\\: the drive is not ready"});
    EXPECT_EQ(dialog.logic.selectedFolder(), "");
}

// Folder names are bytes: whatever the lists hand over is shown, stored and read back at the
// next start byte for byte, whether or not it is valid text in any encoding.
TEST(GameFolderDialog, OkStoresAnEightBitFolderByteForByte) {
    // The first two rows hold the same letter as the single byte E9 and as the UTF-8 pair C3 A9,
    // so a conversion in either direction would change one of them.
    for (const std::string folder :
         {"D:\\Spiel\xE9\\Jeu\xE9\\Mods", "D:\\Spiel\xC3\xA9", "/games/Jeu\x81\x9D\xFF/Mods",
          "C:\\Programme\\EA GAMES\\Battlefield 1942 \x80\x92"}) {
        // A new fixture for each folder, so the log and the settings file start afresh.
        Dialog dialog;
        dialog.logic.folderChanged(folder);
        dialog.logic.okClicked(folder);

        EXPECT_EQ(dialog.log, (Log{"label: " + folder, "label: " + folder, "dialog: hidden"}));
        EXPECT_EQ(dialog.mods.folder.readFile("cons/settings.ini"), folder + "\r\n");
        // A second switcher on the same files has nothing in memory, so the folder it reports must
        // have come from the settings file.
        Switcher next(dialog.mods.files, "support");
        EXPECT_FALSE(next.readStartupFiles());  // a folder is stored: no dialog
        EXPECT_EQ(next.gameDir(), folder);
    }
}

}  // namespace
}  // namespace switcher
