// The drive list and the directory list working together, as both folder pickers use them.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <filesystem>
#include <string>

#include "ui/qt/dir_list_box.h"
#include "ui/qt/drive_list_box.h"
#include "ui/qt/folder_picker.h"
#include "ui/qt/testing/program_text_compare.h"

using ui::qt::DriveListBox;
using ui::qt::FolderPicker;

namespace {

// Gives a Qt path the form the pickers use: native separators and file system bytes.
std::string bytesOf(const QString& path) {
    return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}

// Resolves links, so that two spellings of one folder compare equal, for example when the
// temporary directory is reached through a link. With the error argument, a path that can't be
// resolved gives an empty string instead of throwing.
std::string canonical(const std::string& path) {
    std::error_code error;
    return std::filesystem::canonical(path, error).string();
}

}  // namespace

// The temporary directory lives as long as the test object, so all test functions and rows share
// the same folders.
class FolderPickerTest final : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void namesItsListsAndStartsAtTheWorkingDirectory();
    void choosingADrive_data();
    void choosingADrive();

  private:  // NOLINT(readability-redundant-access-specifiers): ends the slots Qt Test runs
    QTemporaryDir m_root;
    std::string m_usb;   // a readable drive with a folder on it
    std::string m_card;  // a drive that cannot be read (it does not exist)
};

// Qt Test calls this before each test function and each data row. Repeating it is harmless, since
// creating folders that already exist counts as success. The card folder is deliberately not
// created.
void FolderPickerTest::init() {
    m_usb = bytesOf(m_root.filePath(QStringLiteral("usb")));
    m_card = bytesOf(m_root.filePath(QStringLiteral("card")));
    QVERIFY(QDir().mkpath(m_root.filePath(QStringLiteral("usb/Games"))));
    // A folder whose name is Latin-1, not UTF-8, with the game's Mods folder in it.
    std::error_code error;
    // Made from the raw bytes and not through QString, so that the name on disk keeps its single
    // byte E9.
    std::filesystem::create_directories(m_usb + "/Jeu\xE9/Mods", error);
    QVERIFY(!error);
}

void FolderPickerTest::namesItsListsAndStartsAtTheWorkingDirectory() {
    QWidget window;
    const FolderPicker picker(&window);
    QCOMPARE(picker.folderList()->objectName(), QStringLiteral("Dir1"));
    QCOMPARE(picker.driveList()->objectName(), QStringLiteral("Drive1"));
    QCOMPARE(picker.folderList()->parentWidget(), &window);
    QCOMPARE(canonical(picker.folder()), bytesOf(QDir::current().canonicalPath()));
    QCOMPARE(picker.driveList()->drive(), picker.driveList()->driveOf(picker.folder()));
}

void FolderPickerTest::choosingADrive_data() {
    // Byte arrays, because a QString column could not carry the name with the byte E9 unchanged.
    QTest::addColumn<QByteArray>("step");    // what the player does before choosing the usb drive
    QTest::addColumn<QByteArray>("folder");  // where the directory list stands afterwards
    QTest::addColumn<int>("changes");
    QTest::addColumn<int>("unreadable");
    QTest::newRow("a readable drive: its root") << QByteArray() << QByteArray("usb") << 1 << 0;
    QTest::newRow("back on a drive: the folder it last stood at")
        << QByteArray("usb/Games") << QByteArray("usb/Games") << 1 << 0;
    QTest::newRow("back on a drive: a folder named in 8 bits")
        << QByteArray("usb/Jeu\xE9/Mods") << QByteArray("usb/Jeu\xE9/Mods") << 1 << 0;
    // "start" is no folder name but stands for the folder the picker had at first, which the test
    // fills in.
    QTest::newRow("an unreadable drive: reported, the lists stay")
        << QByteArray("card") << QByteArray("start") << 0 << 1;
}

void FolderPickerTest::choosingADrive() {
    QFETCH(QByteArray, step);
    QFETCH(QByteArray, folder);
    QWidget window;
    FolderPicker picker(&window);
    DriveListBox* drives = picker.driveList();
    const std::string start = picker.folder();
    const std::string startDrive = drives->drive();
    // The starting drive has to be in the list as well, so that the test can leave the usb drive
    // and an unreadable choice has somewhere to return to.
    drives->setDriveSource([&] {
        return QList<DriveListBox::Drive>{{startDrive, QStringLiteral("start")},
                                          {m_usb, QStringLiteral("usb")},
                                          {m_card, QStringLiteral("card")}};
    });
    QSignalSpy changes(&picker, &FolderPicker::folderChanged);
    QSignalSpy unreadable(&picker, &FolderPicker::folderUnreadable);
    const std::string root = bytesOf(m_root.path()) + '/';

    if (step.startsWith("usb/")) {
        // Go to the drive, walk to a folder on it and leave again, so that the picker has a place
        // to remember.
        drives->setDrive(m_usb);
        QVERIFY(picker.folderList()->setPath(root + step.toStdString()));
        drives->setDrive(startDrive);
        // Drops the reports of that preparation; only the return to the drive is counted.
        changes.clear();
        drives->setDrive(m_usb);
    } else {
        drives->setDrive(step == "card" ? m_card : m_usb);
    }

    const std::string expected = folder == "start" ? start : root + folder.toStdString();
    QCOMPARE(canonical(picker.folder()), canonical(expected));
    // After the unreadable card the drive list must be back in step with the folder, not left
    // showing the card.
    QCOMPARE(drives->drive(), drives->driveOf(picker.folder()));
    // QTEST compares with the column of that name in the current row, which holds an int, hence
    // the cast.
    QTEST(static_cast<int>(changes.count()), "changes");
    QTEST(static_cast<int>(unreadable.count()), "unreadable");
    if (!unreadable.isEmpty()) {
        const auto message = unreadable.front().front().value<std::string>();
        QVERIFY(message.find("card") != std::string::npos);
    }
    if (!changes.isEmpty()) {
        // The last report must carry the folder where the picker ended up.
        QCOMPARE(changes.back().front().value<std::string>(), picker.folder());
    }
}

QTEST_MAIN(FolderPickerTest)
#include "folder_picker_test.moc"
