#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "files/windows_api.h"
// After <windows.h>, whose types it uses.
#include <shellapi.h>

namespace switcher::win32 {

// The notification-area interface of the Windows shell, as the switcher uses it: the shell's
// own record NOTIFYICONDATAA, of which the switcher fills the fields of the first version (the
// shell reads NOTIFYICONDATAA_V1_SIZE bytes: 88 on 32-bit Windows, with a 64-byte tip), and
// the calls that add, change and remove the icon.
inline constexpr std::size_t kTipSize = 64;
static_assert(NOTIFYICONDATAA_V1_SIZE == 88, "the first-version record of 32-bit Windows");

// Sets szTip: the text (at most 63 bytes of it), one NUL, then blanks to the end of the
// first version's 64 bytes.
void setTipText(NOTIFYICONDATAA& record, std::string_view text);
// The tooltip text in szTip: everything before the first NUL.
std::string tipText(const NOTIFYICONDATAA& record);

// The shell's notification area and window activation, in place of Shell_NotifyIconA and
// SetForegroundWindow. Clicks on the icon come back to the window `hWnd` as its callback
// message `uCallbackMessage` with the mouse message in lParam.
class NotificationArea {
  public:
    virtual ~NotificationArea() = default;

    // Whether the desktop has a notification area now.
    virtual bool isAvailable() const = 0;
    virtual bool Shell_NotifyIconA(DWORD message, const NOTIFYICONDATAA& record) = 0;
    virtual bool SetForegroundWindow(HWND window) = 0;
    // The process that holds the notification area (Explorer), opened to wait for its end;
    // null when it cannot be found. The caller closes it.
    virtual HANDLE openAreaProcess() = 0;
};

}  // namespace switcher::win32
