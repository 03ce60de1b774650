#pragma once

#include <QListWidget>
#include <QString>
#include <filesystem>
#include <string>
#include <vector>

namespace ui::qt {

class FolderDelegate;

// A directory list box: the current folder's ancestors from the root down, the current folder
// itself, then its subfolders sorted without regard to case. Activating an entry (double click
// or Enter) makes it the current folder and emits pathChanged(). It starts at the working
// directory.
//
// Paths are program text: the bytes the system names the folders with (see program_text.h).
// The list keeps the bytes of every entry and hands those back; only the entries' texts are
// decoded, for the screen. A name wider than the list is elided in the middle, with the whole
// name as the entry's tooltip; the list never scrolls sideways.
class DirListBox final : public QListWidget {
    Q_OBJECT

  public:
    explicit DirListBox(QWidget* parent = nullptr);

    // The current folder as a full native path.
    std::string path() const;
    // Makes `folder` the current folder. If it cannot be read, the list stays as it was,
    // `error` (when given) gets a message for the player, and the result is false.
    bool setPath(const std::string& folder, std::string* error = nullptr);

    // The row of the current folder; the rows above it are its ancestors, those below it its
    // subfolders.
    int currentFolderRow() const { return static_cast<int>(m_ancestors.size()) - 1; }
    // The full native path of the folder shown in `row`.
    std::string entryPath(int row) const;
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
    // Whether the text of `row` is too wide for the list and drawn elided.
    bool isEntryElided(int row) const;
    // The tooltip of `row`: its whole text when it is elided, otherwise none.
    QString entryToolTip(int row) const;

    struct Subfolders;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  signals:
    void pathChanged();
    // The player activated an entry that cannot be read; the list stayed where it was.
    void pathRejected(const std::string& message);

  private:
    void fill(const std::filesystem::path& folder, Subfolders subfolders);
    void activate(QListWidgetItem* activated);
    // Scrolls to the current folder, with as many of its subfolders below it as fit.
    void scrollToCurrentFolder();

    FolderDelegate* m_delegate;
    // The current folder's ancestors from the root down and, last, the current folder: clean
    // absolute paths.
    std::vector<std::filesystem::path> m_ancestors;
    // The subfolders' names, in the order they are listed.
    std::vector<std::string> m_subfolders;
};

}  // namespace ui::qt
