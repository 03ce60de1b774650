/*
 * Opens real message boxes and checks what they show and how they are dismissed. show() comes back
 * only when the box is gone, so the code that looks at the box and presses its button is put on a
 * timer beforehand and runs inside show(). One test clicks OK and copies what it saw into locals,
 * which are compared afterwards; the other presses Return on the button.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "ui/qt/qt_message_box.h"

using ui::qt::QtMessageBox;

// What the message box looked like while it was open.
struct SeenBox {
    // Stays false when the timer met no message box. It is checked before the other fields, which
    // would then hold only their defaults.
    bool found = false;
    QString title;
    QString text;
    // The defaults from here on differ from what the test expects, so a field that was never
    // filled in cannot pass.
    QMessageBox::Icon icon = QMessageBox::Information;
    Qt::TextFormat format = Qt::RichText;
    bool modal = false;
    int buttonCount = 0;
    QMessageBox::StandardButtons standardButtons;
};

class QtMessageBoxTest final : public QObject {
    Q_OBJECT

  private slots:
    void showsTextTitleAndOneOkButton_data();
    void showsTextTitleAndOneOkButton();
    void returnOnTheFocusedOkDismisses();
};

void QtMessageBoxTest::showsTextTitleAndOneOkButton_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("switcher") << QStringLiteral("Torvane switch")
                              << QByteArray("Error: cannot find the path, please reinstall");
    QTest::newRow("installer") << QStringLiteral("Torvane Switcher Setup")
                               << QByteArray("please choose your battlefield directly");
    // Qt's default text format would take <b> for markup. This row belongs with the PlainText
    // check.
    QTest::newRow("angle brackets stay text")
        << QStringLiteral("Torvane switch") << QByteArray("<b>C:\\Games</b> & more");
}

void QtMessageBoxTest::showsTextTitleAndOneOkButton() {
    QFETCH(QString, title);
    QFETCH(QByteArray, text);

    QWidget owner;
    QtMessageBox messages(title, &owner);
    SeenBox seen;
    bool returned = false;

    // The box is modal: show() runs its own event loop, where this timer looks at it and
    // presses OK the way the player would.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seen.found = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.format = box->textFormat();
        seen.modal = box->isModal();
        seen.buttonCount = static_cast<int>(box->buttons().size());
        seen.standardButtons = box->standardButtons();
        // The flag is set only after show() has returned, so this proves that show() was still
        // waiting while the box was open.
        QVERIFY(!returned);
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        // A failed check leaves only this lambda, not the test. The box then stays open until the
        // watchdog closes it.
        QVERIFY(ok != nullptr);
        ok->click();
    });
    // A box that never opened or was never dismissed would keep the test from getting past
    // show(); this watchdog closes any box left open so the failure is reported, not hung.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->close();
        }
    });
    watchdog.start(10000);

    messages.show(std::string(text.constData(), static_cast<std::size_t>(text.size())));
    returned = true;

    QVERIFY(seen.found);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.text, QString::fromLocal8Bit(text));
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.format, Qt::PlainText);
    QVERIFY(seen.modal);
    QCOMPARE(seen.buttonCount, 1);
    QCOMPARE(seen.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void QtMessageBoxTest::returnOnTheFocusedOkDismisses() {
    QWidget owner;
    QtMessageBox messages(QStringLiteral("Torvane switch"), &owner);
    bool pressed = false;
    QTimer press;
    press.setSingleShot(true);
    connect(&press, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Return);
        // Reached only if the check above passed, so the test can tell that the key was really
        // sent.
        pressed = true;
    });
    press.start(0);
    QTimer watchdog;
    // A single-shot timer is no longer active once it has fired, which is what the last check
    // relies on.
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->close();
        }
    });
    watchdog.start(10000);

    messages.show("opps");

    QVERIFY(pressed);
    QVERIFY(watchdog.isActive());  // dismissed by Return, not by the watchdog
}

QTEST_MAIN(QtMessageBoxTest)
#include "qt_message_box_test.moc"
