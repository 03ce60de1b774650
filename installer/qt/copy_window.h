#pragma once

#include "installer/qt/wizard_window.h"

class QLabel;

namespace installer::qt {

// The copy window (object name "Fcopy", caption "Copying FIles"): "Copy" installs the files
// into the chosen game folder.
class CopyWindow final : public WizardWindowBase<CopyWindowView> {
  public:
    explicit CopyWindow(WizardLogic& logic);

    void setPrompt(const std::string& text) override;
    void showCopying(const std::string& fileName) override;

  private:
    QLabel* m_prompt;
    QLabel* m_copying;
};

}  // namespace installer::qt
