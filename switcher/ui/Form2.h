#pragma once

#include <QDialog>
#include <QHash>
#include <QString>

class QLabel;
class QPushButton;

namespace platform {
class DirListBox;
class DriveListBox;
class MessageBox;
}  // namespace platform

namespace switcher {

class Switcher;

// "Choose Directory": picks the game folder and stores it as GameDir in cons\settings.ini.
// Ok and Cancel hide the dialog, so a later opening shows it as it was left; its close box
// closes it for good (the main window then makes a fresh one next time).
class Form2 final : public QDialog {
    Q_OBJECT

  public:
    Form2(Switcher& switcher, platform::MessageBox& messages, QWidget* parent = nullptr);

    // The folder the directory list last reported, empty until then.
    const QString& selectedFolder() const { return m_selectedFolder; }

    QLabel* Label1;
    platform::DirListBox* Dir1;
    platform::DriveListBox* Drive1;
    QPushButton* Command1;
    QPushButton* Command2;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Drive1_Change();
    void Dir1_Change();
    void Command1_Click();
    void Command2_Click();

    Switcher& m_switcher;
    platform::MessageBox& m_messages;
    QString m_selectedFolder;
    // The folder the directory list stood at on each drive, as a drive keeps its current folder.
    QHash<QString, QString> m_folderOnDrive;
};

}  // namespace switcher
