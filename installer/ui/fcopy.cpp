#include "installer/ui/fcopy.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "installer/core/deployment.h"
#include "installer/core/desktop_entry.h"
#include "installer/ui/controls.h"
#include "installer/ui/ffinish.h"
#include "installer/ui/wizard.h"
#include "platform/widgets/program_text.h"
#include "platform/widgets/twips.h"

namespace installer {

Fcopy::Fcopy(Wizard& wizard)
    : Label1(controls::label(this, "Label1", 120, 120, 4455, 255,
                             QStringLiteral("Please Wait coping files..."))),
      Label2(controls::label(this, "Label2", 120, 480, 615, 255, QStringLiteral("Copying:"))),
      Label3(controls::label(this, "Label3", 840, 480, 1095, 255, QString())),
      Command1(controls::button(this, "Command1", 1920, 600, 615, 375, QStringLiteral("Copy"))),
      Command2(controls::button(this, "Command2", 2640, 600, 615, 375, QStringLiteral("Cancel"))),
      m_wizard(wizard) {
    setObjectName(QStringLiteral("Fcopy"));
    setWindowTitle(QStringLiteral("Copying FIles"));
    setWindowIcon(QIcon(QString::fromLatin1(controls::kIconResource)));
    resize(platform::twipsSize(3360, 1050));

    // The labels come first in the tab order but take no focus, so "Copy" has it.
    setTabOrder(Command1, Command2);
    Command1->setFocus();

    connect(Command1, &QPushButton::clicked, this, &Fcopy::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Fcopy::Command2_Click);
}

void Fcopy::Form_Load() {
    Label1->setText(QStringLiteral("Press Copy to continue."));
}

// The whole copy runs inside this handler; the windows are not repainted until it returns, so
// the player sees this window unchanged until the finish window appears. A failed copy is
// reported and the window stays, so the player can remove the cause and press "Copy" again;
// the files copied so far stay in place.
void Fcopy::Command1_Click() {
    const auto failure =
        DeployFiles(m_wizard.files(), m_wizard.InstallDir(), [this](const std::string& fileName) {
            Label3->setText(platform::fromProgramText(fileName));
        });
    if (failure) {
        m_wizard.messages().show(failure->message);
        return;
    }
    AddSwitcherToMenu(m_wizard.InstallDir(), m_wizard.messages());
    m_wizard.LoadFfinish().show();
    hide();
}

void Fcopy::Command2_Click() {
    m_wizard.EndProgram();
}

void Fcopy::closeEvent(QCloseEvent* event) {
    event->accept();
    m_wizard.EndProgram();
}

}  // namespace installer
