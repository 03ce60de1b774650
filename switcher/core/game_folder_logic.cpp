/*
 * Carries the game-folder dialog's events to its view and, on Ok alone, to the Switcher, which
 * saves the chosen folder.
 */
#include "switcher/core/game_folder_logic.h"

#include "files/runtime_error.h"
#include "switcher/core/messages.h"

namespace switcher {

GameFolderLogic::GameFolderLogic(Switcher& switcher, GameFolderView& view)
    : m_switcher(switcher), m_view(view) {}

void GameFolderLogic::folderChanged(const std::string& folder) {
    m_selectedFolder = folder;
    m_view.showSelectedFolder(m_selectedFolder);
}

void GameFolderLogic::folderUnreadable(const std::string& message) {
    m_view.showMessage(message);
}

void GameFolderLogic::okClicked(const std::string& currentFolder) {
    // Taken from the caller, so Ok works even when no folderChanged came first and the selection
    // is still empty.
    m_selectedFolder = currentFolder;
    m_view.showSelectedFolder(m_selectedFolder);
    m_switcher.setGameDir(m_selectedFolder);
    try {
        // Writes the folder the Switcher holds, so setGameDir has to come first; it also waits for
        // an earlier switch's clean-up to end.
        m_switcher.writeGameDir();
    } catch (const files::RuntimeError& error) {
        m_view.showMessage(std::string(messages::kCannotSaveGameDir) + error.what());
        return;
    }
    m_view.hideDialog();
}

void GameFolderLogic::cancelClicked() {
    m_view.hideDialog();
}

void GameFolderLogic::closeAsked() {
    m_view.unloadDialog();
}

}  // namespace switcher
