// The wizard's windows with real widgets, driven as the player would drive them: their layout,
// the clicks reaching the logic, the folder browser's lists. What each event decides is tested
// with fake windows in wizard_logic_test.cpp.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "files/native_file_system.h"
#include "files/testing/temp_folder.h"
#include "installer/core/deployment.h"
#include "installer/core/messages.h"
#include "installer/core/testing/installed_files.h"
#include "installer/qt/wizard.h"
#include "ui/core/testing/recording_message_box.h"
#include "ui/qt/dir_list_box.h"
#include "ui/qt/drive_list_box.h"
#include "ui/qt/folder_label.h"
#include "ui/qt/testing/program_text_compare.h"
#include "ui/qt/twips.h"

namespace fs = std::filesystem;
using installer::copyTable;
using installer::WizardWindow;
using installer::test_support::installedPath;
using installer::test_support::shippedBytes;

namespace {

// NOLINTNEXTLINE(cert-err58-cpp): QStringLiteral builds the string in place, it cannot throw
const QString kDefaultFolder = QStringLiteral("C:\\Program Files\\EA GAMES\\Battlefield 1942");

// A control of a window, found by its object name.
template <typename Control>
Control* child(QWidget* window, const char* name) {
    // A null window ends up the same way as a missing control, so the result of window() can be
    // passed straight in. The search goes through nested children and matches the type as well as
    // the name, so a control of the right name but another class counts as missing.
    auto* control =
        window == nullptr ? nullptr : window->findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr) {
        // qFatal stops the whole test program. QVERIFY could not be used here, since it leaves
        // with a plain return and this function has a value to give back. Callers can therefore
        // use the pointer without a null check.
        qFatal("no control %s", name);
    }
    return control;
}

// The window's own controls that Tab visits, in order, starting from `first`.
QStringList tabOrderFrom(QWidget* form, QWidget* first, int count) {
    QStringList names;
    QWidget* control = first;
    for (int i = 0; i < count; ++i) {
        names << control->objectName();
        // The focus chain is a ring that also holds the form, its labels and the inner parts of
        // controls, so these are skipped. The walk ends only if some control qualifies, which
        // `first` does when it is a direct child that takes Tab. From Command1 in Fcopy, a count
        // of 3 gives Command1, Command2, Command1.
        do {
            control = control->nextInFocusChain();
        } while (control->parentWidget() != form || (control->focusPolicy() & Qt::TabFocus) == 0);
    }
    return names;
}

}  // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name with _data
// supplies rows. init() and cleanup() run around each of those runs, so every row starts with a
// fresh folder, message recorder and wizard. Tests either start the wizard and click their way to
// a window, or load one window on its own.
class WizardTest final : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsWithFpathWhenTheSetupFilesAreThere();
    void dataCheckEndsTheProgramBeforeAnyWindow_data();
    void dataCheckEndsTheProgramBeforeAnyWindow();

    void windowsHaveTheirCaptionsSizesAndIcons_data();
    void windowsHaveTheirCaptionsSizesAndIcons();
    void controlsHaveTheirPlacesAndTexts_data();
    void controlsHaveTheirPlacesAndTexts();
    void tabOrderAndFocus_data();
    void tabOrderAndFocus();
    void noButtonIsADefaultButton();
    void returnPressesOnlyTheFocusedButton();

    void okTakesTheTextBoxUnaltered_data();
    void okTakesTheTextBoxUnaltered();

    void browserFirstOpensAtTheWorkingDirectory();
    void browseThenOkFillsTheTextBox();
    void cancelInTheBrowserLeavesTheTextBox();
    void browserOpensAgainAsItWasLeft();
    void folderChangeShowsTheFolderInTheLabel();
    void unreadableFolderInTheBrowserIsReported();
    void choosingADriveMovesTheFolderList();
    void unreadableDriveIsReportedAndTheDriveBoxGoesBack();

    void copyThenDoneInstallsTheFiles();
    void eightBitGameFolderIsBrowsedAndInstalledInto_data();
    void eightBitGameFolderIsBrowsedAndInstalledInto();
    void textBoxKeepsTheBytesOfABrowsedFolderThePlayerAddsTo();

    void endingButtonsAndCloseBoxes_data();
    void endingButtonsAndCloseBoxes();
    void browserCloseBoxActsLikeCancel();

  private:  // NOLINT(readability-redundant-access-specifiers): ends the slots Qt Test runs
    QWidget& startedFpath();
    QWidget& openFcopyFor(const QString& folder);
    // Presses "Browse" and runs `whileOpen` once the modal browser is showing; the browser is
    // closed afterwards in any case, so a failed check cannot leave the test waiting.
    void browse(const std::function<void(QWidget&)>& whileOpen);
    std::string gameFolder() const;
    // Loads the window of that name ("Fpath", "Fbrowse", "Fcopy" or "Ffinish").
    QWidget& load(const QString& window);

    std::unique_ptr<installer::test_support::SetupFolder> m_setup;
    // Points into m_setup and owns nothing, so it is valid only between init() and cleanup().
    files::test_support::TempWorkingFolder* m_folder = nullptr;
    std::unique_ptr<files::NativeFileSystem> m_files;
    std::unique_ptr<ui::test_support::RecordingMessageBox> m_messages;
    // Built on references to *m_files and *m_messages, so it has to go before them.
    std::unique_ptr<installer::qt::Wizard> m_wizard;
    // Counts the calls of the wizard's end-of-program callback. The callback does nothing else, so
    // a test goes on after the "end" and can still look at the windows and files.
    int m_programEnds = 0;
};

