/*
 * Shows the Switcher's state in a small window and a tray menu, and sends the player's choices
 * back to it. StartSwitcher() reads the files first, then sets the controls, shows the window and
 * adds the tray icon. Option buttons and menu commands meet in CommandChosen(), and the view that
 * the switch returns is what the controls then show. Check boxes store their flags through
 * ExpansionBoxClicked(). Because Qt reports changes made by code just like clicks, m_settingView
 * and m_revertingBox tell the handlers which ones to pass over.
 */
#include "switcher/ui/form1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

#include "platform/message_box.h"
#include "platform/runtime_error.h"
#include "platform/widgets/qt_notification_area.h"
#include "platform/widgets/twips.h"
#include "switcher/core/switcher.h"
#include "switcher/ui/Form2.h"
#include "switcher/ui/switcher_tray.h"

namespace switcher {

using platform::twipsRect;

namespace {

// Hands the control back under its own type, so that making, naming, placing and storing it fit in
// one statement.
template <typename Control>
Control* Place(Control* control, const char* name, QRect geometry) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

}  // namespace

form1::form1(Switcher& switcher, platform::MessageBox& messages, std::function<void()> endProgram)
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                               Qt::CustomizeWindowHint),
      m_switcher(switcher),
      m_messages(messages),
      m_endProgram(std::move(endProgram)) {
    setObjectName(QStringLiteral("form1"));
    setWindowTitle(QStringLiteral("TK"));
    setWindowIcon(QIcon(QStringLiteral(":/kordex.ico")));

    auto* client = new QWidget(this);
    setCentralWidget(client);
    // The option buttons and check boxes are only as wide as their glyphs; the labels name them.
    Option1 = Place(new QRadioButton(client), "Option1", twipsRect(0, 0, 255, 255));
    Label3 =
        Place(new QLabel(QStringLiteral("Pure"), client), "Label3", twipsRect(240, 0, 615, 255));
    Option2 = Place(new QRadioButton(client), "Option2", twipsRect(0, 240, 255, 195));
    Label4 = Place(new QLabel(QStringLiteral("Torvane"), client), "Label4",
                   twipsRect(240, 240, 735, 255));
    Check1 = Place(new QCheckBox(client), "Check1", twipsRect(1080, 0, 255, 255));
    Label1 =
        Place(new QLabel(QStringLiteral("RTR"), client), "Label1", twipsRect(1320, 0, 615, 255));
    Check3 = Place(new QCheckBox(client), "Check3", twipsRect(1080, 240, 255, 195));
    Label2 =
        Place(new QLabel(QStringLiteral("SW"), client), "Label2", twipsRect(1320, 240, 495, 255));
    // Set before the handlers are connected, so it starts no switch. StartSwitcher() replaces it
    // with the stored mode once the files are read.
    Option2->setChecked(true);

    setTabOrder(Check1, Check3);
    setTabOrder(Check3, Option1);
    setTabOrder(Option1, Option2);
    Check1->setFocus();

    msetup = menuBar()->addAction(QStringLiteral("&Setup"));
    msetup->setObjectName(QStringLiteral("msetup"));
    // "&systray" is never shown in the menu bar: it is the tray icon's popup menu.
    mpopupsys = new QMenu(QStringLiteral("&systray"), this);
    mpopupsys->setObjectName(QStringLiteral("mpopupsys"));
    mpoppure = mpopupsys->addAction(QStringLiteral("&pure"));
    mpoppure->setObjectName(QStringLiteral("mpoppure"));
    mpopunpure = mpopupsys->addAction(QStringLiteral("&Torvane"));
    mpopunpure->setObjectName(QStringLiteral("mpopunpure"));
    // NOLINTNEXTLINE(cppcoreguidelines-prefer-member-initializer): mpopupsys is made above
    msep = mpopupsys->addSeparator();
    msep->setObjectName(QStringLiteral("msep"));
    mpopexit = mpopupsys->addAction(QStringLiteral("&exit"));
    mpopexit->setObjectName(QStringLiteral("mpopexit"));

    // The twips size covers only the client area, so the menu bar's height is added. It is asked
    // for after "&Setup" exists, as the hint depends on the entries.
    resize(platform::twipsSize(1770, 585) + QSize(0, menuBar()->sizeHint().height()));

    connect(Option1, &QRadioButton::toggled, this, &form1::Option1_Click);
    connect(Option2, &QRadioButton::toggled, this, &form1::Option2_Click);
    connect(Check1, &QCheckBox::toggled, this, &form1::Check1_Click);
    connect(Check3, &QCheckBox::toggled, this, &form1::Check3_Click);
    connect(msetup, &QAction::triggered, this, [this] { OpenGameDirDialog(false); });
    // Menu commands go straight to CommandChosen(), without the tests that OptionChosen() makes
    // for the buttons.
    connect(mpoppure, &QAction::triggered, this, [this] { CommandChosen(ScriptSet::Pure); });
    connect(mpopunpure, &QAction::triggered, this, [this] { CommandChosen(ScriptSet::Unpure); });
    connect(mpopexit, &QAction::triggered, this, &form1::EndProgram);
}

