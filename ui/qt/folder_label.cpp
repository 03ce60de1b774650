/*
 * Lays out and paints a path inside the label's own contents rectangle. One wrapping step feeds
 * shownLines(), and both painting and the tooltip test are built on its result, so what is drawn
 * and what counts as elided cannot differ. Nothing is cached: a new size, font or text takes
 * effect at the next call.
 */
#include "ui/qt/folder_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QToolTip>
#include <algorithm>

namespace ui::qt {

FolderLabel::FolderLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

QStringList FolderLabel::linesOf(const QString& text) const {
    QStringList lines;
    const int width = std::max(1, contentsRect().width());
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's start and length are read, since it decides
        // where the line breaks.
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

// Counts whole lines but at least one, so a box lower than a line still shows text: 40 pixels at a
// spacing of 15 hold 2.
int FolderLabel::lineCapacity() const {
    return std::max(1, contentsRect().height() / fontMetrics().lineSpacing());
}

QStringList FolderLabel::shownLines() const {
    const QString whole = text();
    QStringList lines = linesOf(whole);
    const int capacity = lineCapacity();
    if (lines.size() <= capacity) {
        return lines;
    }
    // Elided in the middle to as much as the lines hold: the drive and the folder's own name
    // stay readable.
    const int width = std::max(1, contentsRect().width());
    // Wrapping leaves gaps at line ends, so the full pixel room may still need too many lines.
    // With width 100, two lines and 6-pixel characters it tries 200, 194, 188 and so on.
    for (int room = width * capacity; room > 0;
         room -= std::max(1, fontMetrics().averageCharWidth())) {
        lines = linesOf(fontMetrics().elidedText(whole, Qt::ElideMiddle, room));
        if (lines.size() <= capacity) {
            return lines;
        }
    }
    return lines.mid(0, capacity);
}

// Wrapped lines are slices of the text that lose no characters, so joining them gives the text
// back unless it was shortened.
bool FolderLabel::isElided() const {
    return shownLines().join(QString()) != text();
}

bool FolderLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = dynamic_cast<QHelpEvent*>(event);
        if (help != nullptr && isElided()) {
            QToolTip::showText(help->globalPos(), text(), this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QLabel::event(event);
}

void FolderLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const int step = fontMetrics().lineSpacing();
    int top = area.top();
    for (const QString& line : shownLines()) {
        painter.drawText(QRect(area.left(), top, area.width(), step),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        top += step;
    }
}

}  // namespace ui::qt
