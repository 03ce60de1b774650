/*
 * Keeps a drive list and a folder list in step through their signals. A chosen drive moves the
 * folder list, whose own report then records the folder under its drive and passes it on.
 */
#include "ui/qt/folder_picker.h"

#include <QSignalBlocker>
#include <QWidget>

#include "ui/qt/dir_list_box.h"
#include "ui/qt/drive_list_box.h"

namespace ui::qt {

FolderPicker::FolderPicker(QWidget* window)
    : QObject(window), m_folderList(new DirListBox(window)), m_driveList(new DriveListBox(window)) {
    m_folderList->setObjectName(QStringLiteral("Dir1"));
    m_driveList->setObjectName(QStringLiteral("Drive1"));
    // Recorded by hand, as no signal is connected yet.
    m_folderOnDrive[m_driveList->drive()] = m_folderList->path();
    connect(m_driveList, &DriveListBox::driveChanged, this, &FolderPicker::driveChosen);
    connect(m_folderList, &DirListBox::pathChanged, this, &FolderPicker::folderEntered);
    connect(m_folderList, &DirListBox::pathRejected, this, &FolderPicker::folderUnreadable);
}

std::string FolderPicker::folder() const {
    return m_folderList->path();
}

void FolderPicker::driveChosen() {
    const std::string drive = m_driveList->drive();
    const auto known = m_folderOnDrive.find(drive);
    std::string error;
    if (!m_folderList->setPath(known == m_folderOnDrive.end() ? drive : known->second, &error)) {
        // The drive cannot be read (an empty removable drive, say): stay where we were.
        emit folderUnreadable(error);
        // Without the blocker, setting the drive back would emit driveChanged() and run this
        // method again.
        const QSignalBlocker quiet(m_driveList);
        m_driveList->setDrive(m_folderList->path());
    }
}

void FolderPicker::folderEntered() {
    const std::string folder = m_folderList->path();
    // The drive is worked out from the folder itself, not from what the drive list shows.
    m_folderOnDrive[m_driveList->driveOf(folder)] = folder;
    emit folderChanged(folder);
}

}  // namespace ui::qt