Form2* form1::gameDirDialog() const {
    return m_form2;
}

// A QWidget deletes its children, so the window must leave its owner before the owner is deleted.
// The dialog was made without a parent and has to be deleted here; the pointer is null if it has
// already gone.
form1::~form1() {
    if (m_taskbarOwner != nullptr) {
        setParent(nullptr);
        delete m_taskbarOwner;
    }
    delete m_form2;
}

void form1::HideTaskbarButton() {
    if (m_taskbarOwner == nullptr) {
        m_taskbarOwner = new QWidget(nullptr);
        m_taskbarOwner->setObjectName(QStringLiteral("taskbarOwner"));
        // The flags are passed along because setParent() without them would turn the window into
        // an embedded child. Changing the parent also hides it, so this comes before show().
        setParent(m_taskbarOwner, windowFlags());
    }
}

bool form1::StartSwitcher() {
    bool started = false;
    try {
        const bool askForGameDir = m_switcher.ReadStartupFiles();
        if (const std::optional<std::string>& notice = m_switcher.StartupNotice()) {
            ShowMessage(*notice);
        }
        if (askForGameDir) {
            // Returns only when the dialog is hidden or closed, so the controls below are set
            // after the player has answered.
            OpenGameDirDialog(true);
        }
        ApplyView(ViewForMode(m_switcher.state().ModeFlag));
        // An empty flag shows as ticked. Each box that changes runs its handler, which stores
        // the flag.
        Check1->setChecked(m_switcher.state().RtrFlag != "0");
        // A new box is unticked, so "0" changes nothing and runs no handler, while an empty flag
        // or "1" ticks it and calls SetSwFlag(true).
        Check3->setChecked(m_switcher.state().SwFlag != "0");
        started = true;
    } catch (const platform::RuntimeError& error) {
        // A failure that does not end the program falls through with `started` still false: the
        // window appears, but without a tray icon or a watch for one.
        const StartupFailure failure = m_switcher.StartupFailureFor(error);
        ShowMessage(failure.message);
        if (failure.endsProgram) {
            return false;
        }
    }
    const bool withTray = started && m_tray != nullptr && m_tray->isAvailable();
    if (withTray) {
        HideTaskbarButton();
    }
    show();
    repaint();
    if (withTray) {
        m_tray->Add(StartupTooltip(m_switcher.state()));
        if (!m_tray->isShown()) {
            // The notification area refused the icon: the taskbar has to be the way back.
            setParent(nullptr, windowFlags());
            // The change of parent hid the window again. The empty owner stays in m_taskbarOwner
            // until the destructor deletes it.
            show();
        }
    } else if (started && m_tray != nullptr) {
        AddTrayWhenAvailable();
    }
    return true;
}

// The tray menu offers only the set that is not in view. Turning the button on runs its handler,
// so a call from outside ApplyView() is treated like a click.
void form1::SetPureView() {
    mpoppure->setVisible(false);
    mpopunpure->setVisible(true);
    Option1->setChecked(true);
}

void form1::SetUnpureView() {
    mpoppure->setVisible(true);
    mpopunpure->setVisible(false);
    Option2->setChecked(true);
}

void form1::ApplyView(ScriptSet view) {
    // Turning an option button on from code reaches its handler, which then does nothing.
    const bool wasSettingView = std::exchange(m_settingView, true);
    view == ScriptSet::Pure ? SetPureView() : SetUnpureView();
    // Putting back the earlier value instead of plain false keeps the guard up for an outer call
    // that is still running.
    m_settingView = wasSettingView;
}

void form1::OpenGameDirDialog(bool modal) {
    // The QPointer becomes null once a closed dialog has deleted itself, so one that was merely
    // hidden is used again as it was left.
    if (m_form2 == nullptr) {
        m_form2 = new Form2(m_switcher, m_messages, nullptr);
        m_form2->setWindowModality(Qt::NonModal);
    }
    if (modal) {
        m_form2->exec();
    } else {
        m_form2->show();
        // show() does nothing for a dialog that is already open, so it is also raised and
        // activated in case it lies behind other windows.
        m_form2->raise();
        m_form2->activateWindow();
    }
}

