#pragma once

#include <QWidget>

class QCloseEvent;
class QLabel;
class QPushButton;

namespace installer {

class Wizard;

// The last window: says where the switcher now is.
class Ffinish final : public QWidget {
    Q_OBJECT

  public:
    explicit Ffinish(Wizard& wizard);

    // The form's controls, under their form names.
    QLabel* const Label1;
    QLabel* const Label2;
    QPushButton* const Command1;  // "Finish"

  protected:
    // The close box ends the program, as "Finish" does.
    void closeEvent(QCloseEvent* event) override;

  private:
    void Command1_Click();

    Wizard& m_wizard;
};

}  // namespace installer
