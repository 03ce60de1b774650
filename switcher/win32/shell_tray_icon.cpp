/*
 * Keeps one notification icon in step with the shell: add() fills the record and the later calls
 * send that same record again, so add() has to come first. When the area takes the icon, the
 * process holding it is opened too, and this object owns that handle until heldBy() replaces or
 * drops it. Clicks come in through windowMessage() and go on to the listener.
 */
#include "switcher/win32/shell_tray_icon.h"

#include <utility>

namespace switcher::win32 {

ShellTrayIcon::~ShellTrayIcon() {
    heldBy(nullptr);
}

// Takes over `process` and closes the handle held before it; null only lets go of the old one.
void ShellTrayIcon::heldBy(HANDLE process) {
    if (m_areaProcess != nullptr) {
        CloseHandle(m_areaProcess);
    }
    m_areaProcess = process;
}

void ShellTrayIcon::areaEnded() {
    heldBy(nullptr);
}

bool ShellTrayIcon::add(const std::string& tooltip) {
    m_record.cbSize = NOTIFYICONDATAA_V1_SIZE;
    m_record.hWnd = m_window;
    m_record.uID = 1;
    m_record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_record.uCallbackMessage = WM_MOUSEMOVE;
    m_record.hIcon = m_icon;
    setTipText(m_record, tooltip);
    if (!m_area.Shell_NotifyIconA(NIM_ADD, m_record)) {
        return false;
    }
    heldBy(m_area.openAreaProcess());
    return true;
}

bool ShellTrayIcon::addAgain() {
    if (!m_area.Shell_NotifyIconA(NIM_ADD, m_record) &&
        !m_area.Shell_NotifyIconA(NIM_MODIFY, m_record)) {
        heldBy(nullptr);
        return false;
    }
    heldBy(m_area.openAreaProcess());
    return true;
}

void ShellTrayIcon::setTooltip(const std::string& tooltip) {
    setTipText(m_record, tooltip);
    m_area.Shell_NotifyIconA(NIM_MODIFY, m_record);
}

void ShellTrayIcon::remove() {
    m_area.Shell_NotifyIconA(NIM_DELETE, m_record);
    heldBy(nullptr);
}

void ShellTrayIcon::watchForArea(std::function<void()> appeared) {
    m_appeared = std::move(appeared);
}

void ShellTrayIcon::areaAppeared() {
    // Emptied before the call, so that the callback runs once and may itself call watchForArea()
    // without losing the new callback.
    if (auto appeared = std::exchange(m_appeared, nullptr)) {
        appeared();
    }
}

bool ShellTrayIcon::windowMessage(UINT message, LPARAM lParam) {
    if (message != WM_MOUSEMOVE) {
        return false;
    }
    // Before listen() clicks are dropped, but the message still counts as the icon's.
    if (m_requests != nullptr) {
        switch (lParam) {
            case WM_LBUTTONUP:
            case WM_LBUTTONDBLCLK:
                m_requests->restoreAsked();
                break;
            case WM_RBUTTONUP:
                m_requests->menuAsked();
                break;
            default:
                break;
        }
    }
    return true;
}

void ShellTrayIcon::bringWindowToFront() {
    m_area.SetForegroundWindow(m_window);
}

}  // namespace switcher::win32
