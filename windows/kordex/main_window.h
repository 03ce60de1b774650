#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/message_box.h"
#include "switcher/core/main_window_logic.h"
#include "windows/shell/shell_tray_icon.h"
#include "windows/widgets/win32_ui.h"

namespace kordex {

class GameFolderWindow;

// The main window "TK" (form1) in native Win32 controls: two option buttons, two check boxes,
// their labels, the menu bar "&Setup" and the tray's popup menu. It has no taskbar button: a
// hidden window owns it. The tray icon's callback messages come to it and go to the tray.
class MainWindow final : public win32::Window, public switcher::MainWindowView {
  public:
    explicit MainWindow(platform::MessageBox& messages);
    ~MainWindow() override;

    void setLogic(switcher::MainWindowLogic& logic) { m_logic = &logic; }
    void setTray(shell::ShellTrayIcon& tray) { m_tray = &tray; }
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
    class Owner final : public win32::Window {
      public:
        Owner();
    };

    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void command(WPARAM wParam, LPARAM lParam);
    bool isTrayCallback(WPARAM wParam, LPARAM lParam) const;
    void bringToFront();

    platform::MessageBox& m_messages;
    switcher::MainWindowLogic* m_logic = nullptr;
    shell::ShellTrayIcon* m_tray = nullptr;
    Owner m_owner;
    HICON m_smallIcon = nullptr;
    HWND m_pureOption = nullptr;
    HWND m_unpureOption = nullptr;
    HWND m_rtrBox = nullptr;
    HWND m_swBox = nullptr;
    // The set the view shows; nothing while no set is known to be installed.
    std::optional<switcher::ScriptSet> m_shownSet = switcher::ScriptSet::Unpure;
    UINT m_taskbarCreated = 0;
    std::unique_ptr<GameFolderWindow> m_gameFolderDialog;
};

}  // namespace kordex
