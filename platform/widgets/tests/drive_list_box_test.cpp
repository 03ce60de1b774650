/*
 * Checks the drive list mostly against a made-up set of drives, so that the expected answers do
 * not depend on what is mounted on the machine running the tests. madeUpDrives() goes in through
 * setDriveSource(), folders through driveOf() or setDrive(), and the outcome is read from drive(),
 * the entries and a QSignalSpy on driveChanged(). Two tests read the real drives instead and so
 * check only what must hold on whatever machine runs them. Where signals are counted, the spy is
 * made after the starting drive is chosen, so that the setting up is not counted.
 */
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

#include "platform/widgets/drive_list_box.h"

using platform::DriveListBox;

namespace {

using Drives = QList<DriveListBox::Drive>;

// Drives of a made-up machine, with volumes mounted inside one another.
Drives madeUpDrives() {
#ifdef Q_OS_WIN
    return {{"C:\\", "c: [system]"}, {"D:\\", "d: [games]"}, {"E:\\", "e:"}};
#else
    // The order matters: tests start from the first entry, and the third lies inside the second,
    // so that removing "/media/usb/inner" leaves "/media/usb" as the longest root holding its
    // folders.
    return {{"/", "/"},
            {"/media/usb", "/media/usb"},
            {"/media/usb/inner", "/media/usb/inner"},
            {"/mnt/games", "/mnt/games"}};
#endif
}

// Takes the roots from the entries' item data, so it tells what the list holds now, not what the
// source would return.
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
};

void DriveListBoxTest::startsAtWorkingDirectoryDrive() {
    const DriveListBox box;
    QVERIFY(box.count() > 0);
    QVERIFY(!box.drive().isEmpty());
    QCOMPARE(box.drive(), box.driveOf(QDir::currentPath()));
    // drive() gives a native path while currentPath() uses forward slashes, so "C:\" has to become
    // "C:/" before the two can be compared.
    QVERIFY(QDir::currentPath().startsWith(QDir::fromNativeSeparators(box.drive())));
}

void DriveListBoxTest::listsThisMachinesDrives() {
    const Drives drives = DriveListBox::availableDrives();
    QVERIFY(!drives.isEmpty());
#ifndef Q_OS_WIN
    QCOMPARE(drives.constFirst().root, QStringLiteral("/"));
#endif
    QStringList roots;
    for (const DriveListBox::Drive& drive : drives) {
        // Each root is looked for among those before it, so a volume listed twice fails with its
        // path in the message.
        QVERIFY2(!roots.contains(drive.root), qPrintable(drive.root));
        roots.append(drive.root);
        QVERIFY2(!drive.text.isEmpty(), qPrintable(drive.root));
#ifndef Q_OS_WIN
        QCOMPARE(drive.text, drive.root);
        QVERIFY2(QFileInfo(drive.root).isDir(), qPrintable(drive.root));
        for (const char* system : {"/proc", "/sys", "/dev"}) {
            const QString prefix = QString::fromLatin1(system);
            // Equality and the prefix with its slash are tested apart: "/dev" and "/dev/shm" fail,
            // while a volume mounted at "/devices" would pass.
            QVERIFY2(drive.root != prefix && !drive.root.startsWith(prefix + QLatin1Char('/')),
                     qPrintable(drive.root));
        }
#endif
    }
}

void DriveListBoxTest::driveOfPicksLongestRoot_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("drive");
#ifdef Q_OS_WIN
    QTest::newRow("root itself") << "C:\\"
                                 << "C:\\";
    QTest::newRow("folder on a drive") << "D:\\Games\\Battlefield 1942"
                                       << "D:\\";
    // The answer is spelt as the entry is, "D:\", not as the folder was given.
    QTest::newRow("lower case letter") << "d:\\games"
                                       << "D:\\";
    QTest::newRow("forward slashes") << "E:/mods/cons"
                                     << "E:\\";
#else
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
    // Both "/" and "/media/usb" hold this folder and the longer one wins; "/media/usb/inner" does
    // not hold it.
    QTest::newRow("outer of nested mounts") << "/media/usb/other"
                                            << "/media/usb";
    // The text begins with "/media/usb", but a root must end where a folder name ends, so only "/"
    // matches.
    QTest::newRow("name sharing a prefix") << "/media/usbstick/Mods"
                                           << "/";
    QTest::newRow("trailing separator") << "/mnt/games/"
                                        << "/mnt/games";
    // The path has to be resolved before matching: it means "/mnt/other", which is outside the
    // mount although the text begins with it.
    QTest::newRow("dot dot leaving a mount") << "/mnt/games/../other"
                                             << "/";
