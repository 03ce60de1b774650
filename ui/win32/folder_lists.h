#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "files/windows_api.h"

namespace ui::win32 {

// A drive list (a drop-down COMBOBOX of the drives) and a directory list (a LISTBOX of the
// current folder's ancestors from the root down, the folder itself, then its subfolders sorted
// without regard to case) that work together, as the game-folder dialog and the installer's
// browser use them. Double click or Enter on an entry makes it the current folder; choosing a
// drive moves to the folder the list last stood at on that drive (at first the drive's
// current folder); a drive or folder that cannot be read is reported and the lists stay as
// they were. Names are 8-bit text in the system code page. They start at the working
// directory and its drive.
class FolderLists final {
  public:
    // The lists must already be children of their window; `folderList` with LBS_NOTIFY.
    FolderLists(HWND folderList, HWND driveList);

    // The directory list's current folder, a full path.
    const std::string& folder() const { return m_folder; }
    bool setFolder(const std::string& folder, std::string* reason);

    // The parent window passes its WM_COMMAND here; true when it was one of the lists'.
    bool command(WPARAM wParam, LPARAM lParam);
    // What choosing a drive in the drive list does, the drive named as the list names it
    // ("d:"): the directory list moves to the drive's folder and reports it, or the player is
    // told that the drive cannot be read and both lists stay where they were.
    void chooseDrive(const std::string& drive);

    std::function<void(const std::string&)> folderChanged;
    std::function<void(const std::string&)> folderUnreadable;

  private:
    void driveChosen();
    void entryChosen();
    void fillDrives();
    void showDriveOf(const std::string& folder);

    HWND m_folderList;
    HWND m_driveList;
    std::string m_folder;
    // The current folder's ancestors and itself, then the subfolders' full paths.
    std::vector<std::string> m_entries;
    std::map<char, std::string> m_folderOnDrive;
};

}  // namespace ui::win32
