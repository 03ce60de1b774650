/*
 * Builds the closing window, where the button and the close box both lead to Wizard::EndProgram().
 */
#include "installer/ui/ffinish.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "installer/ui/controls.h"
#include "installer/ui/wizard.h"
#include "platform/widgets/twips.h"

namespace installer {

Ffinish::Ffinish(Wizard& wizard)
    : Label1(controls::label(this, "Label1", 240, 120, 3735, 735,
                             QStringLiteral("Thank you for using Torvane Switcher by Ostravik."))),
      Label2(controls::label(
          this, "Label2", 240, 720, 3855, 735,
          QStringLiteral("You will find the \"Kordex.exe\" in your BattleField Mods directory."))),
      Command1(controls::button(this, "Command1", 2880, 1080, 1095, 495, QStringLiteral("Finish"))),
      m_wizard(wizard) {
    setObjectName(QStringLiteral("Ffinish"));
    setWindowTitle(QStringLiteral("Done"));
    setWindowIcon(QIcon(QString::fromLatin1(controls::kIconResource)));
    // In twips, the button ends at 2880 + 1095 = 3975 across and 1080 + 495 = 1575 down, just
    // inside this client area.
    resize(platform::twipsSize(4005, 1635));
    Command1->setFocus();

    connect(Command1, &QPushButton::clicked, this, &Ffinish::Command1_Click);
}

void Ffinish::Command1_Click() {
    m_wizard.EndProgram();
}

void Ffinish::closeEvent(QCloseEvent* event) {
    // Accepting the event lets Qt hide the window; ending the program is a separate request.
    event->accept();
    m_wizard.EndProgram();
}

}  // namespace installer
