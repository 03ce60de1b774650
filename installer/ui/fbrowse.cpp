#include "installer/ui/fbrowse.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "installer/ui/controls.h"
#include "installer/ui/fpath.h"
#include "installer/ui/wizard.h"
#include "platform/widgets/dir_list_box.h"
#include "platform/widgets/drive_list_box.h"
#include "platform/widgets/program_text.h"
#include "platform/widgets/twips.h"

namespace installer {
namespace {

template <typename Control>
Control* placed(Control* control, const char* name, int left, int top, int width, int height) {
    controls::place(control, name, left, top, width, height);
    return control;
}

}  // namespace

Fbrowse::Fbrowse(Wizard& wizard)
    : Label1(controls::label(this, "Label1", 240, 240, 2055, 615, QString())),
      Dir1(placed(new platform::DirListBox(this), "Dir1", 120, 960, 2175, 1665)),
      Drive1(placed(new platform::DriveListBox(this), "Drive1", 120, 2640, 2175, 315)),
      Command1(controls::button(this, "Command1", 120, 3000, 855, 495, QStringLiteral("Ok"))),
      Command2(controls::button(this, "Command2", 1200, 3000, 855, 495, QStringLiteral("Cancel"))),
      m_wizard(wizard) {
    setObjectName(QStringLiteral("Fbrowse"));
    setWindowTitle(QStringLiteral("Browse"));
    // A top-level window with the usual frame (minimise, maximise, close, taskbar button),
    // not a dialog frame; it has no icon of its own.
    setWindowFlags(Qt::Window);
    setSizeGripEnabled(false);
    resize(platform::twipsSize(2430, 3495));

    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, Command1);
    setTabOrder(Command1, Command2);
    Drive1->setFocus();

    connect(Drive1, &platform::DriveListBox::driveChanged, this, &Fbrowse::Drive1_Change);
    connect(Dir1, &platform::DirListBox::pathChanged, this, &Fbrowse::Dir1_Change);
    connect(Dir1, &platform::DirListBox::pathRejected, this, &Fbrowse::ShowUnreadableFolder);
    connect(Command1, &QPushButton::clicked, this, &Fbrowse::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Fbrowse::Command2_Click);
}

void Fbrowse::ShowModal() {
    exec();
}

// A drive that cannot be read (an empty removable drive, say): the player is told why, the
// lists stay where they were and the drive box goes back to the folder list's drive.
void Fbrowse::Drive1_Change() {
    if (m_puttingDriveBack) {
        return;
    }
    QString error;
    if (!Dir1->setPath(Drive1->drive(), &error)) {
        ShowUnreadableFolder(error);
        m_puttingDriveBack = true;
        Drive1->setDrive(Dir1->path());
        m_puttingDriveBack = false;
    }
}

void Fbrowse::Dir1_Change() {
    Label1->setText(Dir1->path());
}

void Fbrowse::Command1_Click() {
    const QString folder = Dir1->path();
    m_wizard.LoadFpath().Text1->setText(folder);
    m_wizard.SetInstallDir(platform::toProgramText(folder));
    hide();
}

void Fbrowse::Command2_Click() {
    hide();
}

void Fbrowse::ShowUnreadableFolder(const QString& message) {
    m_wizard.messages().show(platform::toProgramText(message));
}

void Fbrowse::reject() {
    Command2_Click();
}

void Fbrowse::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace installer
