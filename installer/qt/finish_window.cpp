/*
 * Builds the closing window: two fixed labels and a button that ends the program through
 * WizardLogic. By the time it is shown the files are in place, so nothing is installed from here.
 */
#include "installer/qt/finish_window.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "installer/core/form_layout.h"
#include "installer/qt/controls.h"
#include "ui/qt/twips.h"

namespace installer::qt {

FinishWindow::FinishWindow(WizardLogic& logic) : WizardWindowBase(logic, WizardWindow::Finish) {
    setObjectName(QStringLiteral("Ffinish"));
    setWindowTitle(QStringLiteral("Done"));
    setWindowIcon(QIcon(QString::fromLatin1(controls::kIconResource)));
    resize(ui::qt::twipsSize(layout::ffinish::kClient));

    controls::label(this, "Label1", layout::ffinish::kLabel1,
                    QStringLiteral("Thank you for using Torvane Switcher by Ostravik."));
    controls::label(
        this, "Label2", layout::ffinish::kLabel2,
        QStringLiteral("You will find the \"Kordex.exe\" in your BattleField Mods directory."));
    auto* finish =
        controls::button(this, "Command1", layout::ffinish::kCommand1, QStringLiteral("Finish"));
    // With the focus here, Return presses the button, since controls::button makes none the
    // default.
    finish->setFocus();

    // endClicked does not look at the wizard's step, so this works whenever it is pressed.
    connect(finish, &QPushButton::clicked, this, [this] { this->logic().endClicked(); });
}

}  // namespace installer::qt
