#pragma once

#include <QListWidget>
#include <QString>

namespace platform {

// A directory list box: the current folder's ancestors from the root down, the current folder
// itself, then its subfolders sorted without regard to case. Activating an entry (double click
// or Enter) makes it the current folder and emits pathChanged(). It starts at the working
// directory.
class DirListBox final : public QListWidget {
    Q_OBJECT

  public:
    explicit DirListBox(QWidget* parent = nullptr);

    // The current folder as a full native path.
    QString path() const;
    // Makes `folder` the current folder. If it cannot be read, the list stays as it was,
    // `error` (when given) gets a message for the player, and the result is false.
    bool setPath(const QString& folder, QString* error = nullptr);

  signals:
    void pathChanged();
    // The player activated an entry that cannot be read; the list stayed where it was.
    void pathRejected(const QString& message);
};

}  // namespace platform
