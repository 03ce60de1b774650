/*
 * Lays out the window for choosing a directory and joins its widgets to m_logic. Picker signals
 * and button clicks go into m_logic, which acts on the window through the GameFolderView overrides
 * defined here. Closing the window takes a path of its own, through closeEvent().
 */
#include "switcher/qt/game_folder_dialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

#include "switcher/core/form_layout.h"
#include "ui/core/message_box.h"
#include "ui/qt/button_keys.h"
#include "ui/qt/dir_list_box.h"
#include "ui/qt/drive_list_box.h"
#include "ui/qt/folder_label.h"
#include "ui/qt/folder_picker.h"
#include "ui/qt/program_text.h"
#include "ui/qt/twips.h"
#include "ui/qt/window_place.h"

namespace switcher::qt {

using ui::qt::twipsRect;

// m_logic receives this dialog before m_label and m_picker are set, so its constructor must not
// call showSelectedFolder().
GameFolderDialog::GameFolderDialog(Switcher& switcher, ui::MessageBox& messages, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_messages(messages),
      m_logic(switcher, *this),
      m_label(new ui::qt::FolderLabel(QStringLiteral("Please choose your directory"), this)),
      m_picker(new ui::qt::FolderPicker(this)) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Choose Directory"));
    setWindowModality(Qt::NonModal);
    ui::qt::placeLikeNewWindows(*this);
    resize(ui::qt::twipsSize(layout::form2::kClient));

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
    // With autoDefault off, a QPushButton no longer takes Return as a click by itself.
    ui::qt::pressOnReturn(ok);
    ui::qt::pressOnReturn(cancel);

    // Each call links only one pair, so the calls run in chain order: drives, folders, Ok, Cancel.
    setTabOrder(m_picker->driveList(), m_picker->folderList());
    setTabOrder(m_picker->folderList(), ok);
    setTabOrder(ok, cancel);
    m_picker->driveList()->setFocus();

    // Connected last: a folder the picker signals before this point does not reach m_logic.
    connect(m_picker, &ui::qt::FolderPicker::folderChanged, this,
            [this](const std::string& folder) { m_logic.folderChanged(folder); });
    connect(m_picker, &ui::qt::FolderPicker::folderUnreadable, this,
            [this](const std::string& message) { m_logic.folderUnreadable(message); });
    // The folder is read at the click, not remembered from the last folderChanged.
    connect(ok, &QPushButton::clicked, this, [this] { m_logic.okClicked(m_picker->folder()); });
    connect(cancel, &QPushButton::clicked, this, [this] { m_logic.cancelClicked(); });
}

GameFolderDialog::~GameFolderDialog() = default;

void GameFolderDialog::showMessage(const std::string& text) {
    m_messages.show(text);
}

void GameFolderDialog::showSelectedFolder(const std::string& folder) {
    m_label->setText(ui::qt::fromProgramText(folder));
}

// Hiding sends no close event, so closeEvent() does not run and closeAsked() is not called.
void GameFolderDialog::hideDialog() {
    QDialog::hide();
}

// Deletion waits for the event loop, because a direct delete during a call from m_logic would
// destroy m_logic while it is still running.
void GameFolderDialog::unloadDialog() {
    deleteLater();
}

// QDialog would answer Escape with reject(), hiding the window without m_logic hearing of it.
void GameFolderDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void GameFolderDialog::closeEvent(QCloseEvent* event) {
    // The base class goes first because it may ignore the event; m_logic hears only of a close
    // that goes ahead.
    QDialog::closeEvent(event);
    if (event->isAccepted()) {
        m_logic.closeAsked();
    }
}

}  // namespace switcher::qt
