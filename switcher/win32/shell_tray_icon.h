#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "switcher/core/main_window_logic.h"
#include "switcher/win32/notify_icon.h"

namespace switcher::win32 {

// The switcher's tray icon through the shell's own interface, for a native Windows front end:
// one NOTIFYICONDATAA record, filled when the icon is added and reused for every later call (a
// tooltip change rewrites only szTip). The shell reports clicks to the window `hWnd` as the
// callback message WM_MOUSEMOVE with the mouse message in lParam; the window passes them to
// windowMessage().
class ShellTrayIcon final : public switcher::TrayIcon {
  public:
    ShellTrayIcon(NotificationArea& area, HWND window, HICON icon)
        : m_area(area), m_window(window), m_icon(icon) {}
    ~ShellTrayIcon() override;
    ShellTrayIcon(const ShellTrayIcon&) = delete;
    ShellTrayIcon& operator=(const ShellTrayIcon&) = delete;
    ShellTrayIcon(ShellTrayIcon&&) = delete;
    ShellTrayIcon& operator=(ShellTrayIcon&&) = delete;

    void listen(switcher::TrayRequests& requests) override { m_requests = &requests; }
    bool isAvailable() const override { return m_area.isAvailable(); }
    bool add(const std::string& tooltip) override;
    void setTooltip(const std::string& tooltip) override;
    void remove() override;
    void watchForArea(std::function<void()> appeared) override;

    // A message to the main window. The callback message carries the mouse message on the
    // icon: a left click (on release) or a double click asks for the window, a right click
    // (on release) for the popup menu; anything else does nothing. Returns whether the message
    // was the icon's callback.
    bool windowMessage(UINT message, LPARAM lParam);
    // Adds the icon again, as it was, to a notification area that has (re)appeared; true when
    // the area holds it. One that still holds it (a TaskbarCreated without a restart) refuses
    // the second add but takes a change.
    bool addAgain();
    // The desktop's notification area has (re)appeared: a pending watchForArea() is answered.
    void areaAppeared();
    // SetForegroundWindow on the main window, before it is restored or its menu opens.
    void bringWindowToFront();
    // The process holding the notification area that took the icon, to wait for: when it
    // ends, the icon is gone with it (areaEnded()). Null while no area holds the icon.
    HANDLE areaProcess() const { return m_areaProcess; }
    // That process has ended, and no notification area holds the icon now.
    void areaEnded();

    const NOTIFYICONDATAA& record() const { return m_record; }

  private:
    // After an add the area took: the process that holds it now.
    void heldBy(HANDLE process);

    NotificationArea& m_area;
    HWND m_window;
    HICON m_icon;
    NOTIFYICONDATAA m_record{};
    switcher::TrayRequests* m_requests = nullptr;
    std::function<void()> m_appeared;
    HANDLE m_areaProcess = nullptr;
};

}  // namespace switcher::win32