// Creates the window without running start(), so neither the check for the setup files nor any
// earlier window is needed. A name that matches none of the three comparisons gives the finish
// window.
QWidget& WizardTest::load(const QString& window) {
    if (window == "Fpath") {
        return *m_wizard->window(WizardWindow::Folder, true);
    }
    if (window == "Fbrowse") {
        return *m_wizard->window(WizardWindow::Browse, true);
    }
    if (window == "Fcopy") {
        return *m_wizard->window(WizardWindow::Copy, true);
    }
    return *m_wizard->window(WizardWindow::Finish, true);
}

void WizardTest::initTestCase() {
    // Runs once, ahead of the first init(), so the font is in place before any window is built and
    // measured.
    ui::qt::useFontForTwipsLayout();
}

void WizardTest::init() {
    m_setup = std::make_unique<installer::test_support::SetupFolder>();
    m_folder = &m_setup->folder;
    m_files = std::make_unique<files::NativeFileSystem>();
    m_messages = std::make_unique<ui::test_support::RecordingMessageBox>();
    m_programEnds = 0;
    m_wizard =
        std::make_unique<installer::qt::Wizard>(*m_files, *m_messages, [this] { ++m_programEnds; });
}

void WizardTest::cleanup() {
    // The reverse of init(): the wizard still refers to the message box and file system, and
    // m_folder points into m_setup, so each goes before what it depends on.
    m_wizard.reset();
    m_messages.reset();
    m_files.reset();
    m_folder = nullptr;
    m_setup.reset();
}

std::string WizardTest::gameFolder() const {
    return m_setup->gameFolder();
}

QWidget& WizardTest::startedFpath() {
    // start() is what loads and shows the first window. window() is then called without `load`,
    // which would give null if the logic had not loaded it.
    if (!m_wizard->start()) {
        qFatal("the wizard did not start");
    }
    return *m_wizard->window(WizardWindow::Folder);
}

QWidget& WizardTest::openFcopyFor(const QString& folder) {
    QWidget& fpath = startedFpath();
    child<QLineEdit>(&fpath, "Text1")->setText(folder);
    QTest::mouseClick(child<QPushButton>(&fpath, "Command1"), Qt::LeftButton);
    // Asked without `load` on purpose: with it, window() would create the copy window here and
    // hide the fact that the OK click had not opened it.
    if (m_wizard->window(WizardWindow::Copy) == nullptr) {
        qFatal("OK did not open the copy window");
    }
    return *m_wizard->window(WizardWindow::Copy);
}

void WizardTest::browse(const std::function<void(QWidget&)>& whileOpen) {
    bool ran = false;
    // The click below does not return while the modal browser is open, so the work is queued first
    // and runs inside the browser's own event loop. A zero timer fires only once an event loop
    // runs, by which time the browser should be up.
    QTimer::singleShot(0, this, [&] {
        QWidget* browser = m_wizard->window(WizardWindow::Browse);
        if (browser != nullptr && browser->isVisible() && browser->isModal()) {
            ran = true;
            whileOpen(*browser);
        }
        // `whileOpen` may have closed the browser with a button already. If it only read values,
        // or a QVERIFY in it returned early from the lambda, the browser is still showing, and
        // hiding it here ends the modal loop and lets the click return.
        if (browser != nullptr && browser->isVisible()) {
            browser->hide();
        }
    });
    QTest::mouseClick(child<QPushButton>(m_wizard->window(WizardWindow::Folder), "Command3"),
                      Qt::LeftButton);
    // A failure here leaves only this function; the calling test carries on with its next line.
    // `ran` stays false if the browser was missing, hidden or not modal when the timer fired.
    QVERIFY2(ran, "the browser was not showing modally");
    QVERIFY(!m_wizard->window(WizardWindow::Browse)->isVisible());
}

void WizardTest::startsWithFpathWhenTheSetupFilesAreThere() {
    QVERIFY(m_wizard->start());

    QVERIFY(m_wizard->window(WizardWindow::Folder) != nullptr);
    QVERIFY(m_wizard->window(WizardWindow::Folder)->isVisible());
    QCOMPARE(m_messages->texts().size(), 0u);
    QCOMPARE(m_programEnds, 0);
    // The text box already shows a default folder, but the logic holds no folder until the player
    // confirms one.
    QCOMPARE(m_wizard->logic().installDir(), std::string());
    // These look without loading, so they show that the start created the first window alone and
    // left the other three for their first use.
    QVERIFY(m_wizard->window(WizardWindow::Browse) == nullptr);
    QVERIFY(m_wizard->window(WizardWindow::Copy) == nullptr);
    QVERIFY(m_wizard->window(WizardWindow::Finish) == nullptr);
}

