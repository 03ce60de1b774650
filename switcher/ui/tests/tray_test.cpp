/*
 * Runs the main window and its tray icon together and checks both ends: the records sent to the
 * notification area and the window's reaction to clicks. Program wires the real window, switcher
 * and TrayIcon over an area the test supplies. Most tests supply FakeNotificationArea, which keeps
 * every call for inspection, and send clicks to the window as posted events. The last test uses
 * the Qt area instead, so that a QSystemTrayIcon signal travels the whole way to the window.
 * StartSwitcher() has to run before the commands and clicks, except where a test adds the icon
 * itself.
 */
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest>
#include <vector>

#include "platform/notify_icon.h"
#include "platform/testing/recording_message_box.h"
#include "platform/widgets/qt_notification_area.h"
#include "switcher/core/messages.h"
#include "switcher/core/tests/mods_folder.h"
#include "switcher/ui/form1.h"
#include "switcher/ui/tray_icon.h"

using switcher::form1;

namespace {

// Stands in for the shell: records each call with the record's bytes as they were then.
class FakeNotificationArea final : public platform::NotificationArea {
  public:
    // TrayIcon reuses one record for all its calls, so the bytes are copied here; a kept reference
    // would show the latest tooltip in every call.
    struct Call {
        std::uint32_t message;
        std::array<std::uint8_t, sizeof(platform::NOTIFYICONDATA)> bytes;
    };

    bool IsAvailable() const override { return available; }
    bool Shell_NotifyIconA(std::uint32_t message, const platform::NOTIFYICONDATA& record) override {
        calls.push_back({message, platform::RecordBytes(record)});
        // Only NIM_ADD can be refused, and the attempt is recorded first, so a test can still
        // count it.
        return !(refusesIcons && message == platform::NIM_ADD);
    }
    bool SetForegroundWindow(std::uint32_t hWnd) override {
        foreground.push_back(hWnd);
        return true;
    }

    bool available = true;
    bool refusesIcons = false;
    std::vector<Call> calls;
    std::vector<std::uint32_t> foreground;
};

// The tooltip starts at byte 24, after six fields of four bytes, and ends at the first zero byte.
// What follows is padding and is cut off.
std::string Tip(const FakeNotificationArea::Call& call) {
    std::string tip(call.bytes.begin() + 24, call.bytes.end());
    return tip.substr(0, tip.find('\0'));
}

// Reads the four-byte field at `index` as little-endian, highest byte first. Field 4 covers bytes
// 16 to 19: for 00 02 00 00 the value becomes 0, 0, 2 and then 2 * 256 + 0 = 512.
std::uint32_t Field(const FakeNotificationArea::Call& call, std::size_t index) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) {
        value = (value << 8) | call.bytes.at(index * 4 + i);
    }
    return value;
}

// The switcher as main() builds it, with the tray icon over a given notification area.
struct Program {
    Program(const std::string& stateFile, platform::NotificationArea& area)
        : mods(stateFile, "C:\\BF\r\n"),
          switcher(mods.files, "help@example.org"),
          window(switcher, messageBox, [this] { ++programEnds; }),
          tray(area, platform::HandleOf(&window), platform::HandleOf(window.windowIcon())) {
        window.setTray(&tray);
    }

    // The order of these members matters, because they are built from top to bottom: the switcher
    // needs the files in mods, the window needs the switcher and the message box, and the tray
    // needs the window's handles. The window therefore gets its tray only in the constructor's
    // body.
    switcher::testing::ModsFolder mods;
    switcher::Switcher switcher;
    platform::testing::RecordingMessageBox messageBox;
    int programEnds = 0;
    form1 window;
    switcher::TrayIcon tray;
};

// Posts the event as the notification area would and delivers it at once, so the caller can check
// the window on its next line. The event queue owns the event after postEvent.
void SendTrayMessage(QWidget* window, std::uint32_t mouseMessage) {
    QCoreApplication::postEvent(
        window, new platform::NotifyIconEvent(platform::WM_MOUSEMOVE, mouseMessage));
    QCoreApplication::sendPostedEvents(window);
}

}  // namespace

class TrayTest final : public QObject {
    Q_OBJECT

  private slots:
    void recordAtStartUpAndAfterCommands_data();
    void recordAtStartUpAndAfterCommands();
    void failedSwitchKeepsTheTooltipTruthful();
    void clicksOnTheIcon_data();
    void clicksOnTheIcon();
    void mouseMovesOverTheWindowAreNotClicks();
    void exitRemovesTheIconFirst();
    void noNotificationAreaAtStartUp();
    void iconRefusedKeepsTheWindowReachable();
    void qtNotificationAreaDeliversClicksToTheWindow();
};

