// The label that shows a folder's path in the folder pickers' windows.
#include <QFontMetrics>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>
#include <QtTest>

#include "ui/qt/folder_label.h"
#include "ui/qt/twips.h"

using ui::qt::FolderLabel;

class FolderLabelTest final : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void showsEveryPathReadablyInItsBox_data();
    void showsEveryPathReadablyInItsBox();
};

void FolderLabelTest::initTestCase() {
    ui::qt::useFontForTwipsLayout();
}

void FolderLabelTest::showsEveryPathReadablyInItsBox_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("elided");
    QTest::newRow("words") << QStringLiteral("Please choose your directory") << false;
    QTest::newRow("a short path") << QStringLiteral("/home/player/Games") << false;
    QTest::newRow("one long name without spaces")
        << QStringLiteral("/Battlefield1942TheRoadToRomeSecretWeaponsOfWW2") << false;
    QTest::newRow("a deep path without spaces")
        << QStringLiteral(
               "/home/player/.wine/drive_c/Program_Files/EA_GAMES/Battlefield_1942/"
               "Mods/bf1942/archives/game/levels/Berlin/textures/and/more/folders/"
               "down/here/Mods_of_the_player")
        << true;
}

// Every line fits the box, as many lines as the box holds; a text that fits is shown whole,
// wrapped inside long names if need be, and a longer one is elided in the middle, keeping
// its start and its end, with the whole text as tooltip.
void FolderLabelTest::showsEveryPathReadablyInItsBox() {
    QFETCH(QString, text);
    QFETCH(bool, elided);
    QWidget window;
    FolderLabel label(text, &window);
    label.setGeometry(ui::qt::twipsRect(240, 240, 2055, 615));  // Browse's Label1
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QStringList lines = label.shownLines();
    const QFontMetrics metrics(label.font());
    QVERIFY(!lines.isEmpty());
    QVERIFY(lines.size() * metrics.lineSpacing() <= label.contentsRect().height());
    for (const QString& line : lines) {
        QVERIFY2(metrics.horizontalAdvance(line.trimmed()) <= label.contentsRect().width(),
                 qPrintable(line));
    }
    QCOMPARE(label.isElided(), elided);
    const QString shown = lines.join(QString());
    if (elided) {
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY2(shown.startsWith(text.left(4)) && shown.endsWith(text.right(4)),
                 qPrintable(shown));
    } else {
        QCOMPARE(shown, text);
    }

    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&label, &help);
    QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), elided ? text : QString());
    QToolTip::hideText();
}

QTEST_MAIN(FolderLabelTest)
#include "folder_label_test.moc"
