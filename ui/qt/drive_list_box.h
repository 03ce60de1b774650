#pragma once

#include <QComboBox>
#include <QList>
#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace ui::qt {

// A drop-down list of the drives: the drive letters on Windows, the file-system roots and
// mounted volumes elsewhere. The current drive starts as the working directory's.
// driveChanged() is emitted whenever the chosen drive changes, by the player or by setDrive().
// Roots and folders are program text (bytes, see program_text.h); only the entries' texts are
// for the screen.
class DriveListBox final : public QComboBox {
    Q_OBJECT

  public:
    // One entry: the drive's root folder as a native path and the text the list shows for it.
    struct Drive {
        std::string root;
        QString text;
    };

    explicit DriveListBox(QWidget* parent = nullptr);

    // The chosen drive's root folder as a native path ("C:\", "/", "/media/usb").
    std::string drive() const;
    // Chooses the drive that holds `folder` (the volume with the longest matching root).
    void setDrive(const std::string& folder);
    // The drive that holds `folder`, as drive() would report it.
    std::string driveOf(const std::string& folder) const;

    // Reads the drives again (as opening the list does), keeping the chosen one.
    void refreshDrives();
    // The drives of this machine: "c: [label]" entries on Windows; elsewhere "/" first, then
    // the mounted volumes that hold files, shown by their mount paths.
    static QList<Drive> availableDrives();

    // Where the list comes from; availableDrives() unless replaced (tests give their own).
    // Setting a source reads the drives again, keeping the chosen one.
    using DriveSource = std::function<QList<Drive>()>;
    void setDriveSource(DriveSource source);

    void showPopup() override;

  signals:
    void driveChanged();

  private:
    int indexOfDrive(const std::string& root) const;
    std::string rootAt(int index) const;
    void addDrive(const Drive& drive);

    // The entries' roots as clean absolute paths, for matching folders against them.
    std::vector<std::string> m_roots;
    DriveSource m_source = &DriveListBox::availableDrives;
};

}  // namespace ui::qt
