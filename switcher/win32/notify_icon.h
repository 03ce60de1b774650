#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace switcher::win32 {

// The notification-area interface of the Windows shell, as the switcher uses it: one record
// describing the icon, and the calls that add, change and remove it. The record keeps the
// ANSI layout of 88 bytes; handles are 32-bit numbers.

inline constexpr std::uint32_t NIM_ADD = 0;
inline constexpr std::uint32_t NIM_MODIFY = 1;
inline constexpr std::uint32_t NIM_DELETE = 2;

inline constexpr std::uint32_t NIF_MESSAGE = 1;
inline constexpr std::uint32_t NIF_ICON = 2;
inline constexpr std::uint32_t NIF_TIP = 4;

// Window messages: the callback message, and the mouse messages it carries in lParam.
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x200;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x203;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x205;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x208;

inline constexpr std::size_t kTipSize = 64;

struct NOTIFYICONDATA {
    std::uint32_t cbSize = 0;
    std::uint32_t hWnd = 0;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    std::uint32_t hIcon = 0;
    std::array<char, kTipSize> szTip{};
};
static_assert(sizeof(NOTIFYICONDATA) == 88, "the record keeps its 88-byte layout");

// Sets szTip: the text (at most 63 bytes of it), one NUL, then blanks to the end.
void setTipText(NOTIFYICONDATA& record, std::string_view text);
// The tooltip text in szTip: everything before the first NUL.
std::string tipText(const NOTIFYICONDATA& record);
// The record as the shell reads it: little-endian fields in order, then szTip.
std::array<std::uint8_t, sizeof(NOTIFYICONDATA)> recordBytes(const NOTIFYICONDATA& record);

// The shell's notification area and window activation, in place of Shell_NotifyIconA and
// SetForegroundWindow. Clicks on the icon come back to the window `hWnd` as its callback
// message `uCallbackMessage` with the mouse message in lParam.
class NotificationArea {
  public:
    virtual ~NotificationArea() = default;

    // Whether the desktop has a notification area now.
    virtual bool isAvailable() const = 0;
    virtual bool Shell_NotifyIconA(std::uint32_t message, const NOTIFYICONDATA& record) = 0;
    virtual bool SetForegroundWindow(std::uint32_t hWnd) = 0;
};

}  // namespace switcher::win32
