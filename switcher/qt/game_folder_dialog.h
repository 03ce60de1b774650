#pragma once

#include <QDialog>

#include "switcher/core/game_folder_logic.h"

namespace ui {
class MessageBox;
}  // namespace ui

namespace ui::qt {
class FolderLabel;
class FolderPicker;
}  // namespace ui::qt

namespace switcher::qt {

// "Choose Directory" (object name "Form2"): picks the game folder. A view only: its events go
// to its GameFolderLogic. Hidden by Ok and Cancel, so a later opening shows it as it was left;
// its close box unloads it (the main window then makes a fresh one next time).
class GameFolderDialog final : public QDialog, public GameFolderView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GameFolderDialog)

  public:
    GameFolderDialog(Switcher& switcher, ui::MessageBox& messages, QWidget* parent = nullptr);
    ~GameFolderDialog() override;

    const GameFolderLogic& logic() const { return m_logic; }

    void showMessage(const std::string& text) override;
    void showSelectedFolder(const std::string& folder) override;
    void hideDialog() override;
    void unloadDialog() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    ui::MessageBox& m_messages;
    GameFolderLogic m_logic;
    ui::qt::FolderLabel* m_label;
    ui::qt::FolderPicker* m_picker;
};

}  // namespace switcher::qt
