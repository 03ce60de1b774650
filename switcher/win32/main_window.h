#pragma once

#include <memory>
#include <optional>
#include <string>

#include "switcher/core/main_window_logic.h"
#include "switcher/win32/shell_tray_icon.h"
#include "ui/core/message_box.h"
#include "ui/win32/win32_ui.h"

namespace switcher::win32 {

class GameFolderWindow;

// The main window "TK" (form1) in native Win32 controls: two option buttons, two check boxes,
// their labels, the menu bar "&Setup" and the tray's popup menu. It has no taskbar button: a
// hidden window owns it. The tray icon's callback messages come to it and go to the tray.
// Shown and restored, it is the active window with the keyboard on Check1 (RTR).
class MainWindow final : public ui::win32::Window, public switcher::MainWindowView {
  public:
    explicit MainWindow(ui::MessageBox& messages);
    ~MainWindow() override;

    void setLogic(switcher::MainWindowLogic& logic) { m_logic = &logic; }
    void setTray(switcher::win32::ShellTrayIcon& tray) { m_tray = &tray; }
    HICON icon() const { return m_smallIcon; }

    void showMessage(const std::string& text) override;
    void showScriptSet(switcher::ScriptSet set) override;
    void showNoScriptSet() override;
    void setRtrBox(bool checked) override;
    void setSwBox(bool checked) override;
    void openGameFolderDialog(bool modal) override;
    void showWindow(bool taskbarButton) override;
    void showTaskbarButton() override;
    void hideWindow() override;
    void restoreWindow() override;
    void openPopupMenu() override;

  private:
    class Owner final : public ui::win32::Window {
      public:
        Owner();
    };

    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void command(WPARAM wParam, LPARAM lParam);
    bool isTrayCallback(WPARAM wParam, LPARAM lParam) const;
    void bringToFront();
    // After a show: makes the window active where the show did not, unless another program's
    // window has the activation (watchActivation() starts, checkActivation() is each look).
    void watchActivation();
    void checkActivation();

    ui::MessageBox& m_messages;
    switcher::MainWindowLogic* m_logic = nullptr;
    switcher::win32::ShellTrayIcon* m_tray = nullptr;
    Owner m_owner;
    HICON m_smallIcon = nullptr;
    HWND m_pureOption = nullptr;
    HWND m_unpureOption = nullptr;
    HWND m_rtrBox = nullptr;
    HWND m_swBox = nullptr;
    // The set the view shows; nothing while no set is known to be installed.
    std::optional<switcher::ScriptSet> m_shownSet = switcher::ScriptSet::Unpure;
    UINT m_taskbarCreated = 0;
    int m_activationChecks = 0;  // left for the window shown
    std::unique_ptr<GameFolderWindow> m_gameFolderDialog;
};

}  // namespace switcher::win32
