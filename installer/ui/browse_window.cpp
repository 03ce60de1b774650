/*
 * Builds the folder browser's form and hands what the player does in it to the logic, deciding
 * nothing itself. The folder and drive lists come from one FolderPicker; its signals, the two
 * buttons and the close box each become a call on WizardLogic. The label is not tied to the list:
 * it changes only through showFolder().
 */
#include "installer/ui/browse_window.h"

#include <QKeyEvent>
#include <QPushButton>

#include "installer/core/form_layout.h"
#include "installer/ui/controls.h"
#include "platform/widgets/dir_list_box.h"
#include "platform/widgets/drive_list_box.h"
#include "platform/widgets/folder_label.h"
#include "platform/widgets/folder_picker.h"
#include "platform/widgets/program_text.h"
#include "platform/widgets/twips.h"
#include "platform/widgets/window_place.h"

namespace installer {

BrowseWindow::BrowseWindow(WizardLogic& logic)
    : m_logic(logic),
      m_folderLabel(new platform::FolderLabel(QString(), this)),
      m_picker(new platform::FolderPicker(this)) {
    setObjectName(QStringLiteral("Fbrowse"));
    setWindowTitle(QStringLiteral("Browse"));
    // A top-level window with the usual frame (minimise, maximise, close, taskbar button),
    // not a dialog frame; it has no icon of its own.
    setWindowFlags(Qt::Window);
    setSizeGripEnabled(false);
    // Not centred over the first window; opened again, it comes back where it was.
    platform::placeLikeNewWindows(*this);
    resize(platform::twipsSize(layout::fbrowse::kClient));

    controls::place(m_folderLabel, "Label1", layout::fbrowse::kLabel1);
    controls::place(m_picker->folderList(), "Dir1", layout::fbrowse::kDir1);
    controls::place(m_picker->driveList(), "Drive1", layout::fbrowse::kDrive1);
    auto* ok = controls::button(this, "Command1", layout::fbrowse::kCommand1, QStringLiteral("Ok"));
    auto* cancel =
        controls::button(this, "Command2", layout::fbrowse::kCommand2, QStringLiteral("Cancel"));

    // The pairs form a chain, each starting with the control the last one ended with. Tab then
    // goes from drives to folders, Ok and Cancel.
    setTabOrder(m_picker->driveList(), m_picker->folderList());
    setTabOrder(m_picker->folderList(), ok);
    setTabOrder(ok, cancel);
    m_picker->driveList()->setFocus();

    connect(m_picker, &platform::FolderPicker::folderChanged, this,
            [this](const std::string& folder) { m_logic.browseFolderChanged(folder); });
    connect(m_picker, &platform::FolderPicker::folderUnreadable, this,
            [this](const std::string& message) { m_logic.browseFolderUnreadable(message); });
    // The folder is read at the time of the click, so it is the one the list shows then.
    connect(ok, &QPushButton::clicked, this,
            [this] { m_logic.browseOkClicked(m_picker->folder()); });
    connect(cancel, &QPushButton::clicked, this, [this] { m_logic.browseCancelClicked(); });
}

void BrowseWindow::showFolder(const std::string& folder) {
    m_folderLabel->setText(platform::fromProgramText(folder));
}

// QDialog sends the close box here. The base version is not called, so the window does not hide by
// itself; that is left to the logic.
void BrowseWindow::reject() {
    m_logic.closeAsked(WizardWindow::Browse);
}

void BrowseWindow::keyPressEvent(QKeyEvent* event) {
    // QDialog would turn Escape into reject() and so into a close request. Ignored here, the key
    // closes nothing, while other keys keep their usual handling.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace installer
