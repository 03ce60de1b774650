/*
 * Walks the player to a folder through a drive box and a directory list, then has the Switcher
 * save it. A new drive moves the list, whose own signal records the folder as the current choice
 * and as the place to return to on that drive. Ok saves and hides, or stays open with a message
 * when the write fails; Cancel just hides.
 */
#include "switcher/ui/Form2.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "platform/message_box.h"
#include "platform/runtime_error.h"
#include "platform/widgets/dir_list_box.h"
#include "platform/widgets/drive_list_box.h"
#include "platform/widgets/program_text.h"
#include "platform/widgets/twips.h"
#include "switcher/core/messages.h"
#include "switcher/core/switcher.h"

namespace switcher {

using platform::twipsRect;

Form2::Form2(Switcher& switcher, platform::MessageBox& messages, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      Label1(new QLabel(QStringLiteral("Please choose your directory"), this)),
      Dir1(new platform::DirListBox(this)),
      Drive1(new platform::DriveListBox(this)),
      Command1(new QPushButton(QStringLiteral("Ok"), this)),
      Command2(new QPushButton(QStringLiteral("Cancel"), this)),
      m_switcher(switcher),
      m_messages(messages) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Choose Directory"));
    resize(platform::twipsSize(2700, 3390));

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(120, 0, 2415, 615));
    Label1->setWordWrap(true);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(twipsRect(360, 720, 1935, 1890));
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(twipsRect(600, 2640, 1455, 315));
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(120, 3000, 975, 375));
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(twipsRect(1320, 3000, 975, 375));
    // Neither button is the default or the cancel button.
    Command1->setAutoDefault(false);
    Command2->setAutoDefault(false);

    // Qt would otherwise tab in order of construction, with the directory list ahead of the drive
    // box.
    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, Command1);
    setTabOrder(Command1, Command2);
    Drive1->setFocus();

    // Nothing is connected yet, so the starting folder is entered by hand. Without it, leaving
    // this drive and coming back before opening a folder would find no entry.
    m_folderOnDrive.insert(Drive1->drive(), Dir1->path());
    connect(Drive1, &platform::DriveListBox::driveChanged, this, &Form2::Drive1_Change);
    connect(Dir1, &platform::DirListBox::pathChanged, this, &Form2::Dir1_Change);
    connect(Dir1, &platform::DirListBox::pathRejected, this,
            [this](const QString& message) { m_messages.show(platform::toProgramText(message)); });
    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form2::Command2_Click);
}

void Form2::Drive1_Change() {
    const QString drive = Drive1->drive();
    // A drive not visited yet has no entry, and then its own name serves as the path.
    const QString folder = m_folderOnDrive.value(drive, drive);
    QString error;
    if (!Dir1->setPath(folder, &error)) {
        // The drive cannot be read (an empty removable drive, say): stay where we were.
        m_messages.show(platform::toProgramText(error));
        // Keeps a driveChanged from setDrive() from running this handler again while the box is
        // put back.
        const QSignalBlocker quiet(Drive1);
        Drive1->setDrive(Dir1->path());
    }
}

void Form2::Dir1_Change() {
    m_selectedFolder = Dir1->path();
    // The key comes from the folder itself, so it is filed under the drive it lies on, whatever
    // the drive box shows.
    m_folderOnDrive.insert(Drive1->driveOf(m_selectedFolder), m_selectedFolder);
    Label1->setText(m_selectedFolder);
}

void Form2::Command1_Click() {
    // Read afresh, because m_selectedFolder is still empty if the list has not moved since the
    // dialog was made.
    m_selectedFolder = Dir1->path();
    Label1->setText(m_selectedFolder);
    m_switcher.SetGameDir(platform::toProgramText(m_selectedFolder));
    try {
        m_switcher.WriteGameDir();
    } catch (const platform::RuntimeError& error) {
        // Stay open, so the player can mend the cause and press Ok again, or Cancel.
        m_messages.show(std::string(messages::kCannotSaveGameDir) + error.what());
        return;
    }
    // Hiding also ends the loop of exec() when the dialog was opened modally.
    hide();
}

void Form2::Command2_Click() {
    hide();
}

void Form2::closeEvent(QCloseEvent* event) {
    // The close box works like Cancel but unloads the dialog, so its next opening starts afresh.
    QDialog::closeEvent(event);
    // QDialog ignores the event if the dialog is still visible after its rejection. Deletion waits
    // until this handler has returned.
    if (event->isAccepted()) {
        deleteLater();
    }
}

}  // namespace switcher
