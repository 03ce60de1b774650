#pragma once

#include <QDialog>

#include "installer/core/wizard_logic.h"

class QKeyEvent;

namespace ui::qt {
class FolderLabel;
class FolderPicker;
}  // namespace ui::qt

namespace installer::qt {

// The folder browser (object name "Fbrowse", caption "Browse"), shown modally over the first
// window. It is only hidden when done, so the next "Browse" shows it as it was left. No code
// sets its starting folder: its lists start at the working directory.
class BrowseWindow final : public QDialog, public BrowseWindowView {
  public:
    explicit BrowseWindow(WizardLogic& logic);

    void showWindow() override { QDialog::show(); }
    void hideWindow() override { QDialog::hide(); }
    void showModal() override { exec(); }
    void showFolder(const std::string& folder) override;

  protected:
    // The close box does what "Cancel" does.
    void reject() override;
    // There is no cancel button, so Escape does nothing.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    WizardLogic& m_logic;
    ui::qt::FolderLabel* m_folderLabel;
    ui::qt::FolderPicker* m_picker;
};

}  // namespace installer::qt
