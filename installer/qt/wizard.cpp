/*
 * Creates the wizard's windows on demand and hands them to the logic as views. The logic asks for
 * them through the overridden accessors, which build a window at the first request and return the
 * same one afterwards. window() reaches the same objects as plain widgets and can also look
 * without creating one.
 */
#include "installer/qt/wizard.h"

#include "installer/qt/browse_window.h"
#include "installer/qt/copy_window.h"
#include "installer/qt/finish_window.h"
#include "installer/qt/folder_window.h"

namespace installer::qt {
namespace {

template <typename Window>
Window& loaded(std::unique_ptr<Window>& window, WizardLogic& logic) {
    if (!window) {
        window = std::make_unique<Window>(logic);
    }
    return *window;
}

}  // namespace

// The logic gets *this before the window pointers, declared after it, are constructed, so its
// constructor must not ask for a window.
Wizard::Wizard(files::FileSystem& files, ui::MessageBox& messages, std::function<void()> endProgram,
               WizardLogic::AfterCopy afterCopy, WizardLogic::FindGameFolder findGameFolder)
    : m_messages(messages),
      m_logic(files, *this, std::move(endProgram), std::move(afterCopy),
              std::move(findGameFolder)) {}

// The windows go in the reverse order of their loading.
Wizard::~Wizard() {
    // The windows were built on m_logic, which is destroyed only after this body.
    m_finishWindow.reset();
    m_copyWindow.reset();
    m_browseWindow.reset();
    m_folderWindow.reset();
}

FolderWindowView& Wizard::folderWindow() {
    return loaded(m_folderWindow, m_logic);
}

BrowseWindowView& Wizard::browseWindow() {
    return loaded(m_browseWindow, m_logic);
}

CopyWindowView& Wizard::copyWindow() {
    return loaded(m_copyWindow, m_logic);
}

WizardWindowView& Wizard::finishWindow() {
    return loaded(m_finishWindow, m_logic);
}

void Wizard::showMessage(const std::string& text) {
    m_messages.show(text);
}

QWidget* Wizard::window(WizardWindow window, bool load) {
    switch (window) {
        case WizardWindow::Folder:
            return load ? &loaded(m_folderWindow, m_logic) : m_folderWindow.get();
        case WizardWindow::Browse:
            return load ? &loaded(m_browseWindow, m_logic) : m_browseWindow.get();
        case WizardWindow::Copy:
            return load ? &loaded(m_copyWindow, m_logic) : m_copyWindow.get();
        case WizardWindow::Finish:
            return load ? &loaded(m_finishWindow, m_logic) : m_finishWindow.get();
    }
    // Reached only with a value outside the enumeration.
    return nullptr;
}

}  // namespace installer::qt
