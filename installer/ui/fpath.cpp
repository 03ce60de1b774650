/*
 * Checks the setup files, then takes the game folder and leads on to the copy window. The chosen
 * folder is kept in the Wizard: OK stores the text there, while the browser updates both the text
 * box and the stored value. Cancel, the close box and a failed check go through
 * Wizard::EndProgram().
 */
#include "installer/ui/fpath.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "installer/core/deployment.h"
#include "installer/core/messages.h"
#include "installer/ui/controls.h"
#include "installer/ui/fbrowse.h"
#include "installer/ui/fcopy.h"
#include "installer/ui/wizard.h"
#include "platform/runtime_error.h"
#include "platform/widgets/program_text.h"
#include "platform/widgets/twips.h"

namespace installer {

Fpath::Fpath(Wizard& wizard)
    : Label1(controls::label(this, "Label1", 240, 120, 3375, 255,
                             QStringLiteral("Please Choose your Battlefield Directory."))),
      Text1(controls::textBox(this, "Text1", 120, 600, 5535, 285,
                              QStringLiteral("C:\\Program Files\\EA GAMES\\Battlefield 1942"))),
      Command3(controls::button(this, "Command3", 120, 1080, 1095, 375, QStringLiteral("Browse"))),
      Command1(controls::button(this, "Command1", 3840, 1560, 975, 375, QStringLiteral("OK"))),
      Command2(controls::button(this, "Command2", 4920, 1560, 975, 375, QStringLiteral("Cancel"))),
      m_wizard(wizard) {
    setObjectName(QStringLiteral("Fpath"));
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(QIcon(QString::fromLatin1(controls::kIconResource)));
    resize(platform::twipsSize(6030, 1965));

    setTabOrder(Text1, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    Text1->setFocus();

    connect(Command1, &QPushButton::clicked, this, &Fpath::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Fpath::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Fpath::Command3_Click);
}

bool Fpath::Form_Load() {
    try {
        // Only a platform::RuntimeError is reported as missing setup files; another exception
        // passes on to the caller.
        CheckSetupFiles(m_wizard.files());
        return true;
    } catch (const platform::RuntimeError&) {
        m_wizard.messages().show(std::string(messages::kSetupFilesMissing));
        m_wizard.EndProgram();
        return false;
    }
}

// "OK": the text box's text as it stands, not trimmed and not checked.
void Fpath::Command1_Click() {
    // The folder is stored before the test, so an empty text also replaces a folder that the
    // browser stored earlier.
    m_wizard.SetInstallDir(platform::toProgramText(Text1->text()));
    if (m_wizard.InstallDir().empty()) {
        m_wizard.messages().show(std::string(messages::kNoFolderChosen));
        return;
    }
    // The copy window is shown before this one is hidden, so the wizard does not leave the screen
    // in between.
    m_wizard.LoadFcopy().show();
    hide();
}

void Fpath::Command2_Click() {
    m_wizard.EndProgram();
}

void Fpath::Command3_Click() {
    // ShowModal() returns once the browser is hidden. By then its "Ok" has updated Text1 and the
    // stored folder, so there is no result to read; "Cancel" changes neither.
    m_wizard.LoadFbrowse().ShowModal();
}

void Fpath::closeEvent(QCloseEvent* event) {
    event->accept();
    m_wizard.EndProgram();
}

}  // namespace installer
