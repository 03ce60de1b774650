#pragma once

#include <QWidget>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace installer {

class Wizard;

// The first window: asks for the game folder, with a default and a way to browse for it.
class Fpath final : public QWidget {
    Q_OBJECT

  public:
    explicit Fpath(Wizard& wizard);

    // Loading: checks that the installer was started beside its data folder. On failure the
    // player is told, the program is ended and the result is false.
    bool Form_Load();

    // The form's controls, under their form names.
    QLabel* const Label1;
    QLineEdit* const Text1;
    QPushButton* const Command3;  // "Browse"
    QPushButton* const Command1;  // "OK"
    QPushButton* const Command2;  // "Cancel"

  protected:
    // The close box ends the program, as "Cancel" does.
    void closeEvent(QCloseEvent* event) override;

  private:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    Wizard& m_wizard;
};

}  // namespace installer
