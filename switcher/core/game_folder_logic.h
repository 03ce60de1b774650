#pragma once

#include <string>

#include "switcher/core/switcher.h"

namespace switcher {

// The "Choose Directory" dialog as its logic drives it. The Qt front end is GameFolderDialog.
class GameFolderView {
  public:
    virtual ~GameFolderView() = default;

    virtual void showMessage(const std::string& text) = 0;
    // The label above the lists shows the selected folder.
    virtual void showSelectedFolder(const std::string& folder) = 0;
    // Hidden, the dialog keeps its lists and label for its next opening.
    virtual void hideDialog() = 0;
    // Unloaded, its next opening starts afresh.
    virtual void unloadDialog() = 0;
};

// What the game-folder dialog decides: the selected folder, Ok, Cancel and the close box.
// One per opened dialog: unloading the dialog forgets its selected folder.
class GameFolderLogic final {
  public:
    GameFolderLogic(Switcher& switcher, GameFolderView& view);

    // The folder the directory list last reported (or Ok took); empty until then.
    const std::string& selectedFolder() const { return m_selectedFolder; }

    void folderChanged(const std::string& folder);
    // A folder or drive the player chose cannot be read; the lists stayed where they were.
    void folderUnreadable(const std::string& message);
    // Ok stores the directory list's current folder as GameDir, in cons\settings.ini. When the
    // file cannot be written the dialog stays open, so the player can mend the cause and press
    // Ok again, or Cancel.
    void okClicked(const std::string& currentFolder);
    void cancelClicked();
    // The close box: like Cancel, but the dialog is unloaded.
    void closeAsked();

  private:
    Switcher& m_switcher;
    GameFolderView& m_view;
    std::string m_selectedFolder;
};

}  // namespace switcher
