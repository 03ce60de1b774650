#include "switcher/win32/main_window.h"

#include <cstring>

#include "switcher/core/form_layout.h"
#include "switcher/win32/game_folder_window.h"

namespace switcher::win32 {
namespace {

constexpr int kOption1 = 101;
constexpr int kOption2 = 102;
constexpr int kCheck1 = 103;
constexpr int kCheck3 = 104;
constexpr int kLabel1 = 105;
constexpr int kLabel2 = 106;
constexpr int kLabel3 = 107;
constexpr int kLabel4 = 108;
constexpr int kMsetup = 201;
constexpr int kMpoppure = 211;
constexpr int kMpopunpure = 212;
constexpr int kMpopexit = 213;
constexpr UINT kTrayCallback = 512;  // WM_MOUSEMOVE, the record's uCallbackMessage
constexpr WPARAM kIconId = 1;        // the record's uID
// Posted to itself when the game-folder dialog's close box has unloaded it.
constexpr UINT kDialogUnloaded = WM_APP + 1;
// Posted to itself when another program's window has taken the activation from it.
constexpr UINT kActivationTaken = WM_APP + 2;
// The timer that looks at the activation of the window shown, every kActivationCheckMs, at most
// kActivationChecks times.
constexpr UINT_PTR kActivationTimer = 1;
constexpr UINT kActivationCheckMs = 250;
constexpr int kActivationChecks = 8;

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME;

void setChecked(HWND control, bool checked) {
    // BM_SETCHECK sends no BN_CLICKED: the program's own change is not the player's click.
    SendMessageA(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool isChecked(HWND control) {
    return SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Windows of Wine's own (its X11 driver's notification-area windows: the icon's and the one
// standing for the panel the icon docks into) take the activation while they dock the icon,
// which no player asked for. Windows has no window classes of that name.
bool isWineOwnWindow(HWND window) {
    char className[16] = {};
    return window != nullptr && GetClassNameA(window, className, sizeof className) > 0 &&
           std::strncmp(className, "__wine", 6) == 0;
}

}  // namespace

MainWindow::Owner::Owner() {
    create("KordexOwner", "TK", WS_POPUP, WS_EX_TOOLWINDOW, nullptr, nullptr, {0, 0});
}

MainWindow::MainWindow(ui::MessageBox& messages) : m_messages(messages) {
    HMENU menuBar = CreateMenu();
    AppendMenuA(menuBar, MF_STRING, kMsetup, "&Setup");
    namespace form1 = switcher::layout::form1;
    create("KordexForm1", "TK", kStyle, 0, m_owner.hwnd(), menuBar, form1::kClient);
    // Made as an overlapped window, so that it has the place the system gives new windows, then
    // made a popup with the same frame: the X window managers under Wine give the keyboard to
    // an owned popup (a dialog to them) without a taskbar entry, but not to a normal window
    // without one. On Windows both look and behave alike.
    SetWindowLongPtrA(hwnd(), GWL_STYLE, static_cast<LONG_PTR>(kStyle | WS_POPUP));
    SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    m_smallIcon = ui::win32::programIcon(16);
    m_taskbarCreated = RegisterWindowMessageA("TaskbarCreated");

    HWND window = hwnd();
    // Created in the tab order: Check1 (first focus), Check3, Option1, Option2.
    m_rtrBox = ui::win32::addControl(window, "BUTTON", "", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP,
                                     kCheck1, form1::kCheck1);
    m_swBox = ui::win32::addControl(window, "BUTTON", "", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP,
                                    kCheck3, form1::kCheck3);
    m_pureOption =
        ui::win32::addControl(window, "BUTTON", "", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP,
                              kOption1, form1::kOption1);
    m_unpureOption = ui::win32::addControl(window, "BUTTON", "", BS_AUTORADIOBUTTON | WS_TABSTOP,
                                           kOption2, form1::kOption2);
    ui::win32::addControl(window, "STATIC", "Pure", SS_LEFT | WS_GROUP, kLabel3, form1::kLabel3);
    ui::win32::addControl(window, "STATIC", "Torvane", SS_LEFT, kLabel4, form1::kLabel4);
    ui::win32::addControl(window, "STATIC", "RTR", SS_LEFT, kLabel1, form1::kLabel1);
    ui::win32::addControl(window, "STATIC", "SW", SS_LEFT, kLabel2, form1::kLabel2);
    setChecked(m_unpureOption, true);
    focusControl(m_rtrBox);
}

MainWindow::~MainWindow() {
    m_gameFolderDialog.reset();
    destroy();
}

void MainWindow::showMessage(const std::string& text) {
    m_messages.show(text);
}

void MainWindow::showScriptSet(switcher::ScriptSet set) {
    m_shownSet = set;
    const bool pure = set == switcher::ScriptSet::Pure;
    setChecked(m_pureOption, pure);
    setChecked(m_unpureOption, !pure);
}

void MainWindow::showNoScriptSet() {
    m_shownSet.reset();
    setChecked(m_pureOption, false);
    setChecked(m_unpureOption, false);
}

void MainWindow::setRtrBox(bool checked) {
    setChecked(m_rtrBox, checked);
}

void MainWindow::setSwBox(bool checked) {
    setChecked(m_swBox, checked);
}

void MainWindow::openGameFolderDialog(bool modal) {
    if (!m_gameFolderDialog) {
        m_gameFolderDialog = std::make_unique<GameFolderWindow>(
            m_logic->switcher(), m_messages,
            [this] { PostMessageA(hwnd(), kDialogUnloaded, 0, 0); });
    }
    GameFolderWindow* dialog = m_gameFolderDialog.get();
    dialog->open();
    if (modal) {
        ui::win32::runMessageLoop([dialog] { return !dialog->isOpen(); });
    }
}

void MainWindow::showWindow(bool taskbarButton) {
    if (taskbarButton) {
        showTaskbarButton();
    }
    focusControl(m_rtrBox);
    ShowWindow(hwnd(), SW_SHOW);
    UpdateWindow(hwnd());
    watchActivation();
}

void MainWindow::watchActivation() {
    // Under Wine the activation that comes with a show can be lost when the window manager is
    // slow to map the window (a busy machine, "Choose Directory" closing just before): the
    // window is looked at again a few times, until it is active.
    m_activationChecks = kActivationChecks;
    SetTimer(hwnd(), kActivationTimer, kActivationCheckMs, nullptr);
}

void MainWindow::checkActivation() {
    const HWND foreground = GetForegroundWindow();
    const bool active = foreground == hwnd();
    // The player's own choice of another program's window is left alone.
    DWORD foregroundProcess = 0;
    if (foreground != nullptr) {
        GetWindowThreadProcessId(foreground, &foregroundProcess);
    }
    const bool taken = foreground != nullptr && !isWineOwnWindow(foreground) &&
                       foregroundProcess != GetCurrentProcessId();
    if (active || taken || --m_activationChecks <= 0 || IsWindowVisible(hwnd()) == FALSE ||
        IsIconic(hwnd()) != FALSE) {
        KillTimer(hwnd(), kActivationTimer);
    }
    if (!active && !taken && IsWindowVisible(hwnd()) != FALSE && IsIconic(hwnd()) == FALSE) {
        SetForegroundWindow(hwnd());
    }
}

void MainWindow::showTaskbarButton() {
    // Without an owner and as an application window, it gets its taskbar button.
    SetWindowLongPtrA(hwnd(), GWLP_HWNDPARENT, 0);
    SetWindowLongPtrA(hwnd(), GWL_EXSTYLE,
                      GetWindowLongPtrA(hwnd(), GWL_EXSTYLE) | WS_EX_APPWINDOW);
    if (IsWindowVisible(hwnd()) != FALSE) {
        ShowWindow(hwnd(), SW_HIDE);
        ShowWindow(hwnd(), SW_SHOW);
    }
}

void MainWindow::hideWindow() {
    ShowWindow(hwnd(), SW_HIDE);
}

void MainWindow::bringToFront() {
    if (m_tray != nullptr) {
        m_tray->bringWindowToFront();
    } else {
        SetForegroundWindow(hwnd());
    }
}

void MainWindow::restoreWindow() {
    // Restored as it opens, the keyboard on Check1.
    focusControl(m_rtrBox);
    if (IsIconic(hwnd()) != FALSE) {
        ShowWindow(hwnd(), SW_RESTORE);
    }
    bringToFront();
    ShowWindow(hwnd(), SW_SHOW);
    watchActivation();
}

void MainWindow::openPopupMenu() {
    bringToFront();
    HMENU popup = CreatePopupMenu();
    // The set that is not installed; both while none is known to be.
    if (m_shownSet != switcher::ScriptSet::Pure) {
        AppendMenuA(popup, MF_STRING, kMpoppure, "&pure");
    }
    if (m_shownSet != switcher::ScriptSet::Unpure) {
        AppendMenuA(popup, MF_STRING, kMpopunpure, "&Torvane");
    }
    AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(popup, MF_STRING, kMpopexit, "&exit");
    POINT at{};
    GetCursorPos(&at);
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, hwnd(), nullptr);
    // So that the menu closes when the player clicks elsewhere next time.
    PostMessageA(hwnd(), WM_NULL, 0, 0);
    DestroyMenu(popup);
}

bool MainWindow::isTrayCallback(WPARAM wParam, LPARAM lParam) const {
    if (wParam != kIconId) {
        return false;
    }
    // The shell sends its callback from its own process; a real mouse move is posted input.
    if (InSendMessageEx(nullptr) != ISMEX_NOSEND) {
        return true;
    }
    // Posted: a real mouse move's lParam is where the pointer was, in client coordinates.
    const DWORD where = GetMessagePos();
    POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    ScreenToClient(hwnd(), &at);
    return !(static_cast<short>(LOWORD(lParam)) == at.x &&
             static_cast<short>(HIWORD(lParam)) == at.y);
}

LRESULT MainWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kTrayCallback && m_tray != nullptr && isTrayCallback(wParam, lParam)) {
        m_tray->windowMessage(kTrayCallback, lParam);
        return 0;
    }
    if (message == m_taskbarCreated && m_taskbarCreated != 0) {
        // Explorer has restarted: its notification area is new and empty.
        if (m_tray != nullptr) {
            if (m_logic != nullptr && m_logic->trayShown()) {
                if (!m_tray->addAgain()) {
                    m_logic->trayIconLost();
                }
            } else {
                m_tray->areaAppeared();
            }
        }
        return 0;
    }
    switch (message) {
        case WM_COMMAND:
            command(wParam, lParam);
            return 0;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED && m_logic != nullptr) {
                m_logic->minimised();
            }
            return 0;
        case WM_CLOSE:
            if (m_logic != nullptr) {
                m_logic->closeAsked();
            }
            return 0;
        case WM_CTLCOLORSTATIC: {
            // The boxes draw their glyphs on the window's own background and fill nothing
            // around them: each reaches one pixel into the label beside it (and the upper one
            // of a column into the box below), which a box filling its whole rectangle (it
            // paints with its parent's clipping) would paint over, first letter and top row.
            const auto control = reinterpret_cast<HWND>(lParam);
            if (control == m_rtrBox || control == m_swBox || control == m_pureOption ||
                control == m_unpureOption) {
                SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
                return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
            }
            return ui::win32::Window::onMessage(message, wParam, lParam);
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE && lParam == 0) {
                // Looked at once the activation has moved: the window that has it is known then.
                PostMessageA(hwnd(), kActivationTaken, 0, 0);
            }
            return ui::win32::Window::onMessage(message, wParam, lParam);
        case kActivationTaken:
            if (IsWindowVisible(hwnd()) != FALSE && IsIconic(hwnd()) == FALSE &&
                isWineOwnWindow(GetForegroundWindow())) {
                SetForegroundWindow(hwnd());
            }
            return 0;
        case WM_TIMER:
            if (wParam == kActivationTimer) {
                checkActivation();
                return 0;
            }
            return ui::win32::Window::onMessage(message, wParam, lParam);
        case kDialogUnloaded:
            if (m_gameFolderDialog && !m_gameFolderDialog->isOpen()) {
                m_gameFolderDialog.reset();
            }
            return 0;
        default:
            return ui::win32::Window::onMessage(message, wParam, lParam);
    }
}

void MainWindow::command(WPARAM wParam, LPARAM lParam) {
    if (m_logic == nullptr) {
        return;
    }
    const int id = LOWORD(wParam);
    const bool fromControl = lParam != 0;
    if (fromControl && HIWORD(wParam) != BN_CLICKED) {
        return;
    }
    switch (id) {
        case kOption1:
            if (isChecked(m_pureOption)) {
                m_logic->optionChosen(switcher::ScriptSet::Pure);
            }
            break;
        case kOption2:
            if (isChecked(m_unpureOption)) {
                m_logic->optionChosen(switcher::ScriptSet::Unpure);
            }
            break;
        case kCheck1:
            m_logic->rtrBoxClicked(isChecked(m_rtrBox));
            break;
        case kCheck3:
            m_logic->swBoxClicked(isChecked(m_swBox));
            break;
        case kMsetup:
            m_logic->setupChosen();
            break;
        case kMpoppure:
            m_logic->switchCommandChosen(switcher::ScriptSet::Pure);
            break;
        case kMpopunpure:
            m_logic->switchCommandChosen(switcher::ScriptSet::Unpure);
            break;
        case kMpopexit:
            m_logic->exitChosen();
            break;
        default:
            break;
    }
}

}  // namespace switcher::win32
