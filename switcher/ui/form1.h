#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>

#include <memory>
#include <optional>
#include <string>

#include "switcher/core/switcher.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QRadioButton;
class QTimer;

namespace platform {
class MessageBox;
}

namespace switcher {

class Form2;
class SwitcherTray;

// The main window "TK": two option buttons for the script sets, two check boxes for the
// expansions, the "&Setup" menu, and the tray's popup menu. It shows what the Switcher decides
// and passes the player's clicks to it.
class form1 final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(form1)

  public:
    // `endProgram` ends the whole process at once (the program's "&exit" and fatal start-up).
    form1(Switcher& switcher, platform::MessageBox& messages, std::function<void()> endProgram);
    ~form1() override;

    // Brings the state in line with the files, asks for the game folder when none is stored,
    // sets the controls, shows the window and adds the tray icon. Returns false when the program
    // must end because it was not started in the game's Mods folder.
    bool StartSwitcher();

    void SetPureView();
    void SetUnpureView();

    // Opens the game-folder dialog: modally at start-up, modelessly from "&Setup".
    void OpenGameDirDialog(bool modal);
    Form2* gameDirDialog() const;

    // The tray icon's part; the window works without one (a desktop with no notification area).
    void setTray(SwitcherTray* tray) { m_tray = tray; }
    // Restores the window from the tray: normal state, brought to the front, shown.
    void RestoreWindow();
    // Opens the tray's popup menu at the mouse pointer.
    void OpenPopupMenu();
    // Removes the tray icon and ends the program.
    void EndProgram();

    QRadioButton* Option1;
    QLabel* Label3;
    QRadioButton* Option2;
    QLabel* Label4;
    QCheckBox* Check1;
    QLabel* Label1;
    QCheckBox* Check3;
    QLabel* Label2;
    QAction* msetup;
    QMenu* mpopupsys;
    QAction* mpoppure;
    QAction* mpopunpure;
    QAction* msep;
    QAction* mpopexit;

    // A message from the notification area about a click on the icon.
    void TrayMessage(std::uint32_t mouseMessage);

  protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void ApplyView(ScriptSet view);
    void ShowSwitchResult(const SwitchResult& result);
    void Option1_Click(bool on);
    void Option2_Click(bool on);
    void Check1_Click(bool checked);
    void Check3_Click(bool checked);
    void ExpansionBoxClicked(QCheckBox* box, bool checked,
                             std::optional<std::string> (Switcher::*storeFlag)(bool));
    void HideTaskbarButton();
    void BringToFront();
    void AddTrayWhenAvailable();
    void OptionChosen(ScriptSet set);
    void CommandChosen(ScriptSet set);
    void ShowMessage(const std::string& text);

    Switcher& m_switcher;
    platform::MessageBox& m_messages;
    std::function<void()> m_endProgram;
    QPointer<Form2> m_form2;
    // A hidden window that owns this one while the tray icon is there, which keeps the window
    // off the taskbar: with the icon as the way back, the window needs no taskbar button.
    QWidget* m_taskbarOwner = nullptr;
    SwitcherTray* m_tray = nullptr;
    // Looks for a notification area that appears after start-up, while there is none.
    QTimer* m_trayWatch = nullptr;
    // True while a view is being set from code, which turns option buttons on.
    bool m_settingView = false;
    // True while a check box is being put back after its flag could not be saved.
    bool m_revertingBox = false;
};

}  // namespace switcher
