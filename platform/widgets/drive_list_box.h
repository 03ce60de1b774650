#pragma once

#include <QComboBox>
#include <QString>

namespace platform {

// A drop-down list of the drives: the drive letters on Windows, the file-system roots and
// mounted volumes elsewhere. The current drive starts as the working directory's.
// driveChanged() is emitted whenever the chosen drive changes, by the player or by setDrive().
class DriveListBox final : public QComboBox {
    Q_OBJECT

  public:
    explicit DriveListBox(QWidget* parent = nullptr);

    // The chosen drive's root folder as a native path ("C:\", "/", "/media/usb").
    QString drive() const;
    // Chooses the drive that holds `folder` (the volume with the longest matching root).
    void setDrive(const QString& folder);
    // The drive that holds `folder`, as drive() would report it.
    QString driveOf(const QString& folder) const;

  signals:
    void driveChanged();
};

}  // namespace platform
