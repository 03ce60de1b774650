#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

namespace ui::qt {

// A label for a folder's path in a box of fixed size: its text starts at the top left and
// wraps at spaces, and anywhere inside a word that is wider than the box (a long folder name
// or a path without spaces). A text that still needs more lines than the box holds is elided
// in the middle, and its whole text is then the label's tooltip.
class FolderLabel final : public QLabel {
    Q_OBJECT

  public:
    explicit FolderLabel(const QString& text, QWidget* parent = nullptr);

    // The lines as they are drawn.
    QStringList shownLines() const;
    // Whether the text is drawn elided.
    bool isElided() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QStringList linesOf(const QString& text) const;
    int lineCapacity() const;
};

}  // namespace ui::qt
