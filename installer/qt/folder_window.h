#pragma once

#include <string>

#include "installer/qt/wizard_window.h"

class QLineEdit;

namespace installer::qt {

// The first window (object name "Fpath", caption "Form1"): asks for the game folder, with a
// default and a way to browse for it.
class FolderWindow final : public WizardWindowBase<FolderWindowView> {
  public:
    explicit FolderWindow(WizardLogic& logic);

    void setFolderText(const std::string& folder) override;

  private:
    QLineEdit* m_folderText;
    // The program text the text box was last given; what the player leaves of it keeps its
    // bytes (ui::qt::programTextFromEdit).
    std::string m_folderGiven;
};

}  // namespace installer::qt