// Checks every two seconds and stops at the first success, so the icon is added once. The caller
// has made sure that m_tray is not null. The window keeps its taskbar button here, as
// HideTaskbarButton() was not called.
void form1::AddTrayWhenAvailable() {
    m_trayWatch = new QTimer(this);
    m_trayWatch->setInterval(2000);
    connect(m_trayWatch, &QTimer::timeout, this, [this] {
        if (m_tray->isAvailable()) {
            m_trayWatch->stop();
            m_tray->Add(StartupTooltip(m_switcher.state()));
        }
    });
    m_trayWatch->start();
}

void form1::TrayMessage(std::uint32_t mouseMessage) {
    switch (TrayActionFor(mouseMessage)) {
        case TrayAction::RestoreWindow:
            RestoreWindow();
            break;
        case TrayAction::OpenPopupMenu:
            OpenPopupMenu();
            break;
        case TrayAction::None:
            break;
    }
}

void form1::BringToFront() {
    if (m_tray != nullptr && m_tray->isShown()) {
        m_tray->BringToFront();
    } else {
        raise();
        activateWindow();
    }
}

void form1::RestoreWindow() {
    // Clears only the minimised bit, so a maximised window comes back maximised. As it no longer
    // counts as minimised, changeEvent() does not hide it again.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    BringToFront();
    show();
}

void form1::OpenPopupMenu() {
    BringToFront();
    // popup() returns at once; the choice arrives later through the actions' triggered signals.
    mpopupsys->popup(QCursor::pos());
}

// Both "&exit" and closing the window end here. The icon goes first, as nothing in this class
// would remove it after m_endProgram().
void form1::EndProgram() {
    if (m_tray != nullptr && m_tray->isShown()) {
        m_tray->Remove();
    }
    m_endProgram();
}

bool form1::event(QEvent* event) {
    if (event->type() == platform::NotifyIconEvent::eventType()) {
        const auto* callback = dynamic_cast<const platform::NotifyIconEvent*>(event);
        // WM_MOUSEMOVE only marks the event as the icon's callback; what the mouse did is in
        // lParam. Other notify events are swallowed too, by returning true.
        if (callback != nullptr && callback->message() == platform::WM_MOUSEMOVE) {
            TrayMessage(callback->lParam());
        }
        return true;
    }
    return QMainWindow::event(event);
}

void form1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Minimised, the window hides away; the tray icon brings it back. Without a tray icon it
    // stays minimised where the desktop can still reach it.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_tray != nullptr &&
        m_tray->isShown()) {
        hide();
    }
}

void form1::closeEvent(QCloseEvent* event) {
    event->accept();
    EndProgram();
}

// One choice toggles both buttons: picking Option1 while Option2 is on sends false to
// Option2_Click() and true to this handler. Acting on true alone gives one call of OptionChosen().
void form1::Option1_Click(bool on) {
    if (on) {
        OptionChosen(ScriptSet::Pure);
    }
}

void form1::Option2_Click(bool on) {
    if (on) {
        OptionChosen(ScriptSet::Unpure);
    }
}

void form1::OptionChosen(ScriptSet set) {
    if (m_settingView || !m_switcher.OptionStartsSwitch(set)) {
        return;
    }
    CommandChosen(set);
}

// The controls and the tooltip follow result.view, not the set asked for. If the two differ,
// ApplyView() turns the other button back on without starting another switch.
void form1::CommandChosen(ScriptSet set) {
    const SwitchResult result =
        set == ScriptSet::Pure ? m_switcher.SwitchToPure() : m_switcher.SwitchToUnpure();
    ShowSwitchResult(result);
    if (m_tray != nullptr && m_tray->isShown()) {
        m_tray->SetTooltip(TooltipFor(result.view));
    }
}

void form1::ShowSwitchResult(const SwitchResult& result) {
    if (result.message) {
        ShowMessage(*result.message);
    }
    ApplyView(result.view);
}

void form1::Check1_Click(bool checked) {
    ExpansionBoxClicked(Check1, checked, &Switcher::SetRtrFlag);
}

void form1::Check3_Click(bool checked) {
    ExpansionBoxClicked(Check3, checked, &Switcher::SetSwFlag);
}

// An empty result from storeFlag means that the flag was stored. If ticking the box fails,
// setChecked(false) runs this handler a second time, and m_revertingBox makes that call return
// before it stores anything.
void form1::ExpansionBoxClicked(QCheckBox* box, bool checked,
                                std::optional<std::string> (Switcher::*storeFlag)(bool)) {
    if (m_revertingBox) {
        return;
    }
    if (const auto failure = (m_switcher.*storeFlag)(checked)) {
        // The flag could not be saved: say so, and show the box as the flag still is.
        ShowMessage(*failure);
        const bool wasReverting = std::exchange(m_revertingBox, true);
        box->setChecked(!checked);
        m_revertingBox = wasReverting;
    }
}

void form1::ShowMessage(const std::string& text) {
    m_messages.show(text);
}

}  // namespace switcher
