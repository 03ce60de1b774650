#pragma once

#include <functional>
#include <memory>
#include <string>

#include "installer/core/wizard_logic.h"
#include "ui/core/message_box.h"
#include "ui/win32/folder_lists.h"
#include "ui/win32/win32_ui.h"

namespace installer::win32 {

// One of the installer's windows in native Win32 controls: the default frame (resizable, with
// minimise, maximise and close boxes, a taskbar button). Its buttons' clicks go to `clicked`
// with the button's id, its close box to `closeAsked`.
class WizardWindowBase : public ui::win32::Window {
  public:
    void show();
    void hide();
    bool isShown() const { return m_shown; }

  protected:
    WizardWindowBase(const char* className, const char* caption, const ui::TwipsArea& client,
                     bool programIcon, std::function<void()> closeAsked);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual bool command(WPARAM wParam, LPARAM lParam) = 0;
    HWND button(const char* text, int id, const ui::TwipsPlace& place);
    HWND label(const char* text, int id, const ui::TwipsPlace& place);

  private:
    std::function<void()> m_closeAsked;
    bool m_shown = false;
};

// The four windows, Fpath ("Form1"), Fbrowse ("Browse"), Fcopy ("Copying FIles") and Ffinish
// ("Done"), each made on first use, over the wizard's logic.
class WizardWindows final : public installer::WizardWindows {
  public:
    explicit WizardWindows(ui::MessageBox& messages);
    ~WizardWindows() override;
    void setLogic(installer::WizardLogic& logic) { m_logic = &logic; }

    installer::FolderWindowView& folderWindow() override;
    installer::BrowseWindowView& browseWindow() override;
    installer::CopyWindowView& copyWindow() override;
    installer::WizardWindowView& finishWindow() override;
    void showMessage(const std::string& text) override { m_messages.show(text); }

  private:
    class FolderWindow;
    class BrowseWindow;
    class CopyWindow;
    class FinishWindow;

    ui::MessageBox& m_messages;
    installer::WizardLogic* m_logic = nullptr;
    std::unique_ptr<FolderWindow> m_folder;
    std::unique_ptr<BrowseWindow> m_browse;
    std::unique_ptr<CopyWindow> m_copy;
    std::unique_ptr<FinishWindow> m_finish;
};

}  // namespace installer::win32
