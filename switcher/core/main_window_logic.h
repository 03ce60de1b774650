#pragma once

#include <functional>
#include <string>
#include <vector>

#include "switcher/core/switch_state.h"
#include "switcher/core/switcher.h"

namespace switcher {

// The main window "TK" as the logic drives it. The Qt front end is MainWindow; the tests use a
// fake that records each call. Setting a control from here never reports a click back: the
// logic runs what a click would run itself.
class MainWindowView {
  public:
    virtual ~MainWindowView() = default;

    // A modal message box; returns once the player has dismissed it.
    virtual void showMessage(const std::string& text) = 0;
    // The view of a script set: its option button on, the other off, and the popup menu
    // offering the other set.
    virtual void showScriptSet(ScriptSet set) = 0;
    // While no set is known to be installed (the state file has no valid line): both option
    // buttons off and the popup menu offering both sets, so either can be asked for.
    virtual void showNoScriptSet() = 0;
    virtual void setRtrBox(bool checked) = 0;
    virtual void setSwBox(bool checked) = 0;
    // Opens the game-folder dialog: modally (returns once it is hidden or closed) or not.
    virtual void openGameFolderDialog(bool modal) = 0;
    // Shows the window and paints it at once, with or without a taskbar button.
    virtual void showWindow(bool taskbarButton) = 0;
    // Gives the shown window its taskbar button back.
    virtual void showTaskbarButton() = 0;
    virtual void hideWindow() = 0;
    // Normal state (not minimised), brought to the front, shown.
    virtual void restoreWindow() = 0;
    // Brings the window to the front and opens the tray's popup menu at the mouse pointer.
    virtual void openPopupMenu() = 0;
};

// What a click on the tray icon asks for, whatever the front end's way of reporting it.
class TrayRequests {
  public:
    virtual ~TrayRequests() = default;

    virtual void restoreAsked() = 0;
    virtual void menuAsked() = 0;
};

// The switcher's one icon in the notification area. The Qt front end is QtTrayIcon; the tests
// use a fake.
class TrayIcon {
  public:
    virtual ~TrayIcon() = default;

    // Clicks on the icon go to `requests` from now on.
    virtual void listen(TrayRequests& requests) = 0;
    // Whether the desktop has a notification area now.
    virtual bool isAvailable() const = 0;
    // Adds the icon with its tooltip; false when the notification area refused it.
    virtual bool add(const std::string& tooltip) = 0;
    virtual void setTooltip(const std::string& tooltip) = 0;
    virtual void remove() = 0;
    // Calls `appeared` once, when a notification area has appeared.
    virtual void watchForArea(std::function<void()> appeared) = 0;
};

// Everything the main window and the tray decide: start-up, the option buttons, the check
// boxes, the menu commands, the tray's clicks, minimising and closing. It asks the Switcher
// and tells the view and the tray what to show.
class MainWindowLogic final : public TrayRequests {
  public:
    // `tray` may be null: the window then works without an icon. `endProgram` ends the whole
    // process at once.
    MainWindowLogic(Switcher& switcher, MainWindowView& view, TrayIcon* tray,
                    std::function<void()> endProgram);

    // A message shown at start-up before the window appears, after which start-up goes on.
    void addStartupNotice(std::string text);

    // Brings the state in line with the files, shows the notices, asks for the game folder
    // when none is stored, sets the controls, shows the window and adds the tray icon. Returns
    // false when the program must end because it was not started in the game's Mods folder.
    bool start();
    // The same, with the startup files read by `readStartupFiles`, which returns what
    // Switcher::readStartupFiles() returns or throws what it throws: for a front end that has
    // them read while it builds its windows (StartupReading).
    bool start(const std::function<bool()>& readStartupFiles);

    // The player's events.
    void optionChosen(ScriptSet set);
    void switchCommandChosen(ScriptSet set);
    void rtrBoxClicked(bool checked);
    void swBoxClicked(bool checked);
    void setupChosen();
    void exitChosen();
    void closeAsked();
    void minimised();

    // The tray's requests.
    void restoreAsked() override;
    void menuAsked() override;

    // The state file may have changed on the disk: another switcher switched, setup ran, or the
    // player edited it. The state is read again, and when it is not what this program last
    // knew, the view, the popup menu, the check boxes and the tooltip follow it as at start-up,
    // without writing it back. A change of this program's own, or one the file cannot be read
    // for now (the next change tells), shows nothing.
    void stateFileChanged();

    // The notification area that took the place of the old one (Explorer started again)
    // refused the icon when it was added again.
    void trayIconLost();

    Switcher& switcher() { return m_switcher; }
    bool trayShown() const { return m_trayShown; }

  private:
    void showStartupNotices();
    void showState();
    // The view of `set`, or the view of no set while the mode is undetermined.
    void showView(ScriptSet set);
    void addTray();
    void setBox(bool& box, bool checked, void (MainWindowView::*show)(bool),
                std::optional<std::string> (Switcher::*store)(bool));
    void boxClicked(bool& box, bool checked, void (MainWindowView::*show)(bool),
                    std::optional<std::string> (Switcher::*store)(bool));
    void endProgram();

    Switcher& m_switcher;
    MainWindowView& m_view;
    TrayIcon* m_tray;
    std::function<void()> m_endProgram;
    std::vector<std::string> m_startupNotices;
    bool m_trayShown = false;
    // The check boxes as the window shows them; both start unchecked.
    bool m_rtrBox = false;
    bool m_swBox = false;
};

}  // namespace switcher
