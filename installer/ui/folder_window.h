#pragma once

#include "installer/ui/wizard_window.h"

class QLineEdit;

namespace installer {

// The first window (object name "Fpath", caption "Form1"): asks for the game folder, with a
// default and a way to browse for it.
class FolderWindow final : public WizardWindowBase<FolderWindowView> {
  public:
    explicit FolderWindow(WizardLogic& logic);

    void setFolderText(const std::string& folder) override;

  private:
    QLineEdit* m_folderText;
};

}  // namespace installer
