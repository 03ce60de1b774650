#pragma once

#include <QWidget>

class QCloseEvent;
class QLabel;
class QPushButton;

namespace installer {

class Wizard;

// The copy window: "Copy" installs the files into the chosen game folder.
class Fcopy final : public QWidget {
    Q_OBJECT

  public:
    explicit Fcopy(Wizard& wizard);

    // Loading: asks the player to press "Copy".
    void Form_Load();

    // The form's controls, under their form names.
    QLabel* const Label1;
    QLabel* const Label2;
    QLabel* const Label3;         // the file being copied
    QPushButton* const Command1;  // "Copy"
    QPushButton* const Command2;  // "Cancel"

  protected:
    // The close box ends the program, as "Cancel" does.
    void closeEvent(QCloseEvent* event) override;

  private:
    void Command1_Click();
    void Command2_Click();

    Wizard& m_wizard;
};

}  // namespace installer
