/*
 * Tests the main window and its folder dialog from the outside: each test builds a Program over
 * temporary files, calls StartSwitcher(), works the real widgets, and then compares widgets,
 * files, tray record and messages. Messages and tray calls are recorded instead of shown, and the
 * file system can be told to fail. The settings text given to Program decides the course of
 * start-up: a stored folder lets it run straight through, while an empty first line opens a modal
 * dialog, whose answer must be queued beforehand.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/testing/recording_message_box.h"
#include "platform/widgets/dir_list_box.h"
#include "platform/widgets/drive_list_box.h"
#include "switcher/core/messages.h"
#include "switcher/core/tests/mods_folder.h"
#include "switcher/ui/Form2.h"
#include "switcher/ui/form1.h"
#include "switcher/ui/tests/fake_tray.h"

using switcher::form1;
using switcher::Form2;
namespace messages = switcher::messages;

namespace {

// A string view does not turn into a std::string by itself, and the expected message lists hold
// std::string.
std::string Text(std::string_view text) {
    return std::string(text);
}

// The controls the Tab key visits, in order, starting at `first`.
QStringList TabOrder(QWidget* first) {
    QStringList names;
    QWidget* widget = first;
    do {
        // The focus chain is a ring that also holds widgets Tab passes over, such as labels, so
        // the policy's Tab bit decides which names count. The loop tests at its end because it
        // starts on the very widget that stops it.
        if ((widget->focusPolicy() & Qt::TabFocus) != 0) {
            names << widget->objectName();
        }
        widget = widget->nextInFocusChain();
    } while (widget != first);
    return names;
}

// One switcher, as main() puts it together, over a temporary Mods folder.
struct Program {
    // The two texts are the raw contents of cons/stat.inf and cons/settings.ini. The default
    // settings hold a folder, so start-up asks nothing.
    explicit Program(const std::string& stateFile, const std::string& settingsFile = "C:\\BF\r\n",
                     bool trayAvailable = true)
        : mods(stateFile, settingsFile),
          switcher(mods.files, "help@example.org"),
          tray(trayAvailable),
          window(switcher, messageBox, [this] { ++programEnds; }) {
        // Set here so that the tray is in place before a test calls StartSwitcher(), which adds
        // the icon.
        window.setTray(&tray);
    }

    // Runs `answer` on the modal dialog once it is open.
    void whenDialogOpens(std::function<void(Form2&)> answer) {
        // The timer fires in the next event loop to run, which is the modal dialog's own, so this
        // must be called before the code that opens the dialog. With nothing queued, that loop
        // would wait for a player. A failed check in here leaves only the lambda, so the test also
        // has to look at dialogWasModal afterwards.
        QTimer::singleShot(0, [this, answer = std::move(answer)] {
            auto* dialog = qobject_cast<Form2*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            dialogWasModal = true;
            answer(*dialog);
        });
    }

    // The order of the members matters: the switcher works on mods.files, and the window on the
    // switcher, the message box, the tray and the counter. Declared last, the window is built
    // after all of them and destroyed before them.
    switcher::testing::ModsFolder mods;
    switcher::Switcher switcher;
    platform::testing::RecordingMessageBox messageBox;
    switcher::testing::FakeTray tray;
    int programEnds = 0;
    bool dialogWasModal = false;
    form1 window;
};

}  // namespace

// QtTest runs the private slots as tests. One ending in _data fills a table first, and its
// namesake then runs once for each row.
class Form1Test final : public QObject {
    Q_OBJECT

  private slots:
    void startUp_data();
    void startUp();
    void startUpOutsideTheModsFolderEnds();
    void startUpWithoutStoredFolderAsksModally_data();
    void startUpWithoutStoredFolderAsksModally();
    void windowLayout();
    void optionButtonsSwitch_data();
    void optionButtonsSwitch();
    void clickingTheInstalledSetDoesNothing();
    void failedSwitchShowsTheInstalledSet();
    void trayCommandsSwitch();
    void checkBoxesStoreFlags();
    void minimisingHidesOnlyWithATrayIcon();
    void exitRemovesTheIcon();
    void setupOpensTheDialogModelessly();
    void dialogCloseBoxUnloads();
    void dialogLayout();
    void dialogThatCannotSaveStaysOpen();
    void dialogDriveChoiceMovesTheFolderList();
};

// A full state line has three digits: the set (1 unpure, 0 pure), the RTR box and the SW box. So
// "100" is unpure with nothing ticked, and "011" is pure with both ticked.
void Form1Test::startUp_data() {
    QTest::addColumn<QString>("stateFile");
    QTest::addColumn<bool>("pureView");
    QTest::addColumn<bool>("rtrChecked");
    QTest::addColumn<bool>("swChecked");
    QTest::addColumn<QString>("stateFileAfter");
    QTest::addColumn<QString>("tooltip");

    QTest::newRow("unpure, nothing ticked: nothing rewritten")
        << "100\r\n"
        << false << false << false << "100\r\n"
        << "unpure";
    // Lines after the valid one do not survive: "extra" is gone once the file is written back.
    QTest::newRow("pure, both ticked") << "011\r\nextra\r\n"
                                       << true << true << true << "011\r\n"
                                       << "pure";
    QTest::newRow("last valid line wins and is written back") << "000\r\n011\r\n"
                                                              << true << true << true << "011\r\n"
                                                              << "pure";
    // With no valid line the set is unknown. The window falls back to the pure view with both
    // boxes ticked, the line written back has the two box digits only ("11"), and the tooltip
    // reads "unpure" although the view is pure.
    QTest::newRow("no valid line: pure view, both ticked, short lines")
        << "junk\r\n"
        << true << true << true << "11\r\n"
        << "unpure";
}

void Form1Test::startUp() {
    QFETCH(QString, stateFile);
    Program program(stateFile.toStdString());

    QVERIFY(program.window.StartSwitcher());

    QFETCH(bool, pureView);
    QCOMPARE(program.window.Option1->isChecked(), pureView);
    QCOMPARE(program.window.Option2->isChecked(), !pureView);
    // The popup menu offers only the set that the window does not show as installed.
    QCOMPARE(program.window.mpoppure->isVisible(), !pureView);
    QCOMPARE(program.window.mpopunpure->isVisible(), pureView);
    // QTEST compares with the named column of the current row, so these columns need no QFETCH.
    QTEST(program.window.Check1->isChecked(), "rtrChecked");
    QTEST(program.window.Check3->isChecked(), "swChecked");
    QTEST(QString::fromStdString(program.mods.stateFile()), "stateFileAfter");
    QTEST(QString::fromStdString(program.tray.tooltip()), "tooltip");
    QVERIFY(program.window.isVisible());
    // The stored folder comes back without its line end: "C:\BF\r\n" gives "C:\BF".
    QCOMPARE(program.switcher.GameDir(), std::string("C:\\BF"));
    QVERIFY(program.messageBox.texts().empty());
    // Start-up only reads which set is installed; it copies no script, not even in the unpure row.
    QCOMPARE(program.mods.base(), std::string("original bf1942"));
}

void Form1Test::startUpOutsideTheModsFolderEnds() {
    Program program("000\r\n");
    // Removed after Program has written its files there and before StartSwitcher(), which is what
    // checks the place.
    std::filesystem::remove_all(program.mods.folder.path() / "cons");

    // False means that start-up was given up: one message, no window and no icon.
    QVERIFY(!program.window.StartSwitcher());

    QCOMPARE(program.messageBox.texts(),
             std::vector<std::string>{Text(messages::kNotInModsFolder)});
    QVERIFY(!program.window.isVisible());
    QVERIFY(!program.tray.isShown());
}

// Only the first line of the settings counts. The last row has a folder on its second line and is
// asked all the same.
void Form1Test::startUpWithoutStoredFolderAsksModally_data() {
    QTest::addColumn<QString>("settingsFile");
    QTest::addColumn<bool>("pressOk");
    QTest::newRow("empty first line, Cancel") << "\r\n" << false;
    QTest::newRow("no line at all, Cancel") << "" << false;
    QTest::newRow("empty first line, Ok") << "\r\nC:\\ignored\r\n" << true;
}

void Form1Test::startUpWithoutStoredFolderAsksModally() {
    QFETCH(QString, settingsFile);
    QFETCH(bool, pressOk);
    Program program("100\r\n", settingsFile.toStdString());
    // Starts as true so that the check below fails if the dialog never opens and the lambda never
    // runs.
    bool windowShownBeforeDialog = true;
    program.whenDialogOpens([&](Form2& dialog) {
        windowShownBeforeDialog = program.window.isVisible();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose Directory"));
        (pressOk ? dialog.Command1 : dialog.Command2)->click();
    });

    // Returns only after the queued answer has closed the dialog, so the window and the icon can
    // be checked straight away.
    QVERIFY(program.window.StartSwitcher());

    QVERIFY(program.dialogWasModal);
    QVERIFY(!windowShownBeforeDialog);
    QVERIFY(program.window.isVisible());
    QVERIFY(program.tray.isShown());
    // The folder list starts in the working directory, so that is what an untouched Ok reports.
    const std::string workingFolder = std::filesystem::current_path().string();
    if (pressOk) {
        // Ok without touching the lists stores the working directory, as one line.
        QCOMPARE(program.switcher.GameDir(), workingFolder);
        QCOMPARE(program.mods.folder.readFile("cons/settings.ini"), workingFolder + "\r\n");
    } else {
        // Cancel leaves the folder empty and the file as it was, yet start-up still finishes with
        // the window and the icon in place.
        QCOMPARE(program.switcher.GameDir(), std::string());
        QCOMPARE(program.mods.folder.readFile("cons/settings.ini"), settingsFile.toStdString());
    }
}

void Form1Test::windowLayout() {
    Program program("000\r\n");
    QVERIFY(program.window.StartSwitcher());
    form1& w = program.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("TK"));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!w.windowIcon().isNull());
    // Measured on the central widget, which leaves out the menu bar, as that bar's height depends
    // on the desktop's style.
    QCOMPARE(w.centralWidget()->size(), QSize(118, 39));
    QCOMPARE(w.Option2->geometry(), QRect(0, 16, 17, 13));
    QCOMPARE(w.Check1->geometry(), QRect(72, 0, 17, 17));
    QCOMPARE(w.Label4->text(), QStringLiteral("Torvane"));
    QCOMPARE(w.Label1->text(), QStringLiteral("RTR"));
    QCOMPARE(w.Label2->text(), QStringLiteral("SW"));
    QCOMPARE(w.Label3->text(), QStringLiteral("Pure"));
    // Tab starts with the check boxes although they stand to the right: Check1 is at x 72, Option2
    // at x 0.
    QCOMPARE(TabOrder(w.Check1), (QStringList{"Check1", "Check3", "Option1", "Option2"}));
    QCOMPARE(w.msetup->text(), QStringLiteral("&Setup"));
    QStringList popup;
    // The separator is written as "-" so that one comparison covers the entries, their order and
    // the place of the line.
    for (QAction* action : w.mpopupsys->actions()) {
        popup << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    QCOMPARE(popup, (QStringList{"&pure", "&Torvane", "-", "&exit"}));
    // With the tray icon as the way back, the window has no taskbar button of its own.
    QVERIFY(w.parentWidget() != nullptr);
}

// A script file is compared by its text: "unbf.con" or "purebf.con" marks an installed script,
// "original xpack1" one left alone. An expansion is switched only if its box is ticked, and of a
// full state line only the first digit changes: "010" becomes "110" and "100" becomes "000".
void Form1Test::optionButtonsSwitch_data() {
    QTest::addColumn<QString>("stateFile");
    QTest::addColumn<bool>("clickPure");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("rtr");
    QTest::addColumn<QString>("stateFileAfter");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("Torvane with RTR ticked") << "010\r\n"
                                             << false << "unbf.con"
                                             << "unx1.con"
                                             << "110\r\n"
                                             << "Unpure";
    QTest::newRow("pure with nothing ticked") << "100\r\n"
                                              << true << "purebf.con"
                                              << "original xpack1"
                                              << "000\r\n"
                                              << "Pure";
    // Start-up shows the pure view for an unreadable state, so Torvane can still be clicked. Both
    // boxes are ticked by then, hence "111".
    QTest::newRow("Torvane with the mode unknown installs it, with both boxes ticked")
        << "junk\r\n"
        << false << "unbf.con"
        << "unx1.con"
        << "111\r\n"
        << "Unpure";
}

void Form1Test::optionButtonsSwitch() {
    QFETCH(QString, stateFile);
    QFETCH(bool, clickPure);
    Program program(stateFile.toStdString());
    QVERIFY(program.window.StartSwitcher());

    // Each row clicks the button that start-up left off; one already on would not change.
    QRadioButton* button = clickPure ? program.window.Option1 : program.window.Option2;
    QTest::mouseClick(button, Qt::LeftButton);

    QVERIFY(button->isChecked());
    QTEST(QString::fromStdString(program.mods.base()), "base");
    QTEST(QString::fromStdString(program.mods.rtr()), "rtr");
    QTEST(QString::fromStdString(program.mods.stateFile()), "stateFileAfter");
    // The capital letter tells a switch from start-up: start-up sets "pure" or "unpure", a switch
    // "Pure" or "Unpure".
    QTEST(QString::fromStdString(program.tray.tooltip()), "tooltip");
    QVERIFY(program.messageBox.texts().empty());
    QCOMPARE(program.window.mpoppure->isVisible(), !clickPure);
}

void Form1Test::clickingTheInstalledSetDoesNothing() {
    Program program("000\r\n");
    QVERIFY(program.window.StartSwitcher());
    QTest::mouseClick(program.window.Option1, Qt::LeftButton);
    QVERIFY(program.messageBox.texts().empty());
    // The one entry is start-up's own; a switch would have added a second.
    QCOMPARE(program.tray.tooltips(), std::vector<std::string>{"pure"});
    QCOMPARE(program.mods.base(), std::string("original bf1942"));
}

// In "011" the SW box is ticked, so switching needs the xpack2 folder. Start-up does not, and
// succeeds without it.
void Form1Test::failedSwitchShowsTheInstalledSet() {
    Program program("011\r\n");
    std::filesystem::remove_all(program.mods.folder.path() / "xpack2");
    QVERIFY(program.window.StartSwitcher());

    QTest::mouseClick(program.window.Option2, Qt::LeftButton);

    QCOMPARE(program.messageBox.texts(),
             std::vector<std::string>{Text(messages::kCheckYourOptions)});
    // The click itself had moved the mark to Option2, so the window has to move it back.
    QVERIFY(program.window.Option1->isChecked());
    QVERIFY(!program.window.mpoppure->isVisible());
    QCOMPARE(program.tray.tooltip(), std::string("Pure"));
    // The main script could have been replaced, as only xpack2 is gone, but a failed switch must
    // leave it and the state line as they were.
    QCOMPARE(program.mods.base(), std::string("original bf1942"));
    QCOMPARE(program.mods.stateFile(), std::string("011\r\n"));
}

void Form1Test::trayCommandsSwitch() {
    Program program("000\r\n");
    QVERIFY(program.window.StartSwitcher());

    // triggered directly, the menu entry needs no open popup menu, and the option button must
    // follow as if it had been clicked.
    program.window.mpopunpure->trigger();
    QCOMPARE(program.mods.base(), std::string("unbf.con"));
    QVERIFY(program.window.Option2->isChecked());
    QCOMPARE(program.tray.tooltip(), std::string("Unpure"));

    // The state file changed behind the switcher's back: the command is refused.
    program.mods.folder.writeFile("cons/stat.inf", "000\r\n");
    // The file now says pure while the installed script is still "unbf.con". The command goes by
    // the file: it reports that pure is already there, turns the window and the tooltip to pure,
    // and copies nothing.
    program.window.mpoppure->trigger();
    QCOMPARE(program.messageBox.take(), std::vector<std::string>{Text(messages::kAlreadyPure)});
    QVERIFY(program.window.Option1->isChecked());
    QCOMPARE(program.tray.tooltip(), std::string("Pure"));
    QCOMPARE(program.mods.base(), std::string("unbf.con"));
}

void Form1Test::checkBoxesStoreFlags() {
    Program program("000\r\n");
    QVERIFY(program.window.StartSwitcher());
    QTest::mouseClick(program.window.Check1, Qt::LeftButton);
    // Ticking RTR sets the second digit only: "000" becomes "010".
    QCOMPARE(program.mods.stateFile(), std::string("010\r\n"));
    QTest::mouseClick(program.window.Option2, Qt::LeftButton);
    // The switch follows the stored flags: RTR is on, so its script is replaced, while SW is off
    // and xpack2 keeps its original.
    QCOMPARE(program.mods.rtr(), std::string("unx1.con"));
    QCOMPARE(program.mods.sw(), std::string("original xpack2"));
    QCOMPARE(program.mods.stateFile(), std::string("110\r\n"));

    // A flag that cannot be saved is reported and the box shows the flag as it still is.
    program.mods.files.failOn(platform::testing::FaultyFileSystem::Operation::StageBytes, 1,
                              platform::error_number::DiskFull);
    QTest::mouseClick(program.window.Check3, Qt::LeftButton);
    // Exactly one message: turning the box back off must not count as another click and try to
    // save again.
    QCOMPARE(program.messageBox.texts().size(), std::size_t{1});
    QVERIFY(!program.window.Check3->isChecked());
    QCOMPARE(program.mods.stateFile(), std::string("110\r\n"));
}

void Form1Test::minimisingHidesOnlyWithATrayIcon() {
    for (const bool trayAvailable : {true, false}) {
        // The tray's availability is fixed when it is built, so each case needs a Program of its
        // own.
        Program program("000\r\n", "C:\\BF\r\n", trayAvailable);
        QVERIFY(program.window.StartSwitcher());
        QCOMPARE(program.tray.isShown(), trayAvailable);
        // The window has a parent only while the tray icon is there, which keeps it off the
        // taskbar.
        QCOMPARE(program.window.parentWidget() != nullptr, trayAvailable);
        program.window.setWindowState(Qt::WindowMinimized);
        // Without an icon the window must stay visible, merely minimised, since nothing else could
        // bring it back.
        QCOMPARE(program.window.isVisible(), !trayAvailable);
        if (trayAvailable) {
            program.window.RestoreWindow();
            QVERIFY(program.window.isVisible());
            // Being visible is not enough: a window shown again with its minimised state kept
            // would still be out of sight.
            QVERIFY(!program.window.isMinimized());
        }
    }
}

void Form1Test::exitRemovesTheIcon() {
    Program program("000\r\n");
    QVERIFY(program.window.StartSwitcher());
    program.window.mpopexit->trigger();
    // Counts of one show that ending the program neither removes the icon twice nor reports the
    // end twice, whichever way it was asked for.
    QCOMPARE(program.tray.removals(), 1);
    QCOMPARE(program.programEnds, 1);

    // The close box must end the program just as the menu's exit does. It gets a fresh Program
    // because the first one has already ended.
    Program closing("000\r\n");
    QVERIFY(closing.window.StartSwitcher());
    closing.window.close();
    QCOMPARE(closing.tray.removals(), 1);
    QCOMPARE(closing.programEnds, 1);
}

void Form1Test::setupOpensTheDialogModelessly() {
    Program program("000\r\n");
    QVERIFY(program.window.StartSwitcher());
    program.window.msetup->trigger();
    Form2* dialog = program.window.gameDirDialog();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    // Opened from the menu, the dialog must not block the main window, unlike the one that
    // start-up opens.
    QVERIFY(!dialog->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // The main window keeps working while the dialog is open.
    QTest::mouseClick(program.window.Option2, Qt::LeftButton);
    QCOMPARE(program.mods.base(), std::string("unbf.con"));

    // Moving into a folder reports the change; Ok stores it as the one line of the file.
    const QString cons = QString::fromStdString((program.mods.folder.path() / "cons").string());
    // setPath() moves the list as a double click would, so the label must follow without further
    // help.
    QVERIFY(dialog->Dir1->setPath(cons));
    QCOMPARE(dialog->Label1->text(), cons);
    dialog->Command1->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(program.mods.folder.readFile("cons/settings.ini"), cons.toStdString() + "\r\n");
    QCOMPARE(program.switcher.GameDir(), cons.toStdString());

    // A hidden dialog comes back as it was left.
    program.window.msetup->trigger();
    // The same object as before: Ok only hid it, so its folder list still stands in cons.
    QCOMPARE(program.window.gameDirDialog(), dialog);
    QCOMPARE(dialog->Dir1->path(), cons);
    dialog->Command2->click();
    // Cancel writes nothing, so the file keeps the folder stored by the earlier Ok.
    QCOMPARE(program.mods.folder.readFile("cons/settings.ini"), cons.toStdString() + "\r\n");
}

void Form1Test::dialogCloseBoxUnloads() {
    Program program("000\r\n");
    QVERIFY(program.window.StartSwitcher());
    program.window.msetup->trigger();
    // A QPointer turns null when its object is deleted, so it can be checked after the dialog is
    // gone.
    QPointer<Form2> dialog = program.window.gameDirDialog();
    const QString cons = QString::fromStdString((program.mods.folder.path() / "cons").string());
    QVERIFY(dialog->Dir1->setPath(cons));
    dialog->close();
    // The dialog is deleted through a posted event and no event loop runs here, so that event has
    // to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog.isNull());
    // The close box stores nothing, although the list had moved to cons.
    QCOMPARE(program.mods.folder.readFile("cons/settings.ini"), std::string("C:\\BF\r\n"));

    program.window.msetup->trigger();
    QVERIFY(program.window.gameDirDialog() != nullptr);
    // A newly made dialog starts in the working directory again and not in cons, where the old one
    // stood.
    QCOMPARE(program.window.gameDirDialog()->Dir1->path(),
             QString::fromStdString(std::filesystem::current_path().string()));
}

void Form1Test::dialogLayout() {
    Program program("000\r\n");
    QVERIFY(program.window.StartSwitcher());
    program.window.msetup->trigger();
    Form2& dialog = *program.window.gameDirDialog();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose Directory"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(dialog.size(), QSize(180, 226));
    QCOMPARE(dialog.Label1->text(), QStringLiteral("Please choose your directory"));
    QCOMPARE(dialog.Label1->geometry(), QRect(8, 0, 161, 41));
    QCOMPARE(dialog.Dir1->geometry(), QRect(24, 48, 129, 126));
    QCOMPARE(dialog.Command1->text(), QStringLiteral("Ok"));
    QCOMPARE(dialog.Command2->text(), QStringLiteral("Cancel"));
    // Cancel ends at x 153 (88 + 65), level with the folder list's right edge (24 + 129), and at y
    // 225, just inside the height of 226.
    QCOMPARE(dialog.Command2->geometry(), QRect(88, 200, 65, 25));
    // With a default button, Return pressed in one of the lists would press it.
    QVERIFY(!dialog.Command1->isDefault() && !dialog.Command2->isDefault());
    QCOMPARE(TabOrder(dialog.Drive1), (QStringList{"Drive1", "Dir1", "Command1", "Command2"}));
}

void Form1Test::dialogThatCannotSaveStaysOpen() {
    Program program("000\r\n");
    QVERIFY(program.window.StartSwitcher());
    program.window.msetup->trigger();
    Form2& dialog = *program.window.gameDirDialog();
    // Set only now, so that the failure meets the save made by Ok and nothing that start-up
    // writes.
    program.mods.files.failOn(platform::testing::FaultyFileSystem::Operation::StageBytes, 1,
                              platform::error_number::DiskFull);
    dialog.Command1->click();
    QCOMPARE(program.messageBox.texts().size(), std::size_t{1});
    // rfind() with position 0 tests for a prefix, so whatever follows the fixed text is not
    // compared.
    QVERIFY(program.messageBox.texts().front().rfind(messages::kCannotSaveGameDir, 0) == 0);
    QVERIFY(dialog.isVisible());
    // The failed save must leave the old folder in the file, and the open dialog lets the player
    // try again.
    QCOMPARE(program.mods.folder.readFile("cons/settings.ini"), std::string("C:\\BF\r\n"));
}

void Form1Test::dialogDriveChoiceMovesTheFolderList() {
    Program program("000\r\n");
    // The working directory is the temporary Mods folder here, so the usb folder made below lies
    // at home + "/usb".
    const QString home = QString::fromStdString(std::filesystem::current_path().string());
    const QString usb = home + "/usb";
    const QString card = home + "/card";
    // Only usb is made. Nothing exists at card, which makes it the drive that cannot be read.
    program.mods.folder.makeFolder("usb/Games");
    QVERIFY(program.window.StartSwitcher());
    program.window.msetup->trigger();
    Form2& dialog = *program.window.gameDirDialog();
    dialog.Drive1->setDriveSource([&] {
        return QList<platform::DriveListBox::Drive>{{"/", "/"}, {usb, usb}, {card, card}};
    });
    // The new source counts only once the list has been read again.
    dialog.Drive1->refreshDrives();

    // Another drive: the folder list moves there and reports it, which updates the label.
    dialog.Drive1->setDrive(usb);
    QCOMPARE(dialog.Dir1->path(), usb);
    QCOMPARE(dialog.Label1->text(), usb);
    QCOMPARE(dialog.selectedFolder(), usb);

    // A drive that cannot be read (an empty card reader): a message, and nothing moves.
    dialog.Drive1->setDrive(card);
    QCOMPARE(program.messageBox.texts().size(), std::size_t{1});
    QCOMPARE(dialog.Dir1->path(), usb);
    // The drive list goes back to usb too, so that both lists agree on where they are.
    QCOMPARE(dialog.Drive1->drive(), usb);

    // Back on the first drive, the list returns to the folder it had there.
    dialog.Drive1->setDrive("/");
    // The list stood in home before it moved to usb, so "/" leads back there and not to the root.
    QCOMPARE(dialog.Dir1->path(), home);
}

// Makes the QApplication that widgets need and runs the tests. The class is declared in a source
// file, so its moc output has to be included below.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
