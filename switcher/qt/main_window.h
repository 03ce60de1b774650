#pragma once

#include <QMainWindow>
#include <QPointer>

#include "switcher/core/main_window_logic.h"
#include "switcher/qt/game_folder_dialog.h"

class QAction;
class QCheckBox;
class QMenu;
class QRadioButton;

namespace ui {
class MessageBox;
}

namespace switcher::qt {

// The main window "TK" (object name "form1"): two option buttons for the script sets, two check
// boxes for the expansions, the "&Setup" menu, and the tray's popup menu "&systray". A view
// only: each event goes to the MainWindowLogic, which tells it what to show.
class MainWindow final : public QMainWindow, public MainWindowView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

  public:
    explicit MainWindow(ui::MessageBox& messages);
    ~MainWindow() override;

    // Connects the window's events to its logic; call once, before the logic starts.
    void setLogic(MainWindowLogic& logic) { m_logic = &logic; }

    // The game-folder dialog while it is loaded, or null.
    GameFolderDialog* gameFolderDialog() const { return m_gameFolderDialog; }
    // Whether the window is to have a taskbar button (showWindow(), showTaskbarButton()).
    bool hasTaskbarButton() const { return m_taskbarButton; }

    void showMessage(const std::string& text) override;
    void showScriptSet(ScriptSet set) override;
    void showNoScriptSet() override;
    void setRtrBox(bool checked) override;
    void setSwBox(bool checked) override;
    void openGameFolderDialog(bool modal) override;
    void showWindow(bool taskbarButton) override;
    void showTaskbarButton() override;
    void hideWindow() override;
    void restoreWindow() override;
    void openPopupMenu() override;

  protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void bringToFront();

    ui::MessageBox& m_messages;
    MainWindowLogic* m_logic = nullptr;
    QRadioButton* m_pureOption;
    QRadioButton* m_unpureOption;
    QCheckBox* m_rtrBox;
    QCheckBox* m_swBox;
    QMenu* m_popupMenu;
    QAction* m_pureCommand;
    QAction* m_unpureCommand;
    QPointer<GameFolderDialog> m_gameFolderDialog;
    // Whether the window has a taskbar button; with the tray icon as the way back it needs none.
    // On X11 it is the window's state _NET_WM_STATE_SKIP_TASKBAR that taskbars follow
    // (ui::qt::setTaskbarButton).
    bool m_taskbarButton = true;
};

}  // namespace switcher::qt
