/*
 * Shows the dialog for choosing the game folder as a native window and leaves the decisions to
 * m_logic. Control notifications arrive in onMessage, go to the folder lists first, and then reach
 * the logic as Ok, Cancel or close. The logic answers through the methods this class gives it,
 * which show a message, update the label, hide the dialog or unload it. Hiding keeps the window
 * and its controls, so open() can show it again.
 */
#include "switcher/win32/game_folder_window.h"

#include <utility>

#include "switcher/core/form_layout.h"

namespace switcher::win32 {
namespace {

// These ids come back in the low word of WM_COMMAND's wParam, so each control needs its own.
constexpr int kDir1 = 101;
constexpr int kDrive1 = 102;
constexpr int kCommand1 = 103;
constexpr int kCommand2 = 104;
constexpr int kLabel1 = 105;

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

}  // namespace

GameFolderWindow::GameFolderWindow(switcher::Switcher& switcher, ui::MessageBox& messages,
                                   std::function<void()> unloaded)
    : m_messages(messages), m_logic(switcher, *this), m_unloaded(std::move(unloaded)) {
    namespace form2 = switcher::layout::form2;
    create("KordexForm2", "Choose Directory", kStyle, WS_EX_APPWINDOW, nullptr, nullptr,
           form2::kClient, false);
    HWND window = hwnd();
    // Created in the tab order: Drive1 (first focus), Dir1, Command1, Command2.
    m_driveList = ui::win32::addDropDownList(window, kDrive1, form2::kDrive1);
    HWND folderList = ui::win32::addControl(
        window, "LISTBOX", "",
        LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, kDir1,
        form2::kDir1);
    ui::win32::addControl(window, "BUTTON", "Ok", BS_PUSHBUTTON | WS_TABSTOP, kCommand1,
                          form2::kCommand1);
    ui::win32::addControl(window, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, kCommand2,
                          form2::kCommand2);
    m_label = ui::win32::addControl(window, "STATIC", "Please choose your directory", SS_LEFT,
                                    kLabel1, form2::kLabel1);
    // Made last because it needs both list controls. Notifications sent while the controls are
    // being created find m_lists still null, which onMessage checks for.
    m_lists = std::make_unique<ui::win32::FolderLists>(folderList, m_driveList);
    m_lists->folderChanged = [this](const std::string& folder) { m_logic.folderChanged(folder); };
    m_lists->folderUnreadable = [this](const std::string& message) {
        m_logic.folderUnreadable(message);
    };
}

GameFolderWindow::~GameFolderWindow() {
    // Destroyed here, while m_logic and m_lists still exist, because destroying a window sends it
    // further messages.
    destroy();
}

void GameFolderWindow::open() {
    m_open = true;
    focusControl(m_driveList);
    ShowWindow(hwnd(), SW_SHOW);
    SetForegroundWindow(hwnd());
}

void GameFolderWindow::showMessage(const std::string& text) {
    m_messages.show(text);
}

void GameFolderWindow::showSelectedFolder(const std::string& folder) {
    SetWindowTextA(m_label, folder.c_str());
}

void GameFolderWindow::hideDialog() {
    m_open = false;
    ShowWindow(hwnd(), SW_HIDE);
}

void GameFolderWindow::unloadDialog() {
    // Hidden first, so m_open is already false when the owner hears of the unloading. Nothing
    // touches the object after the callback.
    hideDialog();
    if (m_unloaded) {
        m_unloaded();
    }
}

LRESULT GameFolderWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // The lists get the first look at a command; only what they decline is compared with
            // the button ids.
            if (m_lists && m_lists->command(wParam, lParam)) {
                return 0;
            }
            if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kCommand1) {
                m_logic.okClicked(m_lists->folder());
            } else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kCommand2) {
                m_logic.cancelClicked();
            }
            return 0;
        case WM_CLOSE:
            // Returning 0 keeps the default handling from destroying the window, so the logic
            // decides what closing does.
            m_logic.closeAsked();
            return 0;
        default:
            return ui::win32::Window::onMessage(message, wParam, lParam);
    }
}

}  // namespace switcher::win32
