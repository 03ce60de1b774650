#pragma once

#include <functional>
#include <memory>
#include <string>

#include "switcher/core/game_folder_logic.h"
#include "ui/core/message_box.h"
#include "ui/win32/folder_lists.h"
#include "ui/win32/win32_ui.h"

namespace switcher::win32 {

// The "Choose Directory" dialog (Form2) in native Win32 controls: a label, the directory list,
// the drive list, "Ok" and "Cancel". It has a taskbar button while it is shown. Unloading it
// (its close box) hides it and calls `unloaded`, whose owner then deletes it from the event
// loop.
class GameFolderWindow final : public ui::win32::Window, public switcher::GameFolderView {
  public:
    GameFolderWindow(switcher::Switcher& switcher, ui::MessageBox& messages,
                     std::function<void()> unloaded);
    ~GameFolderWindow() override;

    // Shows the dialog and brings it to the front, the drive list focused.
    void open();
    // Shown, and neither hidden nor unloaded since.
    bool isOpen() const { return m_open; }

    void showMessage(const std::string& text) override;
    void showSelectedFolder(const std::string& folder) override;
    void hideDialog() override;
    void unloadDialog() override;

  private:
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    ui::MessageBox& m_messages;
    switcher::GameFolderLogic m_logic;
    std::function<void()> m_unloaded;
    HWND m_label = nullptr;
    HWND m_driveList = nullptr;
    std::unique_ptr<ui::win32::FolderLists> m_lists;
    bool m_open = false;
};

}  // namespace switcher::win32