#endif
}

void DriveListBoxTest::driveOfPicksLongestRoot() {
    QFETCH(QString, folder);
    QFETCH(QString, drive);
    DriveListBox box;
    box.setDriveSource(madeUpDrives);

    // Asked before setDrive(), so the answer cannot come from the folder's drive having been
    // chosen already.
    QCOMPARE(box.driveOf(folder), drive);
    box.setDrive(folder);
    QCOMPARE(box.drive(), drive);
}

void DriveListBoxTest::reportsOnlyChanges_data() {
    QTest::addColumn<QStringList>("folders");  // given to setDrive() one after the other
    QTest::addColumn<QList<int>>("reports");   // driveChanged() count after each
#ifdef Q_OS_WIN
    QTest::newRow("another drive") << QStringList{"D:\\Games"} << QList<int>{1};
    QTest::newRow("same drive twice") << QStringList{"D:\\Games", "D:\\Other"} << QList<int>{1, 1};
    QTest::newRow("there and back") << QStringList{"D:\\", "C:\\Windows"} << QList<int>{1, 2};
#else
    QTest::newRow("another drive") << QStringList{"/mnt/games/Mods"} << QList<int>{1};
    QTest::newRow("same drive twice")
        << QStringList{"/mnt/games/Mods", "/mnt/games/cons"} << QList<int>{1, 1};
    // The counts are running totals: from "/" to the inner volume, to the outer one and back to
    // "/" are three moves, hence 1, 2, 3.
    QTest::newRow("there and back")
        << QStringList{"/media/usb/inner", "/media/usb", "/"} << QList<int>{1, 2, 3};
    // All three folders are held by "/", which is already chosen at the start, so nothing is
    // reported.
    QTest::newRow("folders of the root drive")
        << QStringList{"/", "/home", "/media/usbstick"} << QList<int>{0, 0, 0};
#endif
}

void DriveListBoxTest::reportsOnlyChanges() {
    QFETCH(QStringList, folders);
    QFETCH(QList<int>, reports);
    DriveListBox box;
    box.setDriveSource(madeUpDrives);
    // Fixes the starting drive, which would otherwise follow the working directory and make the
    // first count depend on where the tests run.
    box.setDrive(madeUpDrives().constFirst().root);
    const QSignalSpy changed(&box, &DriveListBox::driveChanged);

    for (int i = 0; i < folders.size(); ++i) {
        box.setDrive(folders.at(i));
        QCOMPARE(changed.count(), reports.at(i));
        QCOMPARE(box.drive(), box.driveOf(folders.at(i)));
    }
}

void DriveListBoxTest::playerChoosingReports() {
    DriveListBox box;
    box.setDriveSource(madeUpDrives);
    box.setDrive(madeUpDrives().constFirst().root);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QSignalSpy changed(&box, &DriveListBox::driveChanged);

    // Keys reach the combo box's own handling rather than setDrive(), so this covers a choice made
    // by the player: Down goes from entry 0 to 1, Home back to 0.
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
    // Captured by reference, so that a later change to the local list is what the next
    // refreshDrives() reads. The list is declared before the box and therefore outlives it.
    box.setDriveSource([&drives] { return drives; });
    box.setDrive(drives.at(1).root);
    const QSignalSpy changed(&box, &DriveListBox::driveChanged);

    drives.append({drives.constFirst().root + QStringLiteral("new"), QStringLiteral("new")});
    box.refreshDrives();

    // Filling the list again must not show as a change while the chosen root is still there.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(box.drive(), madeUpDrives().at(1).root);
    QCOMPARE(box.count(), drives.size());
}

void DriveListBoxTest::rereadingWithoutChosenDriveMovesToItsHolder() {
    Drives drives = madeUpDrives();
    DriveListBox box;
    box.setDriveSource([&drives] { return drives; });
    // Copied before the entry is removed, since its root is needed afterwards to ask who holds it.
    const DriveListBox::Drive removed = drives.at(2);
    box.setDrive(removed.root);
    const QSignalSpy changed(&box, &DriveListBox::driveChanged);

    drives.removeAt(2);
    box.refreshDrives();

    QCOMPARE(changed.count(), 1);
    QVERIFY(!rootsOf(box).contains(removed.root));
    // The expected drive is asked of driveOf() instead of being written out, because on Windows no
    // remaining root holds "E:\", while elsewhere it is "/media/usb".
    QCOMPARE(box.drive(), box.driveOf(removed.root));
}

QTEST_MAIN(DriveListBoxTest)
#include "drive_list_box_test.moc"
