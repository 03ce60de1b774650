#pragma once

#include "switcher/win32/notify_icon.h"

namespace switcher::win32 {

// The Windows shell's notification area itself: Shell_NotifyIconA and SetForegroundWindow.
class ShellNotificationArea final : public NotificationArea {
  public:
    // Windows always has a taskbar; when it cannot take the icon, NIM_ADD fails.
    bool isAvailable() const override { return true; }
    bool Shell_NotifyIconA(DWORD message, const NOTIFYICONDATAA& record) override;
    bool SetForegroundWindow(HWND window) override;
    // The process of the shell's taskbar window (class Shell_TrayWnd), where the icons are.
    HANDLE openAreaProcess() override;
};

}  // namespace switcher::win32
