/*
 * Drives the real main window and game-folder dialog with clicks, keys and triggered actions, then
 * checks the widgets, the files on disk, the messages and the tray's log. Each test builds a
 * Program, which joins the real switcher, logic and window with a temporary folder, a recording
 * message box and a fake tray. Nothing is shown until the test calls start() on the logic. Tests
 * find controls by object name, so renaming a control in the window breaks them at run time and
 * not at compile time.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "switcher/core/main_window_logic.h"
#include "switcher/core/messages.h"
#include "switcher/core/testing/fake_views.h"
#include "switcher/core/testing/mods_folder.h"
#include "switcher/qt/game_folder_dialog.h"
#include "switcher/qt/main_window.h"
#include "ui/core/testing/recording_message_box.h"
#include "ui/qt/dir_list_box.h"
#include "ui/qt/drive_list_box.h"
#include "ui/qt/folder_label.h"
#include "ui/qt/testing/program_text_compare.h"

using switcher::qt::GameFolderDialog;
using switcher::qt::MainWindow;
namespace messages = switcher::messages;

namespace {

// The message constants are compared with vectors of std::string, which a string_view does not
// convert to by itself.
std::string Text(std::string_view text) {
    return std::string(text);
}

// The controls the Tab key visits, in order, starting at `first`.
QStringList TabOrder(QWidget* first) {
    // The focus chain is a ring, so the walk ends when it is back at `first`. The condition stands
    // at the end of the loop because at the start it would be false at once and the list would
    // stay empty. Widgets that Tab passes over, such as labels, are in the ring too and are left
    // out by their focus policy.
    QStringList names;
    QWidget* widget = first;
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) != 0) {
            names << widget->objectName();
        }
        widget = widget->nextInFocusChain();
    } while (widget != first);
    return names;
}

// A control of a window, found by its object name.
template <typename Control>
Control* child(const QObject* window, const char* name) {
    auto* control = window->findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr) {
        // Ends the whole run, since the callers use the result without a null check.
        qFatal("no control %s", name);
    }
    return control;
}

// One switcher, as main() puts it together, over a temporary Mods folder, with a fake tray.
struct Program {
    // The default settings file names a folder in its first line, so start() does not stop at the
    // modal dialog. The state file is one line of digits: the script set (0 pure, 1 unpure), then
    // RTR, then SW, so "110" is unpure with RTR ticked and SW not.
    explicit Program(const std::string& stateFile, const std::string& settingsFile = "C:\\BF\r\n",
                     bool trayAvailable = true)
        : mods(stateFile, settingsFile),
          switcher(mods.files, "help@example.org"),
          tray(trayLog),
          window(messageBox),
          logic(switcher, window, &tray, [this] { ++programEnds; }) {
        tray.available = trayAvailable;
        // The window's click handlers use the logic pointer without a null check, so it is set
        // before a test can touch a control.
        window.setLogic(logic);
    }

    // Runs `answer` on the modal dialog once it is open.
    void whenDialogOpens(std::function<void(GameFolderDialog&)> answer) {
        // Call this before the step that opens the dialog: exec() does not return until the dialog
        // closes, so the answer has to be waiting already. The zero timer fires in the event loop
        // that exec() runs.
        QTimer::singleShot(0, [this, answer = std::move(answer)] {
            auto* dialog = qobject_cast<GameFolderDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            // Shows the test that the answer really ran. A failed check inside this function
            // leaves only the function, not the test that queued it.
            dialogWasModal = true;
            answer(*dialog);
        });
    }

    QRadioButton* option(const char* name) const { return child<QRadioButton>(&window, name); }
    QCheckBox* box(const char* name) const { return child<QCheckBox>(&window, name); }
    QAction* action(const char* name) const { return child<QAction>(&window, name); }
    GameFolderDialog& dialog() const {
        if (window.gameFolderDialog() == nullptr) {
            // The dialog is made when it is first opened and is gone after its close box, so a
            // test must open it before asking for it.
            qFatal("the game-folder dialog is not loaded");
        }
        return *window.gameFolderDialog();
    }

    // Members are built in this order: the switcher works on the files of `mods`, the tray is
    // given its log, and `logic` comes last because it is given the switcher, the window and the
    // tray. They are destroyed in the reverse order.
    switcher::test_support::ModsFolder mods;
    switcher::Switcher switcher;
    ui::test_support::RecordingMessageBox messageBox;
    switcher::test_support::Log trayLog;
    switcher::test_support::FakeTrayIcon tray;
    int programEnds = 0;
    bool dialogWasModal = false;
    MainWindow window;
    switcher::MainWindowLogic logic;
};

// Reads the log backwards, so the newest text wins, whether the icon was added with it or given it
// later. With "tray: add pure" followed by "tray: tooltip Unpure" the result is "Unpure"; an empty
// log gives an empty string.
std::string tooltip(const switcher::test_support::Log& log) {
    // The index is unsigned, so it is tested before it is lowered: a log of three lines visits 2,
    // 1 and 0, and an empty one visits nothing.
    for (std::size_t i = log.size(); i-- > 0;) {
        const std::string& line = log[i];
        for (const std::string prefix : {"tray: tooltip ", "tray: add "}) {
            if (line.rfind(prefix, 0) == 0) {
                return line.substr(prefix.size());
            }
        }
    }
    return "";
}

}  // namespace

// What the widgets do themselves: their layout, the player's clicks reaching the logic, the
// controls set from code without reporting clicks, the dialog's modal and modeless openings.
// What each event decides is tested with fake views in switcher/core/tests.
class MainWindowTest final : public QObject {
    Q_OBJECT

  private slots:
    // QtTest runs each private slot as a test, except that a slot ending in _data supplies the
    // rows for the slot of the same name without the ending. Renaming one of a pair means renaming
    // the other.
    void startUpSetsTheControls_data();
    void startUpSetsTheControls();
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
    void trayRequestsRestoreAndOpenTheMenu();
    void mouseMovesOverTheWindowAreNotTrayClicks();
    void exitAndCloseEndTheProgram();
    void setupOpensTheDialogModelessly();
    void dialogCloseBoxUnloads();
    void dialogLayout();
    void dialogThatCannotSaveStaysOpen();
    void dialogKeysPressOnlyTheFocusedButton();
    void dialogDriveChoiceMovesTheFolderList();
    void dialogStoresAnEightBitFolderByteForByte_data();
    void dialogStoresAnEightBitFolderByteForByte();
};

// A command is offered in the tray menu only for the set that is not installed, so the two
// "offered" columns are the reverse of the "on" columns unless no set is known.
void MainWindowTest::startUpSetsTheControls_data() {
    QTest::addColumn<QString>("stateFile");
    QTest::addColumn<bool>("pureOn");
    QTest::addColumn<bool>("unpureOn");
    QTest::addColumn<bool>("pureOffered");
    QTest::addColumn<bool>("unpureOffered");
    QTest::addColumn<bool>("rtrChecked");
    QTest::addColumn<bool>("swChecked");
    QTest::addColumn<QString>("stateFileAfter");

    QTest::newRow("unpure, nothing ticked: nothing rewritten")
        << "100\r\n"
        << false << true << true << false << false << false << "100\r\n";
    QTest::newRow("pure, both ticked")
        << "011\r\n"
        << true << false << false << true << true << true << "011\r\n";
    // With no known set there is no first digit to write, so the line afterwards holds the two box
    // digits alone: "11" and not "011".
    QTest::newRow("no valid line: no set, both offered, both ticked, short lines")
        << "junk\r\n"
        << false << false << true << true << true << true << "11\r\n";
}

void MainWindowTest::startUpSetsTheControls() {
    QFETCH(QString, stateFile);
    Program program(stateFile.toStdString());

    QVERIFY(program.logic.start());

    QTEST(program.option("Option1")->isChecked(), "pureOn");
    QTEST(program.option("Option2")->isChecked(), "unpureOn");
    // An action's visibility is its own flag, which holds while the menu is closed, so the menu
    // need not be opened to check what it offers.
    QTEST(program.action("mpoppure")->isVisible(), "pureOffered");
    QTEST(program.action("mpopunpure")->isVisible(), "unpureOffered");
    QTEST(program.box("Check1")->isChecked(), "rtrChecked");
    QTEST(program.box("Check3")->isChecked(), "swChecked");
    QTEST(QString::fromStdString(program.mods.stateFile()), "stateFileAfter");
    QVERIFY(program.window.isVisible());
    QVERIFY(program.logic.trayShown());
    QVERIFY(program.messageBox.texts().empty());
}

void MainWindowTest::startUpOutsideTheModsFolderEnds() {
    Program program("000\r\n");
    // Taken away after the temporary folder is complete and before start(), so the missing folder
    // is what start() meets.
    std::filesystem::remove_all(program.mods.folder.path() / "cons");

    QVERIFY(!program.logic.start());

    QCOMPARE(program.messageBox.texts(),
             std::vector<std::string>{Text(messages::kNotInModsFolder)});
    // The refusal leaves no trace on the screen: neither a window nor a line in the tray's log.
    QVERIFY(!program.window.isVisible());
    QVERIFY(program.trayLog.empty());
}

void MainWindowTest::startUpWithoutStoredFolderAsksModally_data() {
    QTest::addColumn<QString>("settingsFile");
    QTest::addColumn<bool>("pressOk");
    QTest::newRow("empty first line, Cancel") << "\r\n" << false;
    // The second line must be passed over: only the first one counts as the stored folder, and it
    // is empty here.
    QTest::newRow("empty first line, Ok") << "\r\nC:\\ignored\r\n" << true;
}

void MainWindowTest::startUpWithoutStoredFolderAsksModally() {
    QFETCH(QString, settingsFile);
    QFETCH(bool, pressOk);
    Program program("100\r\n", settingsFile.toStdString());
    // Starts as true, so the check below fails if the dialog's answer never runs.
    bool windowShownBeforeDialog = true;
    // The answer may refer to local variables because start() does not return until the modal
    // dialog has been answered.
    program.whenDialogOpens([&](GameFolderDialog& dialog) {
        windowShownBeforeDialog = program.window.isVisible();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose Directory"));
        child<QPushButton>(&dialog, pressOk ? "Command1" : "Command2")->click();
    });

    QVERIFY(program.logic.start());

    QVERIFY(program.dialogWasModal);
    QVERIFY(!windowShownBeforeDialog);
    QVERIFY(program.window.isVisible());
    QVERIFY(program.logic.trayShown());
    const std::string workingFolder = std::filesystem::current_path().string();
    if (pressOk) {
        // Ok without touching the lists stores the working directory, as one line.
        QCOMPARE(program.switcher.gameDir(), workingFolder);
        QCOMPARE(program.mods.folder.readFile("cons/settings.ini"), workingFolder + "\r\n");
    } else {
        QCOMPARE(program.switcher.gameDir(), std::string());
        // Cancel keeps the file as it was, and the program starts all the same, without a game
        // folder.
        QCOMPARE(program.mods.folder.readFile("cons/settings.ini"), settingsFile.toStdString());
    }
}

void MainWindowTest::windowLayout() {
    Program program("000\r\n");
    QVERIFY(program.logic.start());
    MainWindow& w = program.window;
    QCOMPARE(w.objectName(), QStringLiteral("form1"));
    QCOMPARE(w.windowTitle(), QStringLiteral("TK"));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!w.windowIcon().isNull());
    // The client area alone, without the menu bar: the window adds the menu bar's height to its
    // own size so that this area keeps its full 39 pixels.
    QCOMPARE(w.centralWidget()->size(), QSize(118, 39));
    QCOMPARE(program.option("Option2")->geometry(), QRect(0, 16, 17, 13));
    QCOMPARE(program.box("Check1")->geometry(), QRect(72, 0, 17, 17));
    // Each glyph fits its control, the 13-pixel Option2 and Check3 too.
    for (const char* name : {"Option1", "Option2"}) {
        QRadioButton* option = program.option(name);
        // The control itself is passed along because the style limits the glyph to the height of
        // the widget it is given. Without a widget it answers with the desktop's size, which may
        // be taller than the 13 pixels of Option2.
        QVERIFY2(option->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr,
                                              option) <= option->height(),
                 name);
    }
    for (const char* name : {"Check1", "Check3"}) {
        QCheckBox* box = program.box(name);
        QVERIFY2(
            box->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, box) <= box->height(),
            name);
    }
    QCOMPARE(program.box("Check3")->geometry(), QRect(72, 16, 17, 13));
    QCOMPARE(child<QLabel>(&w, "Label4")->text(), QStringLiteral("Torvane"));
    QCOMPARE(child<QLabel>(&w, "Label1")->text(), QStringLiteral("RTR"));
    QCOMPARE(child<QLabel>(&w, "Label2")->text(), QStringLiteral("SW"));
    QCOMPARE(child<QLabel>(&w, "Label3")->text(), QStringLiteral("Pure"));
    QCOMPARE(TabOrder(program.box("Check1")),
             (QStringList{"Check1", "Check3", "Option1", "Option2"}));
    QCOMPARE(program.action("msetup")->text(), QStringLiteral("&Setup"));
    QStringList popup;
    // Separators have no text to compare, so they stand in the list as "-".
    for (QAction* action : child<QMenu>(&w, "mpopupsys")->actions()) {
        popup << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    QCOMPARE(popup, (QStringList{"&pure", "&Torvane", "-", "&exit"}));
    QCOMPARE(program.action("msep")->isSeparator(), true);
    // With the tray icon as the way back, the window has no taskbar button of its own.
    QVERIFY(!w.hasTaskbarButton());
}

void MainWindowTest::optionButtonsSwitch_data() {
    QTest::addColumn<QString>("stateFile");
    QTest::addColumn<bool>("clickPure");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("rtr");
    QTest::addColumn<QString>("stateFileAfter");
    QTest::addColumn<QString>("tooltip");
    // The state starts as pure with RTR ticked ("010"), so the switch takes the RTR file along
    // with the base, and only the first digit of the line changes.
    QTest::newRow("Torvane with RTR ticked") << "010\r\n"
                                             << false << "unbf.con"
                                             << "unx1.con"
                                             << "110\r\n"
                                             << "Unpure";
    // RTR is not ticked here, so its file is not part of the switch: the base becomes the pure one
    // while the RTR file expected afterwards is still the unpure one.
    QTest::newRow("pure with nothing ticked") << "100\r\n"
                                              << true << "purebf.con"
                                              << "unx1.con"
                                              << "000\r\n"
                                              << "Pure";
}

void MainWindowTest::optionButtonsSwitch() {
    QFETCH(QString, stateFile);
    QFETCH(bool, clickPure);
    Program program(stateFile.toStdString());
    QVERIFY(program.logic.start());

    QRadioButton* button = program.option(clickPure ? "Option1" : "Option2");
    // A real click takes the player's whole path: the button turns on, its toggled signal reaches
    // the logic, and the logic switches the files.
    QTest::mouseClick(button, Qt::LeftButton);

    QVERIFY(button->isChecked());
    QTEST(QString::fromStdString(program.mods.base()), "base");
    QTEST(QString::fromStdString(program.mods.rtr()), "rtr");
    QTEST(QString::fromStdString(program.mods.stateFile()), "stateFileAfter");
    QTEST(QString::fromStdString(tooltip(program.trayLog)), "tooltip");
    QVERIFY(program.messageBox.texts().empty());
    // The command for the set now installed is hidden, so after a click on pure "mpoppure" must be
    // gone, and after a click on Torvane it must be there.
    QCOMPARE(program.action("mpoppure")->isVisible(), !clickPure);
}

void MainWindowTest::clickingTheInstalledSetDoesNothing() {
    Program program("000\r\n");
    QVERIFY(program.logic.start());
    // An option button that is already on does not toggle when clicked, so no signal reaches the
    // logic. The log then holds just the line from start-up.
    QTest::mouseClick(program.option("Option1"), Qt::LeftButton);
    QVERIFY(program.messageBox.texts().empty());
    QCOMPARE(program.trayLog, switcher::test_support::Log{"tray: add pure"});
    QCOMPARE(program.mods.base(), std::string("purebf.con"));
}

void MainWindowTest::failedSwitchShowsTheInstalledSet() {
    Program program("011\r\n");
    // SW is ticked in "011", so the switch needs this folder and fails without it. With SW
    // unticked its absence might go unnoticed.
    std::filesystem::remove_all(program.mods.folder.path() / "xpack2");
    QVERIFY(program.logic.start());

    QTest::mouseClick(program.option("Option2"), Qt::LeftButton);

    QCOMPARE(program.messageBox.texts(),
             std::vector<std::string>{Text(messages::kCheckYourOptions)});
    // The click itself had already turned Option2 on, so the window has to be put back. That is
    // done with the signals of Option1 blocked, otherwise the correction would count as the player
    // choosing pure.
    QVERIFY(program.option("Option1")->isChecked());
    QVERIFY(!program.option("Option2")->isChecked());
    QVERIFY(!program.action("mpoppure")->isVisible());
    // The capital letter matters: the icon is added with "pure", so "Pure" means that the tooltip
    // was set again after the failed switch.
    QCOMPARE(tooltip(program.trayLog), std::string("Pure"));
    QCOMPARE(program.mods.stateFile(), std::string("011\r\n"));
}

void MainWindowTest::trayCommandsSwitch() {
    Program program("000\r\n");
    QVERIFY(program.logic.start());

    // Each trigger uses the command on offer at that moment: unpure from a pure start, then pure
    // once the first switch has swapped the two.
    program.action("mpopunpure")->trigger();
    QCOMPARE(program.mods.base(), std::string("unbf.con"));
    QVERIFY(program.option("Option2")->isChecked());
    QCOMPARE(tooltip(program.trayLog), std::string("Unpure"));

    program.action("mpoppure")->trigger();
    QCOMPARE(program.mods.base(), std::string("purebf.con"));
    QVERIFY(program.option("Option1")->isChecked());
    QCOMPARE(tooltip(program.trayLog), std::string("Pure"));
    QVERIFY(program.messageBox.texts().empty());
}

void MainWindowTest::checkBoxesStoreFlags() {
    Program program("000\r\n");
    QVERIFY(program.logic.start());
    QTest::mouseClick(program.box("Check1"), Qt::LeftButton);
    // Ticking a box stores its digit at once, turning "000" into "010", without waiting for a
    // switch.
    QCOMPARE(program.mods.stateFile(), std::string("010\r\n"));
    QTest::mouseClick(program.option("Option2"), Qt::LeftButton);
    QCOMPARE(program.mods.rtr(), std::string("unx1.con"));
    // SW was left unticked, so its file stays pure while the base and RTR go over to the unpure
    // set.
    QCOMPARE(program.mods.sw(), std::string("purex2.con"));
    QCOMPARE(program.mods.stateFile(), std::string("110\r\n"));

    // A flag that cannot be saved is reported and the box shows the flag as it still is.
    program.mods.files.failOn(files::test_support::FaultyFileSystem::Operation::StageBytes, 1,
                              files::error_number::DiskFull);
    // Saved, this click would make the line "111". The box is already ticked on the screen when
    // the save fails, so the window must untick it again, and quietly, or the correction would
    // arrive as another click.
    QTest::mouseClick(program.box("Check3"), Qt::LeftButton);
    QCOMPARE(program.messageBox.texts().size(), std::size_t{1});
    QVERIFY(!program.box("Check3")->isChecked());
    QCOMPARE(program.mods.stateFile(), std::string("110\r\n"));
}

void MainWindowTest::minimisingHidesOnlyWithATrayIcon() {
    // Both cases need a Program of their own, since the tray's availability is settled before
    // start().
    for (const bool trayAvailable : {true, false}) {
        Program program("000\r\n", "C:\\BF\r\n", trayAvailable);
        QVERIFY(program.logic.start());
        QCOMPARE(program.logic.trayShown(), trayAvailable);
        QCOMPARE(!program.window.hasTaskbarButton(), trayAvailable);
        program.window.setWindowState(Qt::WindowMinimized);
        // Qt counts a minimised window as visible, so this tells hidden from merely minimised.
        // Without a tray icon a hidden window would leave the player no way back, and it also
        // keeps its taskbar button.
        QCOMPARE(program.window.isVisible(), !trayAvailable);
    }
}

void MainWindowTest::trayRequestsRestoreAndOpenTheMenu() {
    Program program("000\r\n");
    QVERIFY(program.logic.start());
    program.window.setWindowState(Qt::WindowMinimized);
    QVERIFY(!program.window.isVisible());

    // Calls the listener directly, as the fake tray has no clicks of its own. The window must come
    // back both shown and no longer minimised, since showing it alone would leave the minimised
    // state set.
    program.tray.requests->restoreAsked();
    QVERIFY(program.window.isVisible());
    QVERIFY(!program.window.isMinimized());

    auto* menu = child<QMenu>(&program.window, "mpopupsys");
    // The menu is opened without blocking, so the test goes on and can look at it while it is
    // open.
    program.tray.requests->menuAsked();
    QVERIFY(menu->isVisible());
    QVERIFY(program.action("mpopunpure")->isVisible());
    QVERIFY(!program.action("mpoppure")->isVisible());
    // Closes the popup, which would otherwise still be open when the window is destroyed.
    menu->hide();
}

// The tray's clicks come only through the tray icon: pointing at 514, 515 or 517 pixels in a
// wide window, the numbers of the shell's mouse messages, does nothing.
void MainWindowTest::mouseMovesOverTheWindowAreNotTrayClicks() {
    Program program("000\r\n");
    QVERIFY(program.logic.start());
    // Made wide enough that all three positions lie inside the window.
    program.window.resize(700, 100);
    for (const int x : {514, 515, 517}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 10),
                         program.window.mapToGlobal(QPointF(x, 10)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // Sent straight to the window and handled before the call returns, so any reaction would
        // already show in the checks below.
        QApplication::sendEvent(&program.window, &move);
    }
    QVERIFY(!child<QMenu>(&program.window, "mpopupsys")->isVisible());
    QCOMPARE(program.trayLog, switcher::test_support::Log{"tray: add pure"});
    QVERIFY(program.messageBox.texts().empty());
}

void MainWindowTest::exitAndCloseEndTheProgram() {
    Program program("000\r\n");
    QVERIFY(program.logic.start());
    program.action("mpopexit")->trigger();
    QCOMPARE(program.trayLog.back(), std::string("tray: remove"));
    // Counts the calls of the callback that ends the program: ending twice would give 2 and fail.
    QCOMPARE(program.programEnds, 1);

    // A fresh program, because the first one has already ended. Closing the window must lead to
    // the same result as the exit command: the icon removed and one end reported.
    Program closing("000\r\n");
    QVERIFY(closing.logic.start());
    closing.window.close();
    QCOMPARE(closing.trayLog.back(), std::string("tray: remove"));
    QCOMPARE(closing.programEnds, 1);
}

void MainWindowTest::setupOpensTheDialogModelessly() {
    Program program("000\r\n");
    QVERIFY(program.logic.start());
    program.action("msetup")->trigger();
    GameFolderDialog* dialog = &program.dialog();
    QCOMPARE(dialog->objectName(), QStringLiteral("Form2"));
    QVERIFY(dialog->isVisible());
    // From the menu the dialog is shown without blocking, which is why trigger() returns while it
    // is still open. At start-up the same dialog is run modally.
    QVERIFY(!dialog->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // The main window keeps working while the dialog is open.
    QTest::mouseClick(program.option("Option2"), Qt::LeftButton);
    QCOMPARE(program.mods.base(), std::string("unbf.con"));

    // Moving into a folder reports the change; Ok stores it as the one line of the file.
    const std::string cons = (program.mods.folder.path() / "cons").string();
    QVERIFY(child<ui::qt::DirListBox>(dialog, "Dir1")->setPath(cons));
    QCOMPARE(child<QLabel>(dialog, "Label1")->text().toStdString(), cons);
    QCOMPARE(dialog->logic().selectedFolder(), cons);
    child<QPushButton>(dialog, "Command1")->click();
    // Ok hides the dialog and does not destroy it, so the pointer taken above stays valid for the
    // rest of the test.
    QVERIFY(!dialog->isVisible());
    QCOMPARE(program.mods.folder.readFile("cons/settings.ini"), cons + "\r\n");
    QCOMPARE(program.switcher.gameDir(), cons);

    // A hidden dialog comes back as it was left.
    program.action("msetup")->trigger();
    // The same object, not a new one: the window makes a dialog only when it holds none.
    QCOMPARE(&program.dialog(), dialog);
    QCOMPARE(child<ui::qt::DirListBox>(dialog, "Dir1")->path(), cons);
    child<QPushButton>(dialog, "Command2")->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(program.mods.folder.readFile("cons/settings.ini"), cons + "\r\n");
}

void MainWindowTest::dialogCloseBoxUnloads() {
    Program program("000\r\n");
    QVERIFY(program.logic.start());
    program.action("msetup")->trigger();
    // A guarded pointer, which turns null when the dialog is destroyed; a plain one would dangle
    // after the close.
    QPointer<GameFolderDialog> dialog = &program.dialog();
    const std::string cons = (program.mods.folder.path() / "cons").string();
    QVERIFY(child<ui::qt::DirListBox>(dialog, "Dir1")->setPath(cons));
    dialog->close();
    // The dialog's deletion is deferred to the event loop, and none runs inside a test function,
    // so the pending deletions are carried out here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog.isNull());
    // The list had moved to another folder, yet closing stores nothing, just like Cancel.
    QCOMPARE(program.mods.folder.readFile("cons/settings.ini"), std::string("C:\\BF\r\n"));

    program.action("msetup")->trigger();
    // A new dialog starts in the working directory. The folder chosen in the destroyed one is
    // forgotten, unlike after Ok or Cancel, which keep the dialog and its place.
    QCOMPARE(child<ui::qt::DirListBox>(&program.dialog(), "Dir1")->path(),
             std::filesystem::current_path().string());
}

void MainWindowTest::dialogLayout() {
    Program program("000\r\n");
    QVERIFY(program.logic.start());
    program.action("msetup")->trigger();
    GameFolderDialog& dialog = program.dialog();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose Directory"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(dialog.size(), QSize(180, 226));
    auto* label = child<QLabel>(&dialog, "Label1");
    auto* ok = child<QPushButton>(&dialog, "Command1");
    auto* cancel = child<QPushButton>(&dialog, "Command2");
    QCOMPARE(label->text(), QStringLiteral("Please choose your directory"));
    QCOMPARE(label->geometry(), QRect(8, 0, 161, 41));
    // The parts line up: the list ends at 24 + 129 = 153 and Cancel at 88 + 65 = 153, so their
    // right edges agree. Vertically the label ends at 41, the list runs from 48 to 174 and the
    // button from 200 to 225, inside the height of 226.
    QCOMPARE(child<ui::qt::DirListBox>(&dialog, "Dir1")->geometry(), QRect(24, 48, 129, 126));
    QCOMPARE(ok->text(), QStringLiteral("Ok"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(cancel->geometry(), QRect(88, 200, 65, 25));
    // A default button would be pressed by Return from elsewhere in the dialog;
    // dialogKeysPressOnlyTheFocusedButton() relies on there being none.
    QVERIFY(!ok->isDefault() && !cancel->isDefault());
    QCOMPARE(TabOrder(child<ui::qt::DriveListBox>(&dialog, "Drive1")),
             (QStringList{"Drive1", "Dir1", "Command1", "Command2"}));
}

void MainWindowTest::dialogThatCannotSaveStaysOpen() {
    Program program("000\r\n");
    QVERIFY(program.logic.start());
    program.action("msetup")->trigger();
    GameFolderDialog& dialog = program.dialog();
    program.mods.files.failOn(files::test_support::FaultyFileSystem::Operation::StageBytes, 1,
                              files::error_number::DiskFull);
    child<QPushButton>(&dialog, "Command1")->click();
    QCOMPARE(program.messageBox.texts().size(), std::size_t{1});
    // Finding the text at position 0 means that the message begins with it. Whatever follows is
    // not compared.
    QVERIFY(program.messageBox.texts().front().rfind(messages::kCannotSaveGameDir, 0) == 0);
    // The dialog stays open with the player's choice, so Ok can be pressed again once there is
    // room on the disk.
    QVERIFY(dialog.isVisible());
    QCOMPARE(program.mods.folder.readFile("cons/settings.ini"), std::string("C:\\BF\r\n"));
}

void MainWindowTest::dialogKeysPressOnlyTheFocusedButton() {
    Program program("000\r\n");
    QVERIFY(program.logic.start());
    program.action("msetup")->trigger();
    GameFolderDialog& dialog = program.dialog();
    auto* ok = child<QPushButton>(&dialog, "Command1");
    auto* cancel = child<QPushButton>(&dialog, "Command2");
    auto* drives = child<ui::qt::DriveListBox>(&dialog, "Drive1");

    // There is no cancel button: Escape leaves the dialog open; with the focus on the drive
    // list, Return presses no button.
    drives->setFocus();
    // A plain QDialog closes on Escape, so this would fail if the dialog fell back to Qt's own key
    // handling.
    QTest::keyClick(drives, Qt::Key_Escape);
    QTest::keyClick(drives, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QCOMPARE(program.mods.folder.readFile("cons/settings.ini"), std::string("C:\\BF\r\n"));

    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(program.mods.folder.readFile("cons/settings.ini"), std::string("C:\\BF\r\n"));

    // Cancel only hid the dialog, so `dialog` and `ok` still refer to the live one when it is
    // opened again.
    program.action("msetup")->trigger();
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    // The folder list was never moved, so what Ok stores is the working directory it started in.
    QCOMPARE(program.mods.folder.readFile("cons/settings.ini"),
             QDir::toNativeSeparators(QDir::currentPath()).toStdString() + "\r\n");
}

void MainWindowTest::dialogDriveChoiceMovesTheFolderList() {
    Program program("000\r\n");
    const std::string home = std::filesystem::current_path().string();
    const std::string usb = home + "/usb";
    const std::string card = home + "/card";
    // Only the "usb" folder is made. "card" never exists on the disk, which is what makes it the
    // drive that cannot be read.
    program.mods.folder.makeFolder("usb/Games");
    QVERIFY(program.logic.start());
    program.action("msetup")->trigger();
    GameFolderDialog& dialog = program.dialog();
    auto* drives = child<ui::qt::DriveListBox>(&dialog, "Drive1");
    auto* folders = child<ui::qt::DirListBox>(&dialog, "Dir1");
    // Replaces the machine's real drives, so the result does not depend on where the test runs.
    // The new list is taken up by refreshDrives() below.
    drives->setDriveSource([&] {
        return QList<ui::qt::DriveListBox::Drive>{
            {"/", "/"}, {usb, QStringLiteral("usb")}, {card, QStringLiteral("card")}};
    });
    drives->refreshDrives();

    // Another drive: the folder list moves there and reports it, which updates the label.
    drives->setDrive(usb);
    QCOMPARE(folders->path(), usb);
    QCOMPARE(child<QLabel>(&dialog, "Label1")->text().toStdString(), usb);
    QCOMPARE(dialog.logic().selectedFolder(), usb);

    // A drive that cannot be read (an empty card reader): a message, and nothing moves.
    drives->setDrive(card);
    QCOMPARE(program.messageBox.texts().size(), std::size_t{1});
    QCOMPARE(folders->path(), usb);
    // The drive list goes back to the last drive that could be read, so it and the folder list
    // keep naming the same place.
    QCOMPARE(drives->drive(), usb);

    // Back on the first drive, the list returns to the folder it had there.
    drives->setDrive("/");
    // The folder remembered for "/" is the working directory, where the list stood before it went
    // to "usb", and not the root itself.
    QCOMPARE(folders->path(), home);
}

void MainWindowTest::dialogStoresAnEightBitFolderByteForByte_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    // The first two rows look the same on the screen but differ on the disk: one byte, E9, against
    // two, C3 A9. A folder stored from its displayed text would come out wrong for at least one of
    // them.
    QTest::newRow("Latin-1, not UTF-8") << QByteArray("Jeu\xE9") << QStringLiteral("Jeu\u00E9");
    QTest::newRow("UTF-8") << QByteArray("Jeu\xC3\xA9") << QStringLiteral("Jeu\u00E9");
    // The byte has no character to show, so the label spells it out as a backslash, an x and two
    // hex digits. The stored line must still hold the single byte 81.
    QTest::newRow("a byte no code page names")
        << QByteArray("Jeu\x81") << QStringLiteral("Jeu\\x81");
}

// The player walks into a game folder below a folder whose name is 8-bit text and presses Ok:
// the label shows it readably, and the stored line holds the folder's bytes.
void MainWindowTest::dialogStoresAnEightBitFolderByteForByte() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    Program program("000\r\n");
    program.mods.folder.makeFolder(name.toStdString() + "/Mods");
    QVERIFY(program.logic.start());
    program.action("msetup")->trigger();
    GameFolderDialog& dialog = program.dialog();
    auto* folders = child<ui::qt::DirListBox>(&dialog, "Dir1");
    const std::string top = program.mods.folder.path().string();
    QVERIFY(folders->setPath(top));

    // Opens a folder as a double click on its row would. The search starts below the row of the
    // current folder, because the rows down to there are the path that leads to it. Entries are
    // matched by their path in bytes, not by the text shown. The function returns right after the
    // signal, which may have refilled the list, and gives false if there is no such row.
    const auto enter = [folders](const std::string& target) {
        for (int row = folders->currentFolderRow() + 1; row < folders->count(); ++row) {
            if (folders->entryPath(row) == target) {
                emit folders->itemActivated(folders->item(row));
                return true;
            }
        }
        return false;
    };
    const std::string game = top + "/" + name.toStdString();
    QVERIFY(enter(game));
    QCOMPARE(folders->item(folders->currentFolderRow())->text(), shown);
    QVERIFY(enter(game + "/Mods"));

    const QString label = child<ui::qt::FolderLabel>(&dialog, "Label1")->text();
    // The label is compared as readable text, while the checks below compare bytes. The two forms
    // differ in every row, at least in type, and only the byte form may reach the settings file.
    QCOMPARE(label, QString::fromStdString(top) + "/" + shown + "/Mods");
    QCOMPARE(dialog.logic().selectedFolder(), game + "/Mods");
    child<QPushButton>(&dialog, "Command1")->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(program.messageBox.texts().size(), std::size_t{0});
    QCOMPARE(program.mods.folder.readFile("cons/settings.ini"), game + "/Mods\r\n");
    QCOMPARE(program.switcher.gameDir(), game + "/Mods");
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the test class, with its Q_OBJECT, is defined in a source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
