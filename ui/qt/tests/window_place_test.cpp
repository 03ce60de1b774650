#include <QDialog>
#include <QMessageBox>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "ui/qt/window_place.h"

// Where a window kept by placeLikeNewWindows appears: not where the toolkit would put it at its
// first showing, and where it was when it is shown again.
class WindowPlaceTest final : public QObject {
    Q_OBJECT

  private slots:
    void aDialogIsNotCentredOverItsParent();
    void aDialogStillGetsItsOwnShowEvent();
    void shownAgainItComesBackWhereItWas_data();
    void shownAgainItComesBackWhereItWas();
};

namespace {

// A window shown at a place of its own, for a dialog to be shown over.
std::unique_ptr<QWidget> parentWindow() {
    auto parent = std::make_unique<QWidget>();
    parent->setGeometry(300, 300, 400, 300);
    parent->show();
    return parent;
}

}  // namespace

void WindowPlaceTest::aDialogIsNotCentredOverItsParent() {
    const auto parent = parentWindow();
    QDialog centred(parent.get());
    centred.resize(100, 100);
    const QPoint unplaced = centred.pos();
    centred.show();
    // The toolkit's own placement, which a kept dialog leaves out.
    QVERIFY(centred.pos() != unplaced);

    QDialog dialog(parent.get());
    dialog.resize(100, 100);
    ui::qt::placeLikeNewWindows(dialog);
    dialog.show();

    QCOMPARE(dialog.pos(), unplaced);
    QVERIFY(!dialog.testAttribute(Qt::WA_Moved));
}

// A dialog's own show event runs as before: a message box, for one, adds its Ok button there.
void WindowPlaceTest::aDialogStillGetsItsOwnShowEvent() {
    const auto parent = parentWindow();
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("title"), QStringLiteral("text"),
                    QMessageBox::NoButton, parent.get());
    ui::qt::placeLikeNewWindows(box);
    QVERIFY(box.buttons().isEmpty());

    box.show();

    QCOMPARE(box.buttons().size(), 1);
    QCOMPARE(box.standardButton(box.buttons().front()), QMessageBox::Ok);
}

void WindowPlaceTest::shownAgainItComesBackWhereItWas_data() {
    QTest::addColumn<bool>("dialog");
    QTest::newRow("a window") << false;
    QTest::newRow("a dialog over a window") << true;
}

void WindowPlaceTest::shownAgainItComesBackWhereItWas() {
    QFETCH(bool, dialog);
    const auto parent = parentWindow();
    std::unique_ptr<QWidget> window;
    if (dialog) {
        window = std::make_unique<QDialog>(parent.get());
    } else {
        window = std::make_unique<QWidget>();
    }
    window->resize(100, 100);
    ui::qt::placeLikeNewWindows(*window);
    window->show();
    window->move(100, 200);
    const QRect place = window->geometry();
    window->hide();
    // While it is hidden, the window manager forgets the window's place.
    window->windowHandle()->setPosition(0, 0);
    QTRY_COMPARE(window->pos(), QPoint(0, 0));

    window->show();

    QCOMPARE(window->geometry(), place);
    QCOMPARE(window->windowHandle()->geometry(), place);
}

QTEST_MAIN(WindowPlaceTest)
#include "window_place_test.moc"
