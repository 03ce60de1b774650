/*
 * Builds the wizard's last window in its constructor, with two texts and a button whose click goes
 * to the WizardLogic, which decides what ending means.
 */
#include "installer/ui/finish_window.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "installer/ui/controls.h"
#include "platform/widgets/twips.h"

namespace installer {

FinishWindow::FinishWindow(WizardLogic& logic) : WizardWindowBase(logic, WizardWindow::Finish) {
    setObjectName(QStringLiteral("Ffinish"));
    setWindowTitle(QStringLiteral("Done"));
    setWindowIcon(QIcon(QString::fromLatin1(controls::kIconResource)));
    resize(platform::twipsSize(4005, 1635));

    controls::label(this, "Label1", 240, 120, 3735, 735,
                    QStringLiteral("Thank you for using Torvane Switcher by Ostravik."));
    controls::label(
        this, "Label2", 240, 720, 3855, 735,
        QStringLiteral("You will find the \"Kordex.exe\" in your BattleField Mods directory."));
    auto* finish =
        controls::button(this, "Command1", 2880, 1080, 1095, 495, QStringLiteral("Finish"));
    // With the focus here, the space bar finishes the wizard without the mouse.
    finish->setFocus();

    // The constructor's parameter hides the method logic(), hence this->.
    connect(finish, &QPushButton::clicked, this, [this] { this->logic().endClicked(); });
}

}  // namespace installer
