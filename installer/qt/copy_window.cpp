/*
 * Builds the copy window and connects its buttons to WizardLogic, which in turn writes to the two
 * labels kept as members. The logic sets the prompt before it shows the window, so the text given
 * in the constructor is replaced before the player sees it.
 */
#include "installer/qt/copy_window.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "installer/core/form_layout.h"
#include "installer/qt/controls.h"
#include "ui/qt/program_text.h"
#include "ui/qt/twips.h"

namespace installer::qt {

CopyWindow::CopyWindow(WizardLogic& logic)
    : WizardWindowBase(logic, WizardWindow::Copy),
      m_prompt(controls::label(this, "Label1", layout::fcopy::kLabel1,
                               QStringLiteral("Please Wait coping files..."))),
      m_copying(controls::label(this, "Label3", layout::fcopy::kLabel3, QString())) {
    setObjectName(QStringLiteral("Fcopy"));
    setWindowTitle(QStringLiteral("Copying FIles"));
    setWindowIcon(QIcon(QString::fromLatin1(controls::kIconResource)));
    resize(ui::qt::twipsSize(layout::fcopy::kClient));

    controls::label(this, "Label2", layout::fcopy::kLabel2, QStringLiteral("Copying:"));
    auto* copy =
        controls::button(this, "Command1", layout::fcopy::kCommand1, QStringLiteral("Copy"));
    auto* cancel =
        controls::button(this, "Command2", layout::fcopy::kCommand2, QStringLiteral("Cancel"));

    // The labels come first in the tab order but take no focus, so "Copy" has it.
    setTabOrder(copy, cancel);
    copy->setFocus();

    // The constructor's parameter hides the member function logic(), so this-> is needed to reach
    // it.
    connect(copy, &QPushButton::clicked, this, [this] { this->logic().copyClicked(); });
    connect(cancel, &QPushButton::clicked, this, [this] { this->logic().endClicked(); });
}

void CopyWindow::setPrompt(const std::string& text) {
    m_prompt->setText(ui::qt::fromProgramText(text));
}

// setText only schedules a repaint, and the copy blocks the event loop. After a failed copy the
// label still holds the last file name reported.
void CopyWindow::showCopying(const std::string& fileName) {
    m_copying->setText(ui::qt::fromProgramText(fileName));
}

}  // namespace installer::qt
