#include "switcher/core/main_window_logic.h"

#include <tuple>

#include "files/runtime_error.h"

namespace switcher {

MainWindowLogic::MainWindowLogic(Switcher& switcher, MainWindowView& view, TrayIcon* tray,
                                 std::function<void()> endProgram)
    : m_switcher(switcher), m_view(view), m_tray(tray), m_endProgram(std::move(endProgram)) {
    if (m_tray != nullptr) {
        m_tray->listen(*this);
    }
}

void MainWindowLogic::addStartupNotice(std::string text) {
    m_startupNotices.push_back(std::move(text));
}

bool MainWindowLogic::start() {
    return start([this] { return m_switcher.readStartupFiles(); });
}

bool MainWindowLogic::start(const std::function<bool()>& readStartupFiles) {
    bool started = false;
    try {
        const bool askForGameFolder = readStartupFiles();
        if (const std::optional<std::string>& notice = m_switcher.startupNotice()) {
            addStartupNotice(*notice);  // a journal set aside
        }
        showStartupNotices();
        if (askForGameFolder) {
            m_view.openGameFolderDialog(true);
        }
        showState();
        started = true;
    } catch (const files::RuntimeError& error) {
        const StartupFailure failure = m_switcher.startupFailureFor(error);
        m_view.showMessage(failure.message);
        if (failure.endsProgram) {
            return false;
        }
    }
    // With the tray icon as the way back, the window needs no taskbar button.
    const bool withTray = started && m_tray != nullptr && m_tray->isAvailable();
    m_view.showWindow(!withTray);
    if (withTray) {
        addTray();
        if (!m_trayShown) {
            // The notification area refused the icon: the taskbar has to be the way back.
            m_view.showTaskbarButton();
        }
    } else if (started && m_tray != nullptr) {
        m_tray->watchForArea([this] { addTray(); });
    }
    return true;
}

void MainWindowLogic::showStartupNotices() {
    for (const std::string& notice : m_startupNotices) {
        m_view.showMessage(notice);
    }
    m_startupNotices.clear();
}

// The view follows the mode; the check boxes follow the flags, an empty flag showing as
// ticked. Each box that changes stores its flag, as a click would.
void MainWindowLogic::showState() {
    showView(viewForMode(m_switcher.state().ModeFlag));
    setBox(m_rtrBox, m_switcher.state().RtrFlag != "0", &MainWindowView::setRtrBox,
           &Switcher::setRtrFlag);
    setBox(m_swBox, m_switcher.state().SwFlag != "0", &MainWindowView::setSwBox,
           &Switcher::setSwFlag);
}

void MainWindowLogic::stateFileChanged() {
    const SwitchState known = m_switcher.state();
    try {
        m_switcher.readSwitchState();
    } catch (const files::RuntimeError&) {
        return;
    }
    const SwitchState& now = m_switcher.state();
    if (now == known) {
        return;
    }
    showView(viewForMode(now.ModeFlag));
    // The boxes show the flags the file holds; nothing is stored, since the file has them.
    for (auto [box, flag, show] : {std::tuple{&m_rtrBox, &now.RtrFlag, &MainWindowView::setRtrBox},
                                   std::tuple{&m_swBox, &now.SwFlag, &MainWindowView::setSwBox}}) {
        const bool checked = *flag != "0";
        if (*box != checked) {
            *box = checked;
            (m_view.*show)(checked);
        }
    }
    if (m_trayShown) {
        m_tray->setTooltip(startupTooltip(now));
    }
}

void MainWindowLogic::addTray() {
    m_trayShown = m_tray->add(startupTooltip(m_switcher.state()));
    if (!m_trayShown) {
        // A notification area that comes later (Explorer started again) may take it.
        m_tray->watchForArea([this] { addTray(); });
    }
}

void MainWindowLogic::trayIconLost() {
    // Hidden into the tray, the window would have no way back: it comes back, restored, with
    // its taskbar button until a notification area takes the icon.
    m_trayShown = false;
    m_view.restoreWindow();
    m_view.showTaskbarButton();
    m_tray->watchForArea([this] { addTray(); });
}

void MainWindowLogic::setBox(bool& box, bool checked, void (MainWindowView::*show)(bool),
                             std::optional<std::string> (Switcher::*store)(bool)) {
    if (box == checked) {
        return;
    }
    (m_view.*show)(checked);
    boxClicked(box, checked, show, store);
}

void MainWindowLogic::boxClicked(bool& box, bool checked, void (MainWindowView::*show)(bool),
                                 std::optional<std::string> (Switcher::*store)(bool)) {
    box = checked;
    if (const auto failure = (m_switcher.*store)(checked)) {
        // The flag could not be saved: say so, and show the box as the flag still is.
        m_view.showMessage(*failure);
        box = !checked;
        (m_view.*show)(box);
    }
}

void MainWindowLogic::optionChosen(ScriptSet set) {
    if (m_switcher.optionStartsSwitch(set)) {
        switchCommandChosen(set);
    }
}

void MainWindowLogic::switchCommandChosen(ScriptSet set) {
    const SwitchResult result =
        set == ScriptSet::Pure ? m_switcher.switchToPure() : m_switcher.switchToUnpure();
    if (result.message) {
        m_view.showMessage(*result.message);
    }
    showView(result.view);
    // The tooltip names the set the view shows, so it never reports a failed switch as done;
    // while no set is known it names none.
    if (m_trayShown && modeIsKnown(m_switcher.state().ModeFlag)) {
        m_tray->setTooltip(tooltipFor(result.view));
    }
}

void MainWindowLogic::showView(ScriptSet set) {
    if (modeIsKnown(m_switcher.state().ModeFlag)) {
        m_view.showScriptSet(set);
    } else {
        m_view.showNoScriptSet();
    }
}

void MainWindowLogic::rtrBoxClicked(bool checked) {
    boxClicked(m_rtrBox, checked, &MainWindowView::setRtrBox, &Switcher::setRtrFlag);
}

void MainWindowLogic::swBoxClicked(bool checked) {
    boxClicked(m_swBox, checked, &MainWindowView::setSwBox, &Switcher::setSwFlag);
}

void MainWindowLogic::setupChosen() {
    m_view.openGameFolderDialog(false);
}

void MainWindowLogic::exitChosen() {
    endProgram();
}

void MainWindowLogic::closeAsked() {
    endProgram();
}

// Minimised, the window hides away and the tray icon brings it back. Without an icon it stays
// minimised where the desktop can still reach it.
void MainWindowLogic::minimised() {
    if (m_trayShown) {
        m_view.hideWindow();
    }
}

void MainWindowLogic::restoreAsked() {
    m_view.restoreWindow();
}

void MainWindowLogic::menuAsked() {
    m_view.openPopupMenu();
}

void MainWindowLogic::endProgram() {
    if (m_trayShown) {
        m_tray->remove();
        m_trayShown = false;
    }
    m_endProgram();
}

}  // namespace switcher
