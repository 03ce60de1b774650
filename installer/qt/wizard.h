#pragma once

#include <functional>
#include <memory>
#include <string>

#include "files/file_system.h"
#include "installer/core/wizard_logic.h"
#include "ui/core/message_box.h"

class QWidget;

namespace installer::qt {

class FolderWindow;
class BrowseWindow;
class CopyWindow;
class FinishWindow;

// The wizard's Qt front end: owns the WizardLogic and loads its four windows on first use, one
// instance each, hidden rather than unloaded. The windows talk only to the logic.
class Wizard final : public WizardWindows {
  public:
    Wizard(files::FileSystem& files, ui::MessageBox& messages, std::function<void()> endProgram,
           WizardLogic::AfterCopy afterCopy = {}, WizardLogic::FindGameFolder findGameFolder = {});
    ~Wizard() override;
    Wizard(const Wizard&) = delete;
    Wizard& operator=(const Wizard&) = delete;

    // Program start; see WizardLogic::start().
    bool start() { return m_logic.start(); }
    WizardLogic& logic() { return m_logic; }

    FolderWindowView& folderWindow() override;
    BrowseWindowView& browseWindow() override;
    CopyWindowView& copyWindow() override;
    WizardWindowView& finishWindow() override;
    void showMessage(const std::string& text) override;

    // A window if it has been loaded, otherwise null; loads it when `load` is true.
    QWidget* window(WizardWindow window, bool load = false);

  private:
    ui::MessageBox& m_messages;
    WizardLogic m_logic;
    std::unique_ptr<FolderWindow> m_folderWindow;
    std::unique_ptr<BrowseWindow> m_browseWindow;
    std::unique_ptr<CopyWindow> m_copyWindow;
    std::unique_ptr<FinishWindow> m_finishWindow;
};

}  // namespace installer::qt
