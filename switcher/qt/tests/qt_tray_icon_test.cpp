// The tray icon over QSystemTrayIcon: the icon, its tooltip, and clicks reported as requests.
#include <QApplication>
#include <QSystemTrayIcon>
#include <QtTest>

#include "switcher/qt/qt_tray_icon.h"

namespace {

// Counts the requests instead of acting on them, so a test can tell a restore from a menu request
// and also see that neither came.
class CountingRequests final : public switcher::TrayRequests {
  public:
    void restoreAsked() override { ++restores; }
    void menuAsked() override { ++menus; }
    int restores = 0;
    int menus = 0;
};

}  // namespace

class QtTrayIconTest final : public QObject {
    Q_OBJECT

  private slots:
    void addShowsTheIconWithItsTooltip();
    void clicksBecomeRequests_data();
    void clicksBecomeRequests();
    void watchAnswersOnceAnAreaAppears();
};

void QtTrayIconTest::addShowsTheIconWithItsTooltip() {
    switcher::qt::QtTrayIcon tray(QIcon(QStringLiteral(":/kordex.ico")));
    // The icon object can be had only between add() and remove(); outside that span icon() gives
    // null.
    QCOMPARE(tray.icon(), nullptr);

    QVERIFY(tray.add("pure"));
    QSystemTrayIcon* icon = tray.icon();
    QVERIFY2(icon != nullptr, "no icon");
    if (icon == nullptr) {
        return;
    }
    QVERIFY(icon->isVisible());
    QCOMPARE(icon->toolTip(), QStringLiteral("pure"));
    QVERIFY(!icon->icon().isNull());
    // A second add() while the icon is still there is refused with false.
    QVERIFY(!tray.add("again"));

    tray.setTooltip("Unpure");
    QCOMPARE(icon->toolTip(), QStringLiteral("Unpure"));

    tray.remove();
    QCOMPARE(tray.icon(), nullptr);
    tray.setTooltip("Pure");  // no icon: nothing to change
}

void QtTrayIconTest::clicksBecomeRequests_data() {
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("restores");
    QTest::addColumn<int>("menus");
    QTest::newRow("left click") << int{QSystemTrayIcon::Trigger} << 1 << 0;
    QTest::newRow("double click") << int{QSystemTrayIcon::DoubleClick} << 1 << 0;
    QTest::newRow("right click") << int{QSystemTrayIcon::Context} << 0 << 1;
    // The zero in both columns shows that this click is ignored rather than treated as one of the
    // other two.
    QTest::newRow("middle click") << int{QSystemTrayIcon::MiddleClick} << 0 << 0;
}

void QtTrayIconTest::clicksBecomeRequests() {
    QFETCH(int, reason);
    switcher::qt::QtTrayIcon tray(QIcon(QStringLiteral(":/kordex.ico")));
    CountingRequests requests;
    tray.listen(requests);
    QVERIFY(tray.add("pure"));

    // Emitting the signal by hand needs no real mouse. The reason travels through the data table
    // as an int and is cast back here.
    emit tray.icon()->activated(static_cast<QSystemTrayIcon::ActivationReason>(reason));
    // Requests are answered from the event loop, after the click's own events.
    QCOMPARE(requests.restores + requests.menus, 0);
    // Delivers only what was posted to the tray object itself, so the requests must be queued on
    // it to arrive here.
    QCoreApplication::sendPostedEvents(&tray);

    QTEST(requests.restores, "restores");
    QTEST(requests.menus, "menus");
}

void QtTrayIconTest::watchAnswersOnceAnAreaAppears() {
    switcher::qt::QtTrayIcon tray(QIcon(QStringLiteral(":/kordex.ico")));
    bool area = false;
    // The check reads the local by reference, so setting it later makes an area appear for the
    // next look.
    tray.setAreaCheck([&area] { return area; });
    QVERIFY(!tray.isAvailable());
    int appeared = 0;
    tray.watchForArea([&appeared] { ++appeared; });

    // One look at the desktop (every two seconds) finds no area yet.
    QTest::qWait(2500);
    QCOMPARE(appeared, 0);
    area = true;
    // With looks at about 2 and 4 seconds, the one that sees the area comes some 1.5 seconds after
    // the wait above, well inside the timeout.
    QTRY_COMPARE_WITH_TIMEOUT(appeared, 1, 5000);
}

QTEST_MAIN(QtTrayIconTest)
#include "qt_tray_icon_test.moc"
