/*
 * Checks a list box of drives both against this machine's real mounts and against made-up lists
 * fed in through setDriveSource(). A drive is identified by its root path in bytes, and the box
 * maps a folder to the drive whose root is the longest one holding it. setDrive() takes a folder,
 * not just a root, and driveOf() gives the same answer without moving the box. Most tests put the
 * box on a known drive before attaching a spy to driveChanged(), so that the spy counts the moves
 * under test and not the setup.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/qt/drive_list_box.h"
#include "ui/qt/testing/program_text_compare.h"

using ui::qt::DriveListBox;

namespace {

using Drives = QList<DriveListBox::Drive>;

// Drives of a made-up machine, with volumes mounted inside one another.
Drives madeUpDrives() {
    // The nesting matters: "/media/usb/inner" lies on three of these roots at once, and the
    // longest has to win. The order matters too, since tests pick entries by index: 0 is "/", 1 is
    // "/media/usb" and 2 is the mount inside it.
    return {{"/", "/"},
            {"/media/usb", "/media/usb"},
            {"/media/usb/inner", "/media/usb/inner"},
            {"/mnt/games", "/mnt/games"}};
}

// Reads the data stored with each entry, not its visible text, which a drive source may choose
// freely.
QStringList rootsOf(const DriveListBox& box) {
    QStringList roots;
    for (int i = 0; i < box.count(); ++i) {
        roots.append(box.itemData(i).toString());
    }
    return roots;
}

}  // namespace

class DriveListBoxTest final : public QObject {
    Q_OBJECT

  private slots:
    void startsAtWorkingDirectoryDrive();
    void listsThisMachinesDrives();
    void driveOfPicksLongestRoot_data();
    void driveOfPicksLongestRoot();
    void reportsOnlyChanges_data();
    void reportsOnlyChanges();
    void playerChoosingReports();
    void rereadingKeepsChosenDrive();
    void rereadingWithoutChosenDriveMovesToItsHolder();
    void eightBitNamesKeepTheirBytes();
};

void DriveListBoxTest::startsAtWorkingDirectoryDrive() {
    const DriveListBox box;
    QVERIFY(box.count() > 0);
    QVERIFY(!box.drive().empty());
    // driveOf() takes a path as file system bytes, so the QString is encoded the way QFile would
    // do it.
    const std::string current = QFile::encodeName(QDir::currentPath()).toStdString();
    QCOMPARE(box.drive(), box.driveOf(current));
    QVERIFY(QDir::currentPath().startsWith(
        QDir::fromNativeSeparators(QString::fromStdString(box.drive()))));
}

void DriveListBoxTest::listsThisMachinesDrives() {
    const Drives drives = DriveListBox::availableDrives();
    QVERIFY(!drives.isEmpty());
    QCOMPARE(drives.constFirst().root, std::string("/"));
    std::vector<std::string> roots;
    // Each root is looked up among those before it and added afterwards; adding it first would
    // make every root its own duplicate.
    for (const DriveListBox::Drive& drive : drives) {
        QVERIFY2(std::find(roots.begin(), roots.end(), drive.root) == roots.end(),
                 drive.root.c_str());
        roots.push_back(drive.root);
        QVERIFY2(!drive.text.isEmpty(), drive.root.c_str());
        // Real drives show their root as text, unlike the made-up lists below, where the two may
        // differ.
        QCOMPARE(drive.text.toStdString(), drive.root);
        QVERIFY2(QFileInfo(QFile::decodeName(drive.root.c_str())).isDir(), drive.root.c_str());
        for (const std::string prefix : {"/proc", "/sys", "/dev"}) {
            // rfind() from position 0 is a plain "starts with". The added slash rejects "/dev/shm"
            // yet lets a root such as "/devices" through, and the first half rejects "/dev"
            // itself.
            QVERIFY2(drive.root != prefix && drive.root.rfind(prefix + '/', 0) != 0,
                     drive.root.c_str());
        }
    }
}

void DriveListBoxTest::driveOfPicksLongestRoot_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("drive");
    QTest::newRow("root itself") << "/"
                                 << "/";
    QTest::newRow("folder on the root") << "/home/player/Mods"
                                        << "/";
    QTest::newRow("mount point itself") << "/mnt/games"
                                        << "/mnt/games";
    QTest::newRow("inside a mount") << "/mnt/games/EA GAMES/Battlefield 1942"
                                    << "/mnt/games";
    QTest::newRow("mount inside a mount") << "/media/usb/inner/Mods"
                                          << "/media/usb/inner";
    QTest::newRow("outer of nested mounts") << "/media/usb/other"
                                            << "/media/usb";
    // "/media/usbstick" begins with the characters of "/media/usb", but no separator follows them,
    // so the folder is on "/".
    QTest::newRow("name sharing a prefix") << "/media/usbstick/Mods"
                                           << "/";
    QTest::newRow("trailing separator") << "/mnt/games/"
                                        << "/mnt/games";
    // The path resolves to "/mnt/other", so comparing the text alone would wrongly give
    // "/mnt/games".
    QTest::newRow("dot dot leaving a mount") << "/mnt/games/../other"
                                             << "/";
}

void DriveListBoxTest::driveOfPicksLongestRoot() {
    QFETCH(QString, folder);
    QFETCH(QString, drive);
    DriveListBox box;
    box.setDriveSource(madeUpDrives);

    // Asked first, while the box still stands elsewhere, so the answer can't come from its current
    // selection.
    QCOMPARE(box.driveOf(folder.toStdString()), drive.toStdString());
    box.setDrive(folder.toStdString());
    QCOMPARE(box.drive(), drive.toStdString());
}

void DriveListBoxTest::reportsOnlyChanges_data() {
    QTest::addColumn<QStringList>("folders");  // given to setDrive() one after the other
    QTest::addColumn<QList<int>>("reports");   // driveChanged() count after each
    QTest::newRow("another drive") << QStringList{"/mnt/games/Mods"} << QList<int>{1};
    // Counts add up over a row: the first folder moves the box from "/" to "/mnt/games", the
    // second is on the same drive and leaves the count at 1.
    QTest::newRow("same drive twice")
        << QStringList{"/mnt/games/Mods", "/mnt/games/cons"} << QList<int>{1, 1};
    QTest::newRow("there and back")
        << QStringList{"/media/usb/inner", "/media/usb", "/"} << QList<int>{1, 2, 3};
    QTest::newRow("folders of the root drive")
        << QStringList{"/", "/home", "/media/usbstick"} << QList<int>{0, 0, 0};
}

void DriveListBoxTest::reportsOnlyChanges() {
    QFETCH(QStringList, folders);
    QFETCH(QList<int>, reports);
    DriveListBox box;
    box.setDriveSource(madeUpDrives);
    // A new box starts at the working directory's drive, which depends on where the test runs.
    // Moving to "/" before the spy exists gives every row the same start.
    box.setDrive(madeUpDrives().constFirst().root);
    const QSignalSpy changed(&box, &DriveListBox::driveChanged);

    for (int i = 0; i < folders.size(); ++i) {
        box.setDrive(folders.at(i).toStdString());
        QCOMPARE(changed.count(), reports.at(i));
        QCOMPARE(box.drive(), box.driveOf(folders.at(i).toStdString()));
    }
}

void DriveListBoxTest::playerChoosingReports() {
    DriveListBox box;
    box.setDriveSource(madeUpDrives);
    box.setDrive(madeUpDrives().constFirst().root);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QSignalSpy changed(&box, &DriveListBox::driveChanged);

    // One step down from index 0 selects index 1, "/media/usb", and has to report just as
    // setDrive() does.
    QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(box.drive(), madeUpDrives().at(1).root);
    QCOMPARE(box.currentText(), madeUpDrives().at(1).text);

    QTest::keyClick(&box, Qt::Key_Home);
    QCOMPARE(changed.count(), 2);
    QTest::keyClick(&box, Qt::Key_Home);  // already the first: no change
    QCOMPARE(changed.count(), 2);
    QCOMPARE(box.drive(), madeUpDrives().constFirst().root);
}

void DriveListBoxTest::rereadingKeepsChosenDrive() {
    Drives drives = madeUpDrives();
    DriveListBox box;
    // Captured by reference, so that changing the list later changes what the next reading
    // returns; a copy would hide the new drive from refreshDrives().
    box.setDriveSource([&drives] { return drives; });
    box.setDrive(drives.at(1).root);
    const QSignalSpy changed(&box, &DriveListBox::driveChanged);

    drives.append({drives.constFirst().root + "new", QStringLiteral("new")});
    box.refreshDrives();

    // The chosen drive is still there, so rereading must stay silent, while the count below shows
    // that the list really was read again.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(box.drive(), madeUpDrives().at(1).root);
    QCOMPARE(box.count(), drives.size());
}

void DriveListBoxTest::rereadingWithoutChosenDriveMovesToItsHolder() {
    Drives drives = madeUpDrives();
    DriveListBox box;
    box.setDriveSource([&drives] { return drives; });
    // A copy, because the entry is removed from the list below and its root is still needed
    // afterwards.
    const DriveListBox::Drive removed = drives.at(2);
    box.setDrive(removed.root);
    const QSignalSpy changed(&box, &DriveListBox::driveChanged);

    drives.removeAt(2);
    box.refreshDrives();

    QCOMPARE(changed.count(), 1);
    QVERIFY(!rootsOf(box).contains(QString::fromStdString(removed.root)));
    // With "/media/usb/inner" gone, the longest root that still holds its path is "/media/usb", so
    // the box moves there and reports once.
    QCOMPARE(box.drive(), box.driveOf(removed.root));
}

// A folder or a drive whose name is not UTF-8 is matched by its bytes, and a drive added for it
// keeps them.
void DriveListBoxTest::eightBitNamesKeepTheirBytes() {
    // The byte E9 followed by a slash or by the end of the text is not valid UTF-8, so a detour
    // through QString::fromStdString() would lose it. The hex escape takes in every hex digit
    // after it, so the next character must not be one.
    const std::string game = "/mnt/games/Jeu\xE9/Mods";
    const std::string drive = "/mnt/games";
    const std::string other = "/media/Spiel\xE9";
    Drives drives = madeUpDrives();
    drives.append({other, QStringLiteral("other")});
    DriveListBox box;
    box.setDriveSource([&drives] { return drives; });

    QCOMPARE(box.driveOf(game), drive);
    box.setDrive(game);
    QCOMPARE(box.drive(), drive);
    // The folder need not exist: the drive is found from the path alone.
    box.setDrive(other + "/Mods");
    QCOMPARE(box.drive(), other);
    QCOMPARE(box.currentText(), QStringLiteral("other"));
}

// Supplies main() with an application object and runs the slots. The moc file has to be included
// below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(DriveListBoxTest)
#include "drive_list_box_test.moc"
