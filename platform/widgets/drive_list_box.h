#pragma once

#include <QComboBox>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// A drop-down list of the drives: the drive letters on Windows, the file-system roots and
// mounted volumes elsewhere. The current drive starts as the working directory's.
// driveChanged() is emitted whenever the chosen drive changes, by the player or by setDrive().
class DriveListBox final : public QComboBox {
    Q_OBJECT

  public:
    // One entry: the drive's root folder as a native path and the text the list shows for it.
    struct Drive {
        QString root;
        QString text;
    };

    explicit DriveListBox(QWidget* parent = nullptr);

    // The chosen drive's root folder as a native path ("C:\", "/", "/media/usb").
    QString drive() const;
    // Chooses the drive that holds `folder` (the volume with the longest matching root).
    void setDrive(const QString& folder);
    // The drive that holds `folder`, as drive() would report it.
    QString driveOf(const QString& folder) const;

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
    int indexOfDrive(const QString& root) const;

    // The entries' roots, absolute with forward slashes, for matching folders against them.
    QStringList m_roots;
    DriveSource m_source = &DriveListBox::availableDrives;
};

}  // namespace platform
