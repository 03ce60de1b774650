#pragma once

#include <QDialog>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace platform {
class DirListBox;
class DriveListBox;
}  // namespace platform

namespace installer {

class Wizard;

// The folder browser, shown modally over Fpath. It is only hidden when done, so the next
// "Browse" shows it as it was left. No code sets its starting folder: its lists start at the
// working directory.
class Fbrowse final : public QDialog {
    Q_OBJECT

  public:
    explicit Fbrowse(Wizard& wizard);

    // Shows the browser and returns once it has been hidden again.
    void ShowModal();

    // The form's controls, under their form names.
    QLabel* const Label1;
    platform::DirListBox* const Dir1;
    platform::DriveListBox* const Drive1;
    QPushButton* const Command1;  // "Ok"
    QPushButton* const Command2;  // "Cancel"

  protected:
    // The close box does what "Cancel" does.
    void reject() override;
    // There is no cancel button, so Escape does nothing.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Drive1_Change();
    void Dir1_Change();
    void Command1_Click();
    void Command2_Click();
    void ShowUnreadableFolder(const QString& message);

    Wizard& m_wizard;
    bool m_puttingDriveBack = false;
};

}  // namespace installer