// The tooltip is in lower case at start-up and capitalised after a command, which lets a row tell
// the two apart. A state line that cannot be read as either set starts as "unpure".
void TrayTest::recordAtStartUpAndAfterCommands_data() {
    QTest::addColumn<QString>("stateFile");
    QTest::addColumn<QString>("startTip");
    QTest::addColumn<bool>("choosePure");
    QTest::addColumn<QString>("commandTip");
    QTest::newRow("pure installed, Torvane chosen") << "000\r\n"
                                                    << "pure" << false << "Unpure";
    QTest::newRow("unpure installed, pure chosen") << "111\r\n"
                                                   << "unpure" << true << "Pure";
    QTest::newRow("undetermined, Torvane chosen") << "x\r\n"
                                                  << "unpure" << false << "Unpure";
}

void TrayTest::recordAtStartUpAndAfterCommands() {
    QFETCH(QString, stateFile);
    FakeNotificationArea area;
    Program program(stateFile.toStdString(), area);
    QVERIFY(program.window.StartSwitcher());

    QCOMPARE(area.calls.size(), std::size_t{1});
    // A copy, not a reference: the command below appends to the vector, which may move its
    // elements.
    const FakeNotificationArea::Call add = area.calls.front();
    QCOMPARE(add.message, platform::NIM_ADD);
    QCOMPARE(Field(add, 0), 88u);  // cbSize
    QCOMPARE(Field(add, 1), platform::HandleOf(&program.window));
    QCOMPARE(Field(add, 2), 1u);    // uID
    QCOMPARE(Field(add, 3), 7u);    // NIF_MESSAGE | NIF_ICON | NIF_TIP
    QCOMPARE(Field(add, 4), 512u);  // WM_MOUSEMOVE
    QVERIFY(!platform::IconOf(Field(add, 5)).isNull());
    QTEST(QString::fromStdString(Tip(add)), "startTip");
    // For "pure" the zero byte is at 24 + 4 = 28, while the last byte of the record still holds
    // the space used as padding.
    QCOMPARE(add.bytes.at(24 + Tip(add).size()), std::uint8_t{0});
    QCOMPARE(add.bytes.back(), std::uint8_t{' '});

    QFETCH(bool, choosePure);
    (choosePure ? program.window.mpoppure : program.window.mpopunpure)->trigger();
    QCOMPARE(area.calls.size(), std::size_t{2});
    const auto& modify = area.calls.back();
    QCOMPARE(modify.message, platform::NIM_MODIFY);
    QTEST(QString::fromStdString(Tip(modify)), "commandTip");
    // Only szTip changes.
    QVERIFY(std::equal(add.bytes.begin(), add.bytes.begin() + 24, modify.bytes.begin()));
}

void TrayTest::failedSwitchKeepsTheTooltipTruthful() {
    FakeNotificationArea area;
    // The third digit ticks the second expansion. With its folder removed below, the switch to the
    // unpure set cannot be made.
    Program program("001\r\n", area);
    std::filesystem::remove_all(program.mods.folder.path() / "xpack2");
    QVERIFY(program.window.StartSwitcher());

    program.window.mpopunpure->trigger();

    QCOMPARE(program.messageBox.texts(),
             std::vector<std::string>{std::string(switcher::messages::kCheckYourOptions)});
    // The command still rewrites the tooltip, but with the set that remains installed, and the
    // menu goes on offering the unpure set.
    QCOMPARE(Tip(area.calls.back()), std::string("Pure"));
    QVERIFY(program.window.mpopunpure->isVisible());
}

// A click sends a button-down before its button-up. Only the latter has an effect, so one click is
// not answered twice.
void TrayTest::clicksOnTheIcon_data() {
    QTest::addColumn<uint>("mouseMessage");
    QTest::addColumn<bool>("restores");
    QTest::addColumn<bool>("opensMenu");
    QTest::newRow("left button up (514)") << 514u << true << false;
    QTest::newRow("left double click (515)") << 515u << true << false;
    QTest::newRow("right button up (517)") << 517u << false << true;
    QTest::newRow("left button down (513)") << 513u << false << false;
    QTest::newRow("right button down (516)") << 516u << false << false;
}

void TrayTest::clicksOnTheIcon() {
    QFETCH(uint, mouseMessage);
    FakeNotificationArea area;
    Program program("000\r\n", area);
    QVERIFY(program.window.StartSwitcher());
    // With the icon shown, minimising hides the window altogether.
    program.window.setWindowState(Qt::WindowMinimized);
    QVERIFY(!program.window.isVisible());

    SendTrayMessage(&program.window, mouseMessage);

    QFETCH(bool, restores);
    QFETCH(bool, opensMenu);
    QCOMPARE(program.window.isVisible(), restores);
    QCOMPARE(program.window.mpopupsys->isVisible(), opensMenu);
    // Restoring and opening the menu each bring the window to the front exactly once; an ignored
    // message such as 513 leaves the list empty.
    QCOMPARE(area.foreground.size(), std::size_t{restores || opensMenu ? 1u : 0u});
    if (opensMenu) {
        QVERIFY(program.window.mpopunpure->isVisible());
        QVERIFY(!program.window.mpoppure->isVisible());
        program.window.mpopupsys->hide();
    }
    // Qt also calls a minimised window visible, so its state is checked separately.
    if (restores) {
        QVERIFY(!program.window.isMinimized());
    }
}

