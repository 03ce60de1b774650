#pragma once

#include <functional>
#include <memory>
#include <string>

#include "installer/core/wizard_logic.h"
#include "platform/message_box.h"
#include "windows/widgets/folder_lists.h"
#include "windows/widgets/win32_ui.h"

namespace setup {

// One of the installer's windows in native Win32 controls: the default frame (resizable, with
// minimise, maximise and close boxes, a taskbar button). Its buttons' clicks go to `clicked`
// with the button's id, its close box to `closeAsked`.
class WizardWindowBase : public win32::Window {
  public:
    void show();
    void hide();
    bool isShown() const { return m_shown; }

  protected:
    WizardWindowBase(const char* className, const char* caption, const platform::TwipsArea& client,
                     bool programIcon, std::function<void()> closeAsked);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual bool command(WPARAM wParam, LPARAM lParam) = 0;
    HWND button(const char* text, int id, const platform::TwipsPlace& place);
    HWND label(const char* text, int id, const platform::TwipsPlace& place);

  private:
    std::function<void()> m_closeAsked;
    bool m_shown = false;
};

// The four windows, Fpath ("Form1"), Fbrowse ("Browse"), Fcopy ("Copying FIles") and Ffinish
// ("Done"), each made on first use, over the wizard's logic.
class WizardWindows final : public installer::WizardWindows {
  public:
    explicit WizardWindows(platform::MessageBox& messages);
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

    platform::MessageBox& m_messages;
    installer::WizardLogic* m_logic = nullptr;
    std::unique_ptr<FolderWindow> m_folder;
    std::unique_ptr<BrowseWindow> m_browse;
    std::unique_ptr<CopyWindow> m_copy;
    std::unique_ptr<FinishWindow> m_finish;
};

}  // namespace setup
