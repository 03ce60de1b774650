/*
 * Builds the folder-choosing window and carries events to m_logic: folder changes and unreadable
 * folders reported by the picker, the two buttons and the close box. The constructor hands the
 * dialog itself to m_logic as its GameFolderView, so the answers come back as calls to
 * showMessage(), showSelectedFolder(), hideDialog() and unloadDialog(). The dialog decides nothing
 * about the chosen folder itself.
 */
#include "switcher/ui/game_folder_dialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

#include "platform/message_box.h"
#include "platform/widgets/button_keys.h"
#include "platform/widgets/dir_list_box.h"
#include "platform/widgets/drive_list_box.h"
#include "platform/widgets/folder_label.h"
#include "platform/widgets/folder_picker.h"
#include "platform/widgets/program_text.h"
#include "platform/widgets/twips.h"
#include "platform/widgets/window_place.h"
#include "switcher/core/form_layout.h"

namespace switcher {

using platform::twipsRect;

GameFolderDialog::GameFolderDialog(Switcher& switcher, platform::MessageBox& messages,
                                   QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_messages(messages),
      m_logic(switcher, *this),
      m_label(new platform::FolderLabel(QStringLiteral("Please choose your directory"), this)),
      m_picker(new platform::FolderPicker(this)) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Choose Directory"));
    setWindowModality(Qt::NonModal);
    platform::placeLikeNewWindows(*this);
    resize(platform::twipsSize(layout::form2::kClient));

    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setGeometry(twipsRect(layout::form2::kLabel1));
    m_picker->folderList()->setGeometry(twipsRect(layout::form2::kDir1));
    m_picker->driveList()->setGeometry(twipsRect(layout::form2::kDrive1));
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setGeometry(twipsRect(layout::form2::kCommand1));
    cancel->setObjectName(QStringLiteral("Command2"));
    cancel->setGeometry(twipsRect(layout::form2::kCommand2));
    // Neither button is the default or the cancel button: Return presses the focused one only,
    // and Escape presses none.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    platform::pressOnReturn(ok);
    platform::pressOnReturn(cancel);

    // Each call links one pair, so they run in chain order: drive list, folder list, Ok, Cancel.
    setTabOrder(m_picker->driveList(), m_picker->folderList());
    setTabOrder(m_picker->folderList(), ok);
    setTabOrder(ok, cancel);
    m_picker->driveList()->setFocus();

    connect(m_picker, &platform::FolderPicker::folderChanged, this,
            [this](const std::string& folder) { m_logic.folderChanged(folder); });
    connect(m_picker, &platform::FolderPicker::folderUnreadable, this,
            [this](const std::string& message) { m_logic.folderUnreadable(message); });
    // The folder is read from the picker at the click, so Ok has a value even if no folderChanged
    // came before it.
    connect(ok, &QPushButton::clicked, this, [this] { m_logic.okClicked(m_picker->folder()); });
    connect(cancel, &QPushButton::clicked, this, [this] { m_logic.cancelClicked(); });
}

GameFolderDialog::~GameFolderDialog() = default;

void GameFolderDialog::showMessage(const std::string& text) {
    m_messages.show(text);
}

void GameFolderDialog::showSelectedFolder(const std::string& folder) {
    m_label->setText(platform::fromProgramText(folder));
}

// Hiding also ends a running exec(), so a modal opening returns to its caller here.
void GameFolderDialog::hideDialog() {
    QDialog::hide();
}

// Deletion waits for the event loop, so this may be called while one of the dialog's own handlers,
// such as closeEvent(), is still running.
void GameFolderDialog::unloadDialog() {
    deleteLater();
}

void GameFolderDialog::keyPressEvent(QKeyEvent* event) {
    // QDialog would answer Escape with reject(), which hides the dialog without m_logic hearing of
    // it.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void GameFolderDialog::closeEvent(QCloseEvent* event) {
    // The base class goes first because it settles whether the close is accepted; m_logic hears
    // only of one that is.
    QDialog::closeEvent(event);
    if (event->isAccepted()) {
        m_logic.closeAsked();
    }
}

}  // namespace switcher