void WizardTest::dataCheckEndsTheProgramBeforeAnyWindow_data() {
    QTest::addColumn<QString>("removed");
    QTest::newRow("no data\\stat.inf") << QStringLiteral("data/stat.inf");
    QTest::newRow("no data folder") << QStringLiteral("data");
}

void WizardTest::dataCheckEndsTheProgramBeforeAnyWindow() {
    QFETCH(QString, removed);
    // remove_all takes a single file as well as a folder with its contents, so both rows go
    // through the same line.
    fs::remove_all(m_folder->path() / removed.toStdString());

    QVERIFY(!m_wizard->start());

    QCOMPARE(m_messages->texts(),
             std::vector<std::string>{std::string(installer::messages::kSetupFilesMissing)});
    QCOMPARE(m_programEnds, 1);
    // The list holds the top-level widgets of the whole application, hidden ones included, so a
    // window may exist here but must not be showing.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
    }
    // The check only opens the file; it never creates it.
    QCOMPARE(m_folder->readFile("data/stat.inf"), std::string("<missing>"));
}

void WizardTest::windowsHaveTheirCaptionsSizesAndIcons_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("clientSize");
    QTest::addColumn<bool>("ownIcon");
    // Sizes are in twips, 1440 to the inch. At 96 dots per inch that is 15 twips to a pixel, so
    // 6030 by 1965 comes to 402 by 131 pixels. The last column tells whether the window sets an
    // icon of its own.
    QTest::newRow("Fpath") << "Fpath"
                           << "Form1" << ui::qt::twipsSize(6030, 1965) << true;
    QTest::newRow("Fbrowse") << "Fbrowse"
                             << "Browse" << ui::qt::twipsSize(2430, 3495) << false;
    QTest::newRow("Fcopy") << "Fcopy"
                           << "Copying FIles" << ui::qt::twipsSize(3360, 1050) << true;
    QTest::newRow("Ffinish") << "Ffinish"
                             << "Done" << ui::qt::twipsSize(4005, 1635) << true;
}

void WizardTest::windowsHaveTheirCaptionsSizesAndIcons() {
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QSize, clientSize);
    QFETCH(bool, ownIcon);

    QWidget* widget = &load(window);

    QCOMPARE(widget->objectName(), window);
    QCOMPARE(widget->windowTitle(), caption);
    // size() leaves out the frame and title bar, so this compares the client area.
    QCOMPARE(widget->size(), clientSize);
    QVERIFY(widget->isWindow());
    const Qt::WindowFlags flags = widget->windowFlags();
    // The Qt::Window bit is also part of Qt::Tool and the dialog types, so this check alone would
    // accept a tool window; the next line rules that out.
    QVERIFY(flags.testFlag(Qt::Window));
    QVERIFY(!flags.testFlag(Qt::Tool));
    QVERIFY(!flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    // Qt sets this attribute when an icon is given to the widget itself. windowIcon() alone would
    // not do, as it falls back to the application's icon when the widget has none.
    QCOMPARE(widget->testAttribute(Qt::WA_SetWindowIcon), ownIcon);
    if (ownIcon) {
        // An icon can be set and still have no picture behind it, for instance when the image it
        // names cannot be loaded. Asking for a 16 by 16 pixmap brings that out.
        QVERIFY2(!widget->windowIcon().pixmap(16, 16).isNull(), "the program's icon is missing");
    }
}

void WizardTest::controlsHaveTheirPlacesAndTexts_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");

    const auto row = [](const char* window, const char* control, int left, int top, int width,
                        int height, const QString& text) {
        // The row name joins both parts, such as "Fcopy.Label3", so a failure names the control.
        QTest::newRow((QByteArray(window) + '.' + control).constData())
            << QString::fromLatin1(window) << QString::fromLatin1(control)
            << ui::qt::twipsRect(left, top, width, height) << text;
    };
    row("Fpath", "Label1", 240, 120, 3375, 255, "Please Choose your Battlefield Directory.");
    row("Fpath", "Text1", 120, 600, 5535, 285, kDefaultFolder);
    row("Fpath", "Command3", 120, 1080, 1095, 375, "Browse");
    row("Fpath", "Command1", 3840, 1560, 975, 375, "OK");
    row("Fpath", "Command2", 4920, 1560, 975, 375, "Cancel");
    // An empty string is a real expectation: the label must show nothing until the folder changes.
    row("Fbrowse", "Label1", 240, 240, 2055, 615, "");
    // A null QString, unlike "", marks a control that has no text to compare; the last branch of
    // the test relies on the difference.
    row("Fbrowse", "Dir1", 120, 960, 2175, 1665, QString());
    row("Fbrowse", "Drive1", 120, 2640, 2175, 315, QString());
    row("Fbrowse", "Command1", 120, 3000, 855, 495, "Ok");
    row("Fbrowse", "Command2", 1200, 3000, 855, 495, "Cancel");
    // The design text; the wizard replaces it when it first goes to the copy window.
    row("Fcopy", "Label1", 120, 120, 4455, 255, "Please Wait coping files...");
    row("Fcopy", "Label2", 120, 480, 615, 255, "Copying:");
    row("Fcopy", "Label3", 840, 480, 1095, 255, "");
    row("Fcopy", "Command1", 1920, 600, 615, 375, "Copy");
    row("Fcopy", "Command2", 2640, 600, 615, 375, "Cancel");
    row("Ffinish", "Label1", 240, 120, 3735, 735,
        "Thank you for using Torvane Switcher by Ostravik.");
    row("Ffinish", "Label2", 240, 720, 3855, 735,
        "You will find the \"Kordex.exe\" in your BattleField Mods directory.");
    row("Ffinish", "Command1", 2880, 1080, 1095, 495, "Finish");
}

