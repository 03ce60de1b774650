/*
 * Builds the first window and hands its text and clicks to WizardLogic. The folder is held twice,
 * as the text on screen and as the program text behind it, and "OK" combines the two into the
 * result.
 */
#include "installer/qt/folder_window.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "installer/core/form_layout.h"
#include "installer/qt/controls.h"
#include "ui/qt/program_text.h"
#include "ui/qt/twips.h"

namespace installer::qt {

// m_folderGiven is initialised from the text box, so it must stay declared after m_folderText. The
// path given here is only a first value: WizardLogic::start replaces it before the window is
// shown.
FolderWindow::FolderWindow(WizardLogic& logic)
    : WizardWindowBase(logic, WizardWindow::Folder),
      m_folderText(
          controls::textBox(this, "Text1", layout::fpath::kText1,
                            QStringLiteral("C:\\Program Files\\EA GAMES\\Battlefield 1942"))),
      m_folderGiven(ui::qt::toProgramText(m_folderText->text())) {
    setObjectName(QStringLiteral("Fpath"));
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(QIcon(QString::fromLatin1(controls::kIconResource)));
    resize(ui::qt::twipsSize(layout::fpath::kClient));

    controls::label(this, "Label1", layout::fpath::kLabel1,
                    QStringLiteral("Please Choose your Battlefield Directory."));
    auto* browse =
        controls::button(this, "Command3", layout::fpath::kCommand3, QStringLiteral("Browse"));
    auto* ok = controls::button(this, "Command1", layout::fpath::kCommand1, QStringLiteral("OK"));
    auto* cancel =
        controls::button(this, "Command2", layout::fpath::kCommand2, QStringLiteral("Cancel"));

    // Set explicitly because "Browse" is created before the other buttons but comes last in the
    // tab order.
    setTabOrder(m_folderText, ok);
    setTabOrder(ok, cancel);
    setTabOrder(cancel, browse);
    m_folderText->setFocus();

    connect(ok, &QPushButton::clicked, this, [this] {
        this->logic().folderOkClicked(
            ui::qt::programTextFromEdit(m_folderGiven, m_folderText->text()));
    });
    connect(cancel, &QPushButton::clicked, this, [this] { this->logic().endClicked(); });
    connect(browse, &QPushButton::clicked, this, [this] { this->logic().browseClicked(); });
}

// Both copies change together; with a stale m_folderGiven, "OK" would compare the player's text
// with the wrong folder.
void FolderWindow::setFolderText(const std::string& folder) {
    m_folderGiven = folder;
    m_folderText->setText(ui::qt::fromProgramText(folder));
}

}  // namespace installer::qt
