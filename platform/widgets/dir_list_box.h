#pragma once

#include <QListWidget>
#include <QString>
#include <QStringList>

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

    // The row of the current folder; the rows above it are its ancestors, those below it its
    // subfolders.
    int currentFolderRow() const { return static_cast<int>(m_ancestors.size()) - 1; }
    // The full native path of the folder shown in `row`.
    QString entryPath(int row) const;
    // How many steps `row` is indented: 0 for the root, one more for each folder down.
    int entryLevel(int row) const;
    // How far `row` is drawn from the left, in pixels: half an icon for each level, but never
    // more than kIndentedLevels steps for the subfolders, so that deep down the current folder
    // and its subfolders stay readable; the ancestors above them then share the left edge.
    int entryIndent(int row) const;
    static constexpr int kIndentedLevels = 4;
    // Whether `row` is shown as an open folder (the current folder and its ancestors) rather
    // than a closed one (the subfolders).
    bool isOpenEntry(int row) const { return row >= 0 && row <= currentFolderRow(); }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  signals:
    void pathChanged();
    // The player activated an entry that cannot be read; the list stayed where it was.
    void pathRejected(const QString& message);

  private:
    void fill(const QString& folder, QStringList subfolders);
    void activate(QListWidgetItem* activated);
    // Scrolls to the current folder, with as many of its subfolders below it as fit.
    void scrollToCurrentFolder();

    // The current folder's ancestors from the root down and, last, the current folder: clean
    // absolute paths with forward slashes.
    QStringList m_ancestors;
    int m_subfolderCount = 0;
};

}  // namespace platform