void WizardTest::controlsHaveTheirPlacesAndTexts() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QRect, place);
    QFETCH(QString, text);

    QWidget* form = &load(window);
    auto* widget = form->findChild<QWidget*>(control);
    QVERIFY2(widget != nullptr, qPrintable(control));
    // geometry() is relative to the parent, so the expected places are window coordinates only if
    // the control sits directly on the form.
    QCOMPARE(widget->parentWidget(), form);
    QCOMPARE(widget->geometry(), place);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        QCOMPARE(label->text(), text);
        // In the programs' font the text fits its label whole, the colon of "Copying:" too.
        const QRect needed = label->fontMetrics().boundingRect(
            QRect(QPoint(0, 0), place.size()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
            text);
        // The text is laid out with word wrap in the label's own width. Text that is too long
        // grows in height, and a single word that is too wide grows in width, so either comparison
        // can fail. The message adds the font family actually in use, since a substitute font
        // changes the measurements.
        QVERIFY2(
            needed.width() <= place.width() && needed.height() <= place.height(),
            qPrintable(QStringLiteral("%1 needs %2 x %3 in %4, font %5")
                           .arg(text)
                           .arg(needed.width())
                           .arg(needed.height())
                           .arg(QStringLiteral("%1 x %2").arg(place.width()).arg(place.height()),
                                QFontInfo(label->font()).family())));
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QCOMPARE(button->text(), text);
    } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
        QCOMPARE(box->text(), text);
    } else {
        // The folder and drive lists land here. Requiring a null text keeps a row that does expect
        // text from passing without a comparison.
        QVERIFY(text.isNull());
    }
}

void WizardTest::tabOrderAndFocus_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("order");
    // The order does not follow the layout: Browse sits above OK and Cancel, yet Tab reaches it
    // last.
    QTest::newRow("Fpath") << "Fpath" << QStringList{"Text1", "Command1", "Command2", "Command3"};
    QTest::newRow("Fbrowse") << "Fbrowse" << QStringList{"Drive1", "Dir1", "Command1", "Command2"};
    QTest::newRow("Fcopy") << "Fcopy" << QStringList{"Command1", "Command2"};
    QTest::newRow("Ffinish") << "Ffinish" << QStringList{"Command1"};
}

// The first control in the tab order has the focus when the window opens; Tab then visits the
// others in order and comes back round.
void WizardTest::tabOrderAndFocus() {
    QFETCH(QString, window);
    QFETCH(QStringList, order);

    QWidget* form = &load(window);
    // focusWidget() gives the child that holds the focus within this window even while the window
    // is hidden, so the test need not show or activate it.
    QVERIFY(form->focusWidget() != nullptr);
    QCOMPARE(form->focusWidget()->objectName(), order.front());
    // One more step than there are controls proves that the order closes into a ring. For Fcopy
    // the list has 2 names, 3 are collected, and the third must be Command1 again.
    QCOMPARE(tabOrderFrom(form, form->focusWidget(), static_cast<int>(order.size()) + 1),
             order + QStringList{order.front()});
}

void WizardTest::noButtonIsADefaultButton() {
    const QList<QWidget*> forms{&*m_wizard->window(WizardWindow::Folder, true),
                                &*m_wizard->window(WizardWindow::Browse, true),
                                &*m_wizard->window(WizardWindow::Copy, true),
                                &*m_wizard->window(WizardWindow::Finish, true)};
    for (QWidget* form : forms) {
        for (QPushButton* button : form->findChildren<QPushButton*>()) {
            // Qt makes push buttons in a QDialog auto-default unless told otherwise, and Return
            // pressed in another control could then click one of them. Both properties have to be
            // off.
            QVERIFY2(!button->isDefault() && !button->autoDefault(),
                     qPrintable(form->objectName() + "." + button->objectName()));
        }
    }
}

