#pragma once

#include <cstdint>

#include "switcher/win32/notify_icon.h"

namespace switcher::win32 {

// The Windows shell's notification area itself: Shell_NotifyIconA with the 88-byte record
// (NOTIFYICONDATAA_V1_SIZE on 32-bit Windows) and SetForegroundWindow.
class ShellNotificationArea final : public switcher::win32::NotificationArea {
  public:
    // Windows always has a taskbar; when it cannot take the icon, NIM_ADD fails.
    bool isAvailable() const override { return true; }
    bool Shell_NotifyIconA(std::uint32_t message,
                           const switcher::win32::NOTIFYICONDATA& record) override;
    bool SetForegroundWindow(std::uint32_t hWnd) override;
};

}  // namespace switcher::win32
