/*
 * Builds the modal folder browser and passes its events to WizardLogic, which decides what they
 * mean. A change in the picker goes to the logic and comes back through showFolder to the label.
 * The window does not close itself: each way out goes through the logic, which resets its step and
 * then calls hideWindow, and that ends exec().
 */
#include "installer/qt/browse_window.h"

#include <QKeyEvent>
#include <QPushButton>

#include "installer/core/form_layout.h"
#include "installer/qt/controls.h"
#include "ui/qt/dir_list_box.h"
#include "ui/qt/drive_list_box.h"
#include "ui/qt/folder_label.h"
#include "ui/qt/folder_picker.h"
#include "ui/qt/program_text.h"
#include "ui/qt/twips.h"
#include "ui/qt/window_place.h"

namespace installer::qt {

BrowseWindow::BrowseWindow(WizardLogic& logic)
    : m_logic(logic),
      m_folderLabel(new ui::qt::FolderLabel(QString(), this)),
      m_picker(new ui::qt::FolderPicker(this)) {
    setObjectName(QStringLiteral("Fbrowse"));
    setWindowTitle(QStringLiteral("Browse"));
    // A top-level window with the usual frame (minimise, maximise, close, taskbar button),
    // not a dialog frame; it has no icon of its own.
    setWindowFlags(Qt::Window);
    setSizeGripEnabled(false);
    // Not centred over the first window; opened again, it comes back where it was.
    ui::qt::placeLikeNewWindows(*this);
    resize(ui::qt::twipsSize(layout::fbrowse::kClient));

    controls::place(m_folderLabel, "Label1", layout::fbrowse::kLabel1);
    controls::place(m_picker->folderList(), "Dir1", layout::fbrowse::kDir1);
    controls::place(m_picker->driveList(), "Drive1", layout::fbrowse::kDrive1);
    auto* ok = controls::button(this, "Command1", layout::fbrowse::kCommand1, QStringLiteral("Ok"));
    auto* cancel =
        controls::button(this, "Command2", layout::fbrowse::kCommand2, QStringLiteral("Cancel"));

    // The drive list comes before the folder list, although the folder list is placed first above.
    setTabOrder(m_picker->driveList(), m_picker->folderList());
    setTabOrder(m_picker->folderList(), ok);
    setTabOrder(ok, cancel);
    m_picker->driveList()->setFocus();

    connect(m_picker, &ui::qt::FolderPicker::folderChanged, this,
            [this](const std::string& folder) { m_logic.browseFolderChanged(folder); });
    connect(m_picker, &ui::qt::FolderPicker::folderUnreadable, this,
            [this](const std::string& message) { m_logic.browseFolderUnreadable(message); });
    // The folder is read from the picker at the moment of the click, not from the label's text.
    connect(ok, &QPushButton::clicked, this,
            [this] { m_logic.browseOkClicked(m_picker->folder()); });
    connect(cancel, &QPushButton::clicked, this, [this] { m_logic.browseCancelClicked(); });
}

void BrowseWindow::showFolder(const std::string& folder) {
    m_folderLabel->setText(ui::qt::fromProgramText(folder));
}

// Qt calls this for the close box. QDialog::reject is left out on purpose: hiding the window
// without telling the logic would leave its step at Browse, and the first window's buttons would
// then be ignored.
void BrowseWindow::reject() {
    m_logic.closeAsked(WizardWindow::Browse);
}

// QDialog answers Escape by calling reject(), so the key has to be stopped before it reaches the
// base class.
void BrowseWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace installer::qt