// The icon's callback message is WM_MOUSEMOVE, the same number as a real mouse move. The x
// positions equal the click messages 514, 515 and 517, and the window is made 700 wide so that
// they lie inside it. None may be taken for a click.
void TrayTest::mouseMovesOverTheWindowAreNotClicks() {
    FakeNotificationArea area;
    Program program("000\r\n", area);
    QVERIFY(program.window.StartSwitcher());
    program.window.resize(700, 100);
    for (const int x : {514, 515, 517}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 10),
                         program.window.mapToGlobal(QPointF(x, 10)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&program.window, &move);
    }
    QVERIFY(!program.window.mpopupsys->isVisible());
    QVERIFY(area.foreground.empty());
}

void TrayTest::exitRemovesTheIconFirst() {
    FakeNotificationArea area;
    Program program("000\r\n", area);
    QVERIFY(program.window.StartSwitcher());
    // The icon's removal and the end of the program both happen within trigger(); no events are
    // processed before the checks.
    program.window.mpopexit->trigger();
    QCOMPARE(area.calls.back().message, platform::NIM_DELETE);
    QCOMPARE(program.programEnds, 1);
}

void TrayTest::noNotificationAreaAtStartUp() {
    FakeNotificationArea area;
    area.available = false;
    Program program("000\r\n", area);
    QVERIFY(program.window.StartSwitcher());
    // Availability is asked first, so not even a refused add is recorded.
    QVERIFY(area.calls.empty());
    // Minimised without an icon, the window stays where the desktop can reach it.
    program.window.setWindowState(Qt::WindowMinimized);
    QVERIFY(program.window.isVisible());

    // The icon is added once a notification area appears.
    area.available = true;
    // The wait keeps the event loop running, which the window needs to notice the area.
    QTRY_COMPARE_WITH_TIMEOUT(area.calls.size(), std::size_t{1}, 5000);
    QCOMPARE(area.calls.front().message, platform::NIM_ADD);
    QCOMPARE(Tip(area.calls.front()), std::string("pure"));
}

void TrayTest::iconRefusedKeepsTheWindowReachable() {
    FakeNotificationArea area;
    area.refusesIcons = true;
    Program program("000\r\n", area);
    QVERIFY(program.window.StartSwitcher());
    QCOMPARE(area.calls.size(), std::size_t{1});
    // isShown() reports the answer to the add, not that an add was tried.
    QVERIFY(!program.tray.isShown());
    // Back on the taskbar, and minimising does not hide it away.
    QCOMPARE(program.window.parentWidget(), nullptr);
    QVERIFY(program.window.isVisible());
    program.window.setWindowState(Qt::WindowMinimized);
    QVERIFY(program.window.isVisible());
}

void TrayTest::qtNotificationAreaDeliversClicksToTheWindow() {
    platform::QtNotificationArea area;
    Program program("000\r\n", area);
    program.window.show();
    // Added directly, without StartSwitcher(), so the test controls each call on the icon.
    program.tray.Add("pure");
    // The Qt area finds its icons by the record's uID, which TrayIcon sets to 1.
    QSystemTrayIcon* icon = area.icon(1);
    QVERIFY(icon != nullptr);
    QCOMPARE(icon->toolTip(), QStringLiteral("pure"));
    QVERIFY(!icon->icon().isNull());
    program.tray.SetTooltip("Unpure");
    QCOMPARE(icon->toolTip(), QStringLiteral("Unpure"));

    program.window.setWindowState(Qt::WindowMinimized);
    QVERIFY(!program.window.isVisible());
    // The area turns the signal into an event posted to the window, so it has to be delivered
    // before the check.
    emit icon->activated(QSystemTrayIcon::Trigger);
    QCoreApplication::sendPostedEvents(&program.window);
    QVERIFY(program.window.isVisible());

    emit icon->activated(QSystemTrayIcon::Context);
    QCoreApplication::sendPostedEvents(&program.window);
    QVERIFY(program.window.mpopupsys->isVisible());
    program.window.mpopupsys->hide();

    program.tray.Remove();
    QCOMPARE(area.icon(1), nullptr);
}

QTEST_MAIN(TrayTest)
#include "tray_test.moc"