void WizardTest::returnPressesOnlyTheFocusedButton() {
    QWidget& fpath = startedFpath();
    auto* text = child<QLineEdit>(&fpath, "Text1");
    text->setFocus();
    // Return in a line edit can travel on to the window, where a default button would be pressed.
    // The copy window must still be unloaded afterwards.
    QTest::keyClick(text, Qt::Key_Return);
    QVERIFY(m_wizard->window(WizardWindow::Copy) == nullptr);

    auto* ok = child<QPushButton>(&fpath, "Command1");
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    QWidget* fcopy = m_wizard->window(WizardWindow::Copy);
    QVERIFY(fcopy != nullptr && fcopy->isVisible());

    auto* cancel = child<QPushButton>(fcopy, "Command2");
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    QCOMPARE(m_programEnds, 1);
    // Cancelling in the copy window, before "Copy" was pressed, leaves the game folder without the
    // installed mod folder.
    QVERIFY(!fs::exists(m_folder->path() / "game" / "Mods" / "cons"));
}

void WizardTest::okTakesTheTextBoxUnaltered_data() {
    QTest::addColumn<QString>("typed");
    // A null string stands for "leave the text box as it is"; the test checks isNull() before it
    // types anything.
    QTest::newRow("the default folder") << QString();
    QTest::newRow("blanks and a trailing backslash") << QStringLiteral(" D:\\Games\\BF1942\\ ");
    QTest::newRow("a folder that does not exist") << QStringLiteral("no such folder");
}

void WizardTest::okTakesTheTextBoxUnaltered() {
    QFETCH(QString, typed);
    QWidget& fpath = startedFpath();
    if (!typed.isNull()) {
        child<QLineEdit>(&fpath, "Text1")->clear();
        // The text goes in as key presses, the way a player enters it, after the default has been
        // cleared so that the two do not mix.
        QTest::keyClicks(child<QLineEdit>(&fpath, "Text1"), typed);
    }
    const QString expected = typed.isNull() ? kDefaultFolder : typed;

    QTest::mouseClick(child<QPushButton>(&fpath, "Command1"), Qt::LeftButton);

    QCOMPARE(QString::fromStdString(m_wizard->logic().installDir()), expected);
    QVERIFY(m_wizard->window(WizardWindow::Copy) != nullptr);
    QVERIFY(m_wizard->window(WizardWindow::Copy)->isVisible());
    QVERIFY(!fpath.isVisible());
    QCOMPARE(child<QLabel>(m_wizard->window(WizardWindow::Copy), "Label1")->text(),
             QStringLiteral("Press Copy to continue."));
    QCOMPARE(m_messages->texts().size(), 0u);
    // Nothing is copied before "Copy".
    QVERIFY(!fs::exists(m_folder->path() / "game" / "Mods" / "cons"));
}

void WizardTest::browserFirstOpensAtTheWorkingDirectory() {
    startedFpath();
    std::string folder;
    // Starts with a text the label does not have, so an empty result proves the label was really
    // read.
    QString label = QStringLiteral("unset");
    browse([&](QWidget& browser) {
        folder = child<ui::qt::DirListBox>(&browser, "Dir1")->path();
        label = child<QLabel>(&browser, "Label1")->text();
    });

    // canonical() resolves links on both sides, so two spellings of one folder compare equal.
    QCOMPARE(fs::canonical(folder), fs::canonical(fs::current_path()));
    QCOMPARE(label, QString());
}

void WizardTest::browseThenOkFillsTheTextBox() {
    QWidget& fpath = startedFpath();
    std::string chosen;
    browse([&](QWidget& browser) {
        QVERIFY(child<ui::qt::DirListBox>(&browser, "Dir1")->setPath(gameFolder()));
        // The path is read back from the list, which may spell it differently from gameFolder().
        // The text box is later compared with this exact spelling.
        chosen = child<ui::qt::DirListBox>(&browser, "Dir1")->path();
        QTest::mouseClick(child<QPushButton>(&browser, "Command1"), Qt::LeftButton);
    });

    // Stays empty if a check in the lambda returned early. This has to come first, because
    // canonical() throws on a path that does not exist.
    QVERIFY(!chosen.empty());
    QCOMPARE(fs::canonical(chosen), fs::canonical(gameFolder()));
    QCOMPARE(child<QLineEdit>(&fpath, "Text1")->text().toStdString(), chosen);
    // Ok in the browser hands the folder to the logic at once, before OK in the first window is
    // pressed.
    QCOMPARE(m_wizard->logic().installDir(), chosen);
    QVERIFY(fpath.isVisible());
    QVERIFY(m_wizard->window(WizardWindow::Browse) != nullptr);  // hidden, not unloaded
}

void WizardTest::cancelInTheBrowserLeavesTheTextBox() {
    QWidget& fpath = startedFpath();
    browse([&](QWidget& browser) {
        // The list is moved first, so that Cancel has a changed folder to discard.
        QVERIFY(child<ui::qt::DirListBox>(&browser, "Dir1")->setPath(gameFolder()));
        QTest::mouseClick(child<QPushButton>(&browser, "Command2"), Qt::LeftButton);
    });

    QCOMPARE(child<QLineEdit>(&fpath, "Text1")->text(), kDefaultFolder);
    QCOMPARE(m_wizard->logic().installDir(), std::string());
    QCOMPARE(m_programEnds, 0);
}

