#pragma once

#include <cstdint>

#include "windows/shell/notify_icon.h"

namespace kordex {

// The Windows shell's notification area itself: Shell_NotifyIconA with the 88-byte record
// (NOTIFYICONDATAA_V1_SIZE on 32-bit Windows) and SetForegroundWindow.
class ShellNotificationArea final : public shell::NotificationArea {
  public:
    // Windows always has a taskbar; when it cannot take the icon, NIM_ADD fails.
    bool isAvailable() const override { return true; }
    bool Shell_NotifyIconA(std::uint32_t message, const shell::NOTIFYICONDATA& record) override;
    bool SetForegroundWindow(std::uint32_t hWnd) override;
};

}  // namespace kordex
