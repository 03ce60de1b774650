#include "switcher/win32/shell_notification_area.h"

namespace switcher::win32 {

bool ShellNotificationArea::Shell_NotifyIconA(DWORD message, const NOTIFYICONDATAA& record) {
    // The shell reads only as much of the record as its cbSize says: the first version's.
    NOTIFYICONDATAA data = record;
    return ::Shell_NotifyIconA(message, &data) != FALSE;
}

bool ShellNotificationArea::SetForegroundWindow(HWND window) {
    return ::SetForegroundWindow(window) != FALSE;
}

HANDLE ShellNotificationArea::openAreaProcess() {
    HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
    DWORD process = 0;
    if (taskbar == nullptr || GetWindowThreadProcessId(taskbar, &process) == 0 || process == 0) {
        return nullptr;
    }
    return OpenProcess(SYNCHRONIZE, FALSE, process);
}

}  // namespace switcher::win32