void WizardTest::browserOpensAgainAsItWasLeft() {
    startedFpath();
    browse([&](QWidget& browser) {
        // Leaves through Cancel, which drops the choice for the text box but not the browser's own
        // state: the window is only hidden, and the second browse() meets the same list and label.
        QVERIFY(child<ui::qt::DirListBox>(&browser, "Dir1")->setPath(gameFolder()));
        QTest::mouseClick(child<QPushButton>(&browser, "Command2"), Qt::LeftButton);
    });
    std::string folder;
    QString label;
    browse([&](QWidget& browser) {
        folder = child<ui::qt::DirListBox>(&browser, "Dir1")->path();
        label = child<QLabel>(&browser, "Label1")->text();
    });

    QCOMPARE(fs::canonical(folder), fs::canonical(gameFolder()));
    // At the very first opening the label is empty. Here it still shows the folder set before, so
    // it must match the list's path.
    QCOMPARE(label.toStdString(), folder);
}

void WizardTest::folderChangeShowsTheFolderInTheLabel() {
    QWidget& browser = *m_wizard->window(WizardWindow::Browse, true);
    QVERIFY(child<ui::qt::DirListBox>(&browser, "Dir1")->setPath(gameFolder()));

    QCOMPARE(child<QLabel>(&browser, "Label1")->text().toStdString(),
             child<ui::qt::DirListBox>(&browser, "Dir1")->path());
}

void WizardTest::unreadableFolderInTheBrowserIsReported() {
    QWidget& browser = *m_wizard->window(WizardWindow::Browse, true);
    const std::string before = child<ui::qt::DirListBox>(&browser, "Dir1")->path();

    // The signal is emitted by hand, so what is tested is the window's response to it, and no
    // folder on the disk has to be unreadable.
    emit child<ui::qt::DirListBox>(&browser, "Dir1")->pathRejected("Can't read the folder");

    QCOMPARE(m_messages->texts(), std::vector<std::string>{"Can't read the folder"});
    QCOMPARE(child<ui::qt::DirListBox>(&browser, "Dir1")->path(), before);
}

void WizardTest::choosingADriveMovesTheFolderList() {
    QWidget& browser = *m_wizard->window(WizardWindow::Browse, true);
    const std::string other = gameFolder();
    // Replaces the machine's drives with two fixed entries, the second being the game folder in
    // the role of a drive. The path is captured by value, so the function does not depend on this
    // test's locals.
    child<ui::qt::DriveListBox>(&browser, "Drive1")->setDriveSource([other] {
        return QList<ui::qt::DriveListBox::Drive>{{"/", QStringLiteral("/")},
                                                  {other, QStringLiteral("other")}};
    });

    // The entry is looked up by its label, so the test does not depend on the position it has in
    // the box.
    child<ui::qt::DriveListBox>(&browser, "Drive1")
        ->setCurrentIndex(
            child<ui::qt::DriveListBox>(&browser, "Drive1")->findText(QStringLiteral("other")));

    QCOMPARE(fs::canonical(child<ui::qt::DirListBox>(&browser, "Dir1")->path()),
             fs::canonical(other));
    QCOMPARE(child<QLabel>(&browser, "Label1")->text().toStdString(),
             child<ui::qt::DirListBox>(&browser, "Dir1")->path());
    QCOMPARE(m_messages->texts().size(), 0u);
}

// A drive that cannot be read: the player is told why, the lists stay where they were and the
// drive box goes back to the drive of the folder list.
void WizardTest::unreadableDriveIsReportedAndTheDriveBoxGoesBack() {
    QWidget& browser = *m_wizard->window(WizardWindow::Browse, true);
    QVERIFY(child<ui::qt::DirListBox>(&browser, "Dir1")->setPath(gameFolder()));
    const std::string folderBefore = child<ui::qt::DirListBox>(&browser, "Dir1")->path();
    const QString labelBefore = child<QLabel>(&browser, "Label1")->text();
    // This folder is not created, so choosing it as a drive must fail. Its name is also what the
    // message is searched for below.
    const std::string empty = (m_folder->path() / "empty drive").string();
    child<ui::qt::DriveListBox>(&browser, "Drive1")->setDriveSource([empty] {
        return QList<ui::qt::DriveListBox::Drive>{{"/", QStringLiteral("/")},
                                                  {empty, QStringLiteral("empty")}};
    });
    // Read after the new source is in place, because the value to go back to must be one that this
    // source offers.
    const std::string driveBefore = child<ui::qt::DriveListBox>(&browser, "Drive1")->drive();

    child<ui::qt::DriveListBox>(&browser, "Drive1")
        ->setCurrentIndex(
            child<ui::qt::DriveListBox>(&browser, "Drive1")->findText(QStringLiteral("empty")));

    QCOMPARE(m_messages->texts().size(), 1u);
    const std::string message = m_messages->texts().front();
    // Checks only that the message names the drive's path; the rest of the wording may vary.
    QVERIFY2(message.find("empty drive") != std::string::npos, message.c_str());
    QCOMPARE(child<ui::qt::DirListBox>(&browser, "Dir1")->path(), folderBefore);
    QCOMPARE(child<QLabel>(&browser, "Label1")->text(), labelBefore);
    QCOMPARE(child<ui::qt::DriveListBox>(&browser, "Drive1")->drive(), driveBefore);
    // Going back to the earlier value is not enough by itself: the drive must also be the one the
    // source assigns to the folder list's path, so the two lists agree.
    QCOMPARE(child<ui::qt::DriveListBox>(&browser, "Drive1")->drive(),
             child<ui::qt::DriveListBox>(&browser, "Drive1")->driveOf(folderBefore));
}

