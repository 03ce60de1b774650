/*
 * Runs the setup wizard as a small state machine: m_step names the window whose buttons count, and
 * a handler that moves the wizard on checks it first. A normal run goes through start,
 * folderOkClicked, copyClicked and endClicked, with the browser as a side trip from the first
 * step. m_installDir carries the chosen folder to deployFiles.
 */
#include "installer/core/wizard_logic.h"

#include <utility>

#include "files/runtime_error.h"
#include "installer/core/deployment.h"
#include "installer/core/game_folder_search.h"
#include "installer/core/messages.h"

namespace installer {

WizardLogic::WizardLogic(files::FileSystem& files, WizardWindows& windows,
                         std::function<void()> endProgram, AfterCopy afterCopy,
                         FindGameFolder findGameFolder)
    : m_files(files),
      m_windows(windows),
      m_endProgram(std::move(endProgram)),
      m_afterCopy(std::move(afterCopy)),
      m_findGameFolder(std::move(findGameFolder)) {}

bool WizardLogic::start() {
    try {
        checkSetupFiles(m_files);
    } catch (const files::RuntimeError&) {
        m_windows.showMessage(std::string(messages::kSetupFilesMissing));
        endProgram();
        // The end callback may come before the event loop runs, where a request to exit has no
        // effect, so the caller must leave on this false.
        return false;
    }
    FolderWindowView& folder = m_windows.folderWindow();
    folder.setFolderText(m_findGameFolder ? m_findGameFolder() : std::string(kDefaultInstallDir));
    folder.showWindow();
    return true;
}

void WizardLogic::folderOkClicked(const std::string& text) {
    if (m_step != WizardWindow::Folder) {
        return;
    }
    // Stored before the check, so an empty text also clears an earlier choice; the step stays
    // Folder and the player can try again.
    m_installDir = text;
    if (m_installDir.empty()) {
        m_windows.showMessage(std::string(messages::kNoFolderChosen));
        return;
    }
    CopyWindowView& copy = m_windows.copyWindow();
    copy.setPrompt(std::string(messages::kPressCopy));
    m_step = WizardWindow::Copy;
    copy.showWindow();
    m_windows.folderWindow().hideWindow();
}

void WizardLogic::browseClicked() {
    if (m_step != WizardWindow::Folder) {
        return;
    }
    // Set before showModal, which returns only once the browser is hidden. Its Ok and Cancel
    // arrive during that call and would be ignored if the step were still Folder.
    m_step = WizardWindow::Browse;
    m_windows.browseWindow().showModal();
}

void WizardLogic::browseFolderChanged(const std::string& folder) {
    m_windows.browseWindow().showFolder(folder);
}

void WizardLogic::browseFolderUnreadable(const std::string& message) {
    m_windows.showMessage(message);
}

void WizardLogic::browseOkClicked(const std::string& folder) {
    if (m_step != WizardWindow::Browse) {
        return;
    }
    m_windows.folderWindow().setFolderText(folder);
    // The first window's "OK" later overwrites this with the text box's text, which is why the box
    // is filled as well.
    m_installDir = folder;
    closeBrowser();
}

void WizardLogic::browseCancelClicked() {
    if (m_step != WizardWindow::Browse) {
        return;
    }
    closeBrowser();
}

void WizardLogic::closeBrowser() {
    m_step = WizardWindow::Folder;
    m_windows.browseWindow().hideWindow();
}

// The whole copy runs inside the Copy button's handler; the windows are not repainted until it
// returns, so the player sees the copy window unchanged until the finish window appears.
void WizardLogic::copyClicked() {
    if (m_step != WizardWindow::Copy) {
        return;
    }
    CopyWindowView& copy = m_windows.copyWindow();
    const auto failure = deployFiles(m_files, m_installDir, [&copy](const std::string& fileName) {
        copy.showCopying(fileName);
    });
    if (failure) {
        m_windows.showMessage(failure->message);
        return;
    }
    // The switcher is installed whatever happens here; the player is told what did not work.
    if (m_afterCopy) {
        if (const std::optional<std::string> problem = m_afterCopy(m_installDir)) {
            m_windows.showMessage(*problem);
        }
    }
    // Clicks on "Copy" that queued up during the copy are delivered after this handler and find
    // the step changed, so they do not start a second copy.
    m_step = WizardWindow::Finish;
    m_windows.finishWindow().showWindow();
    copy.hideWindow();
}

void WizardLogic::endClicked() {
    endProgram();
}

void WizardLogic::closeAsked(WizardWindow window) {
    if (window == WizardWindow::Browse) {
        browseCancelClicked();
    } else {
        endProgram();
    }
}

void WizardLogic::endProgram() {
    // Calling an empty std::function would throw, so a missing callback is skipped.
    if (m_endProgram) {
        m_endProgram();
    }
}

}  // namespace installer
