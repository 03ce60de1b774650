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

}  // namespace switcher::win32