void WizardTest::copyThenDoneInstallsTheFiles() {
    QWidget& fcopy = openFcopyFor(QString::fromStdString(gameFolder()));

    QTest::mouseClick(child<QPushButton>(&fcopy, "Command1"), Qt::LeftButton);

    QCOMPARE(m_messages->texts().size(), 0u);
    // Compares the contents of each file in the copy table with what was shipped, so an empty or
    // truncated copy fails as well as a missing one.
    for (std::size_t row = 0; row < copyTable().size(); ++row) {
        QCOMPARE(m_folder->readFile(installedPath(copyTable()[row])), shippedBytes(row));
    }
    QCOMPARE(child<QLabel>(&fcopy, "Label3")->text(),
             QString::fromStdString(installer::switcherFileName()));
    QVERIFY(m_wizard->window(WizardWindow::Finish) != nullptr);
    QVERIFY(m_wizard->window(WizardWindow::Finish)->isVisible());
    QVERIFY(!fcopy.isVisible());
    QVERIFY(!m_wizard->window(WizardWindow::Folder)->isVisible());
    // Reaching the finish window does not end the program; only its button, pressed next, does.
    QCOMPARE(m_programEnds, 0);

    QTest::mouseClick(child<QPushButton>(m_wizard->window(WizardWindow::Finish), "Command1"),
                      Qt::LeftButton);

    QCOMPARE(m_programEnds, 1);
}

void WizardTest::eightBitGameFolderIsBrowsedAndInstalledInto_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    // Both rows must be shown as the same text. The byte E9 alone is not valid UTF-8 and is read
    // as Latin-1, while C3 A9 is the UTF-8 form of the same letter. The column is a QByteArray so
    // that the bytes reach the test unchanged.
    QTest::newRow("Latin-1, not UTF-8") << QByteArray("Spiel\xE9") << QStringLiteral("Spiel\u00E9");
    QTest::newRow("UTF-8") << QByteArray("Spiel\xC3\xA9") << QStringLiteral("Spiel\u00E9");
}

// A game folder whose name is 8-bit text: the browser enters it and shows it readably, Ok puts
// it into the text box, and OK and Copy install into that very folder.
void WizardTest::eightBitGameFolderIsBrowsedAndInstalledInto() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    const std::string game = (m_folder->path() / name.toStdString()).string();
    m_folder->makeFolder(name.toStdString() + "/Mods");
    QWidget& fpath = startedFpath();
    browse([&](QWidget& browser) {
        auto* folders = child<ui::qt::DirListBox>(&browser, "Dir1");
        QVERIFY(folders->setPath(m_folder->path().string()));
        for (int row = folders->currentFolderRow() + 1; row < folders->count(); ++row) {
            // Matches on the entry's path in raw bytes, because the text shown cannot tell the two
            // encodings apart.
            if (folders->entryPath(row) == game) {
                QCOMPARE(folders->item(row)->text(), shown);
                // Stands in for the player opening the entry in the list, so the folder is entered
                // through the row and not through setPath().
                emit folders->itemActivated(folders->item(row));
            }
        }
        QCOMPARE(folders->path(), game);
        QCOMPARE(child<ui::qt::FolderLabel>(&browser, "Label1")->text(),
                 QString::fromStdString(m_folder->path().string()) + "/" + shown);
        QTest::mouseClick(child<QPushButton>(&browser, "Command1"), Qt::LeftButton);
    });
    QCOMPARE(child<QLineEdit>(&fpath, "Text1")->text(),
             QString::fromStdString(m_folder->path().string()) + "/" + shown);
    // The text box holds readable text while the logic holds the folder's bytes, so the two are
    // compared with different values.
    QCOMPARE(m_wizard->logic().installDir(), game);

    QTest::mouseClick(child<QPushButton>(&fpath, "Command1"), Qt::LeftButton);
    // Pressing OK must not rebuild the path from the text shown. Converted to UTF-8, the letter
    // would become C3 A9, and the folder whose name ends in the byte E9 would no longer be found.
    QCOMPARE(m_wizard->logic().installDir(), game);
    QWidget* fcopy = m_wizard->window(WizardWindow::Copy);
    QVERIFY(fcopy != nullptr && fcopy->isVisible());
    QTest::mouseClick(child<QPushButton>(fcopy, "Command1"), Qt::LeftButton);

    QCOMPARE(m_messages->texts().size(), 0u);
    for (std::size_t row = 0; row < copyTable().size(); ++row) {
        const std::string installed = installedPath(copyTable()[row]);  // "game/Mods/..."
        // substr(4) cuts off "game", so "game/Mods/..." becomes "/Mods/..." and is put behind this
        // row's folder name.
        QCOMPARE(m_folder->readFile(name.toStdString() + installed.substr(4)), shippedBytes(row));
    }
    QVERIFY(m_wizard->window(WizardWindow::Finish)->isVisible());
}

