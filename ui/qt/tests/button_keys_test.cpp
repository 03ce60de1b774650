/*
 * Sends key presses to a push button prepared with pressOnReturn() and counts its clicked()
 * signals. The first test runs once for each row of its data table, the second covers a disabled
 * button.
 */
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "ui/qt/button_keys.h"

// Which keys press a focused command button, and which do not.
class ButtonKeysTest final : public QObject {
    Q_OBJECT

  private slots:
    void keysOnAFocusedButton_data();
    void keysOnAFocusedButton();
    void aDisabledButtonIsNotPressed();
};

void ButtonKeysTest::keysOnAFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("clicks");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    // The keypad's Enter carries a modifier of its own, so a check for "no modifiers at all" would
    // fail this row, while Ctrl has to block the press.
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
    QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << 0;
}

void ButtonKeysTest::keysOnAFocusedButton() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Ok"), &window);
    // An auto-default button answers Return by itself; with that off, the clicks have to come from
    // pressOnReturn().
    button->setAutoDefault(false);
    ui::qt::pressOnReturn(button);
    window.show();
    button->setFocus();
    QSignalSpy clicked(button, &QPushButton::clicked);

    QTest::keyClick(button, static_cast<Qt::Key>(key),
                    static_cast<Qt::KeyboardModifiers>(modifiers));

    QTEST(static_cast<int>(clicked.count()), "clicks");
}

void ButtonKeysTest::aDisabledButtonIsNotPressed() {
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Ok"), &window);
    ui::qt::pressOnReturn(button);
    window.show();
    button->setFocus();
    button->setEnabled(false);
    QSignalSpy clicked(button, &QPushButton::clicked);

    // The key is sent to the button by name, so it does not matter that disabling moved the focus
    // away.
    QTest::keyClick(button, Qt::Key_Return);

    QCOMPARE(clicked.count(), 0);
}

QTEST_MAIN(ButtonKeysTest)
#include "button_keys_test.moc"
