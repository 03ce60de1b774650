/*
 * Turns the window's tray requests into notification area calls, all sending the one record that
 * Add fills; Add must come first, since the other calls rely on its window handle and uID.
 */
#include "switcher/ui/tray_icon.h"

namespace switcher {

void TrayIcon::Add(const std::string& tooltip) {
    m_record.cbSize = sizeof(platform::NOTIFYICONDATA);
    m_record.hWnd = m_hWnd;
    m_record.uID = 1;
    m_record.uFlags = platform::NIF_MESSAGE | platform::NIF_ICON | platform::NIF_TIP;
    m_record.uCallbackMessage = platform::WM_MOUSEMOVE;
    m_record.hIcon = m_hIcon;
    platform::SetTipText(m_record, tooltip);
    // A refused add leaves m_shown false.
    m_shown = m_area.Shell_NotifyIconA(platform::NIM_ADD, m_record);
}

void TrayIcon::SetTooltip(const std::string& tooltip) {
    platform::SetTipText(m_record, tooltip);
    m_area.Shell_NotifyIconA(platform::NIM_MODIFY, m_record);
}

void TrayIcon::Remove() {
    m_area.Shell_NotifyIconA(platform::NIM_DELETE, m_record);
    m_shown = false;
}

void TrayIcon::BringToFront() {
    m_area.SetForegroundWindow(m_hWnd);
}

}  // namespace switcher
