// window_state.exe - prints, for the end-to-end tests, the state of a shown window of a running
// program as its own thread sees it, one fact to a line:
//
//   window_state.exe <caption>
//
//   enabled <0 or 1>         the window takes input (a modal window over it disables it)
//   active <0 or 1>          it is the active window of its thread
//   foreground <0 or 1>      it is the foreground window, the one the keyboard goes to
//   focus <control id>       the control of the window that has the keyboard focus, 0 for none
//                            (the window's frame or another window)
//   client <left> <top>      the client area's top left corner on the screen, in pixels
//   control <id> <left> <top> <width> <height>
//                            one line per control, on the screen in pixels, in the order they
//                            were made
//   text <id> <text>         after a static control's line, the text it shows (a message
//                            box's message, say)
//
// Exit status 1 when no shown top-level window has that caption, 2 for a bad argument.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "ui/win32/testing/shown_window.h"

namespace {

BOOL CALLBACK printControl(HWND control, LPARAM parent) {
    if (GetParent(control) != reinterpret_cast<HWND>(parent)) {
        return TRUE;  // a control's own child, such as a combo box's field
    }
    RECT rect{};
    GetWindowRect(control, &rect);
    std::printf("control %d %ld %ld %ld %ld\n", GetDlgCtrlID(control), rect.left, rect.top,
                rect.right - rect.left, rect.bottom - rect.top);
    char className[16] = {};
    GetClassNameA(control, className, sizeof className);
    if (lstrcmpiA(className, "Static") == 0) {
        char text[1024] = {};
        GetWindowTextA(control, text, sizeof text);
        std::printf("text %d %s\n", GetDlgCtrlID(control), text);
    }
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    HWND window = ui::win32::test_support::shownWindowWithCaption(argv[1]);
    if (window == nullptr) {
        return 1;
    }
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
    const HWND focus = thread.hwndFocus;
    const bool focusInWindow = focus != nullptr && GetParent(focus) == window;
    std::printf("enabled %d\n", IsWindowEnabled(window) != FALSE ? 1 : 0);
    std::printf("active %d\n", thread.hwndActive == window ? 1 : 0);
    std::printf("foreground %d\n", GetForegroundWindow() == window ? 1 : 0);
    std::printf("focus %d\n", focusInWindow ? GetDlgCtrlID(focus) : 0);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::printf("client %ld %ld\n", origin.x, origin.y);
    EnumChildWindows(window, printControl, reinterpret_cast<LPARAM>(window));
    return 0;
}
