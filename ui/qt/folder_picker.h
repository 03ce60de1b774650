#pragma once

#include <QObject>
#include <map>
#include <string>

class QWidget;

namespace ui::qt {

class DirListBox;
class DriveListBox;

// A drive list and a directory list that work together, as the game-folder dialog and the
// installer's browser use them: choosing a drive moves the directory list to the folder it last
// stood at on that drive (at first the drive's root); a drive that cannot be read is reported
// and the drive list goes back to the directory list's drive. The lists are children of
// `window`, named "Dir1" and "Drive1"; the window places them. Folders are program text, the
// bytes the system names them with (see program_text.h).
class FolderPicker final : public QObject {
    Q_OBJECT

  public:
    explicit FolderPicker(QWidget* window);

    DirListBox* folderList() const { return m_folderList; }
    DriveListBox* driveList() const { return m_driveList; }
    // The directory list's current folder, as a full native path.
    std::string folder() const;

  signals:
    // The directory list moved to another folder.
    void folderChanged(const std::string& folder);
    // A folder or drive the player chose cannot be read; the lists stayed where they were.
    void folderUnreadable(const std::string& message);

  private:
    void driveChosen();
    void folderEntered();

    DirListBox* m_folderList;
    DriveListBox* m_driveList;
    // The folder the directory list stood at on each drive, as a drive keeps its current folder.
    std::map<std::string, std::string> m_folderOnDrive;
};

}  // namespace ui::qt