// The player browses to a folder named in 8 bits and types the rest of the path: OK takes the
// browsed folder's own bytes and the typed text.
void WizardTest::textBoxKeepsTheBytesOfABrowsedFolderThePlayerAddsTo() {
    const std::string parent = (m_folder->path() / "Spiel\xE9").string();
    m_folder->makeFolder("Spiel\xE9/game");
    QWidget& fpath = startedFpath();
    browse([&](QWidget& browser) {
        QVERIFY(child<ui::qt::DirListBox>(&browser, "Dir1")->setPath(parent));
        QTest::mouseClick(child<QPushButton>(&browser, "Command1"), Qt::LeftButton);
    });
    auto* text = child<QLineEdit>(&fpath, "Text1");
    text->setFocus();
    // Puts the cursor behind the last character and drops any selection, so the typed text is
    // added to the path and does not replace it.
    text->end(false);
    QTest::keyClicks(text, QStringLiteral("/game"));

    QTest::mouseClick(child<QPushButton>(&fpath, "Command1"), Qt::LeftButton);

    // The byte E9 from the browsed folder must survive the edit, followed by the typed "/game".
    QCOMPARE(m_wizard->logic().installDir(), parent + "/game");
}

void WizardTest::endingButtonsAndCloseBoxes_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Fpath Cancel") << "Fpath" << false;
    QTest::newRow("Fpath close box") << "Fpath" << true;
    QTest::newRow("Fcopy Cancel") << "Fcopy" << false;
    QTest::newRow("Fcopy close box") << "Fcopy" << true;
    QTest::newRow("Ffinish Finish") << "Ffinish" << false;
    QTest::newRow("Ffinish close box") << "Ffinish" << true;
}

void WizardTest::endingButtonsAndCloseBoxes() {
    QFETCH(QString, window);
    QFETCH(bool, closeBox);

    QWidget* form = nullptr;
    QPushButton* ending = nullptr;
    if (window == "Fpath") {
        QWidget& fpath = startedFpath();
        form = &fpath;
        ending = child<QPushButton>(&fpath, "Command2");
    } else {
        // The copy and finish windows are reached by clicking through the earlier ones, so the
        // logic is in the state it has when a player gets there.
        QWidget& fcopy = openFcopyFor(QString::fromStdString(gameFolder()));
        form = &fcopy;
        ending = child<QPushButton>(&fcopy, "Command2");
        if (window == "Ffinish") {
            QTest::mouseClick(child<QPushButton>(&fcopy, "Command1"), Qt::LeftButton);
            QVERIFY(m_wizard->window(WizardWindow::Finish) != nullptr);
            form = m_wizard->window(WizardWindow::Finish);
            // The finish window has one button, Command1; in the other two windows Command2 is the
            // one that ends the program.
            ending = child<QPushButton>(m_wizard->window(WizardWindow::Finish), "Command1");
        }
    }
    QVERIFY(form->isVisible());
    QCOMPARE(m_programEnds, 0);

    if (closeBox) {
        // close() sends the same close event as the close box in the title bar, and returns true
        // only if the window accepts it.
        QVERIFY(form->close());
    } else {
        QTest::mouseClick(ending, Qt::LeftButton);
    }

    // Exactly one end is expected: hiding or closing the window as part of ending must not report
    // a second one.
    QCOMPARE(m_programEnds, 1);
    QCOMPARE(m_messages->texts().size(), 0u);
}

void WizardTest::browserCloseBoxActsLikeCancel() {
    QWidget& fpath = startedFpath();
    browse([&](QWidget& browser) {
        QVERIFY(child<ui::qt::DirListBox>(&browser, "Dir1")->setPath(gameFolder()));
        // The list was moved first, so the close box has a choice to discard. Closing also ends
        // the modal loop, after which browse() finds the window hidden but still loaded.
        browser.close();
    });

    QCOMPARE(child<QLineEdit>(&fpath, "Text1")->text(), kDefaultFolder);
    QCOMPARE(m_programEnds, 0);
    QVERIFY(fpath.isVisible());
    QVERIFY(m_wizard->window(WizardWindow::Browse) != nullptr);
}

// Supplies main() with the QApplication that widgets need. The class with Q_OBJECT is declared in
// a source file and not in a header, so the generated moc code has to be included after it.
QTEST_MAIN(WizardTest)
#include "wizard_test.moc"
