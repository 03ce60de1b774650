// The drive list and the directory list working together, as both folder pickers use them.
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "platform/widgets/dir_list_box.h"
#include "platform/widgets/drive_list_box.h"
#include "platform/widgets/folder_picker.h"

using platform::DriveListBox;
using platform::FolderPicker;

// Uses folders below a temporary directory as drives, so that a readable and an unreadable one are
// at hand without mounting anything.
class FolderPickerTest final : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void namesItsListsAndStartsAtTheWorkingDirectory();
    void choosingADrive_data();
    void choosingADrive();

  private:  // NOLINT(readability-redundant-access-specifiers): ends the slots Qt Test runs
    QTemporaryDir m_root;
    QString m_usb;   // a readable drive with a folder on it
    QString m_card;  // a drive that cannot be read (it does not exist)
};

// Qt Test calls this before each test function and each data row. mkpath() also succeeds when the
// folder exists, so repeating it does no harm; the card folder must never be made here.
void FolderPickerTest::init() {
    m_usb = m_root.filePath(QStringLiteral("usb"));
    m_card = m_root.filePath(QStringLiteral("card"));
    QVERIFY(QDir().mkpath(m_usb + QStringLiteral("/Games")));
}

void FolderPickerTest::namesItsListsAndStartsAtTheWorkingDirectory() {
    QWidget window;
    const FolderPicker picker(&window);
    QCOMPARE(picker.folderList()->objectName(), QStringLiteral("Dir1"));
    QCOMPARE(picker.driveList()->objectName(), QStringLiteral("Drive1"));
    QCOMPARE(picker.folderList()->parentWidget(), &window);
    // Canonical paths are compared because the same folder may be spelt differently through
    // symbolic links.
    QCOMPARE(QDir(picker.folder()).canonicalPath(), QDir::current().canonicalPath());
    QCOMPARE(picker.driveList()->drive(), picker.driveList()->driveOf(picker.folder()));
}

void FolderPickerTest::choosingADrive_data() {
    QTest::addColumn<QString>("step");    // what the player does before choosing the usb drive
    QTest::addColumn<QString>("folder");  // where the directory list stands afterwards
    QTest::addColumn<int>("changes");
    QTest::addColumn<int>("unreadable");
    QTest::newRow("a readable drive: its root") << ""
                                                << "usb" << 1 << 0;
    QTest::newRow("back on a drive: the folder it last stood at") << "usb/Games"
                                                                  << "usb/Games" << 1 << 0;
    QTest::newRow("an unreadable drive: reported, the lists stay") << "card"
                                                                   << "start" << 0 << 1;
}

void FolderPickerTest::choosingADrive() {
    QFETCH(QString, step);
    QFETCH(QString, folder);
    QWidget window;
    FolderPicker picker(&window);
    DriveListBox* drives = picker.driveList();
    const QString start = picker.folder();
    const QString startDrive = drives->drive();
    // The real starting drive stays in the list, so replacing the source keeps the choice. If the
    // temporary directory lies on that drive, the longer usb and card roots still win for folders
    // below them.
    drives->setDriveSource([&] {
        return QList<DriveListBox::Drive>{
            {startDrive, startDrive}, {m_usb, m_usb}, {m_card, m_card}};
    });
    QSignalSpy changes(&picker, &FolderPicker::folderChanged);
    QSignalSpy unreadable(&picker, &FolderPicker::folderUnreadable);

    if (step == "usb/Games") {
        drives->setDrive(m_usb);
        QVERIFY(picker.folderList()->setPath(m_root.filePath(step)));
        // The usb drive has to be left first, since choosing the drive already chosen reports
        // nothing. Clearing the spy then leaves only the return to be counted, which must be one
        // change.
        drives->setDrive(startDrive);
        changes.clear();
        drives->setDrive(m_usb);
    } else {
        drives->setDrive(step == "card" ? m_card : m_usb);
    }

    // "start" stands for the folder the picker began in, known only at run time; other values are
    // paths below the temporary directory.
    const QString expected = folder == "start" ? start : m_root.filePath(folder);
    QCOMPARE(QDir(picker.folder()).canonicalPath(), QDir(expected).canonicalPath());
    // After the unreadable card this shows that the drive list went back to the drive of the
    // folder still shown.
    QCOMPARE(drives->drive(), drives->driveOf(picker.folder()));
    // QTEST compares with the row's column of that name and needs the same type, hence the cast to
    // int.
    QTEST(static_cast<int>(changes.count()), "changes");
    QTEST(static_cast<int>(unreadable.count()), "unreadable");
    if (!unreadable.isEmpty()) {
        QVERIFY(unreadable.front().front().toString().contains(QStringLiteral("card")));
    }
    if (!changes.isEmpty()) {
        QCOMPARE(changes.back().front().toString(), picker.folder());
    }
}

QTEST_MAIN(FolderPickerTest)
#include "folder_picker_test.moc"
