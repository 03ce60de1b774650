/*
 * Builds the window in which the player types or browses for the game folder, and passes its
 * clicks to the WizardLogic. The folder is held both as the box's text and as program text in
 * m_folderGiven, and OK uses the two together.
 */
#include "installer/ui/folder_window.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "installer/ui/controls.h"
#include "platform/widgets/program_text.h"
#include "platform/widgets/twips.h"

namespace installer {

// m_folderGiven is initialized from the text box, so m_folderText has to be declared before it.
FolderWindow::FolderWindow(WizardLogic& logic)
    : WizardWindowBase(logic, WizardWindow::Folder),
      m_folderText(
          controls::textBox(this, "Text1", 120, 600, 5535, 285,
                            QStringLiteral("C:\\Program Files\\EA GAMES\\Battlefield 1942"))),
      m_folderGiven(platform::toProgramText(m_folderText->text())) {
    setObjectName(QStringLiteral("Fpath"));
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(QIcon(QString::fromLatin1(controls::kIconResource)));
    resize(platform::twipsSize(6030, 1965));

    controls::label(this, "Label1", 240, 120, 3375, 255,
                    QStringLiteral("Please Choose your Battlefield Directory."));
    auto* browse =
        controls::button(this, "Command3", 120, 1080, 1095, 375, QStringLiteral("Browse"));
    auto* ok = controls::button(this, "Command1", 3840, 1560, 975, 375, QStringLiteral("OK"));
    auto* cancel =
        controls::button(this, "Command2", 4920, 1560, 975, 375, QStringLiteral("Cancel"));

    // The order is text, OK, Cancel, Browse, which differs from the order of creation.
    setTabOrder(m_folderText, ok);
    setTabOrder(ok, cancel);
    setTabOrder(cancel, browse);
    m_folderText->setFocus();

    // The text is read at the click, so later typing counts.
    connect(ok, &QPushButton::clicked, this, [this] {
        this->logic().folderOkClicked(
            platform::programTextFromEdit(m_folderGiven, m_folderText->text()));
    });
    connect(cancel, &QPushButton::clicked, this, [this] { this->logic().endClicked(); });
    connect(browse, &QPushButton::clicked, this, [this] { this->logic().browseClicked(); });
}

// Both forms change together; otherwise OK would compare the new text with an old folder.
void FolderWindow::setFolderText(const std::string& folder) {
    m_folderGiven = folder;
    m_folderText->setText(platform::fromProgramText(folder));
}

}  // namespace installer
