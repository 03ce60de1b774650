#include "switcher/win32/shell_notification_area.h"

#include <cstring>

// After the shell's own header: <windows.h> defines the names it declares as macros.
#include "ui/win32/win32_api.h"

namespace switcher::win32 {

static_assert(sizeof(void*) == 4, "the 88-byte record holds 32-bit handles: build for i686");
static_assert(NOTIFYICONDATAA_V1_SIZE == sizeof(switcher::win32::NOTIFYICONDATA),
              "the shell's first-version record is the 88-byte record");

bool ShellNotificationArea::Shell_NotifyIconA(std::uint32_t message,
                                              const switcher::win32::NOTIFYICONDATA& record) {
    const auto bytes = switcher::win32::recordBytes(record);
    NOTIFYICONDATAA data{};
    std::memcpy(&data, bytes.data(), bytes.size());
    return ::Shell_NotifyIconA(message, &data) != FALSE;
}

bool ShellNotificationArea::SetForegroundWindow(std::uint32_t hWnd) {
    return ::SetForegroundWindow(reinterpret_cast<HWND>(static_cast<UINT_PTR>(hWnd))) != FALSE;
}

}  // namespace switcher::win32
