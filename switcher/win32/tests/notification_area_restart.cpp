// notification_area_restart.exe - plays, for the end-to-end test of kordex.exe, what the
// switcher sees when Explorer restarts: its notification area comes back empty, then Explorer
// tells every top-level window with the registered message "TaskbarCreated".
//
//   notification_area_restart.exe empty     removes the icon of form1 ("TK", uID 1), as a new
//                                           notification area holds none
//   notification_area_restart.exe announce  sends "TaskbarCreated" to every top-level window
//
// Exit status 0 when done, 1 when form1 is not there or a call failed, 2 for a bad argument.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// After <windows.h>, whose types it uses.
#include <shellapi.h>

#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    if (std::strcmp(argv[1], "empty") == 0) {
        HWND form1 = FindWindowA("KordexForm1", "TK");
        if (form1 == nullptr) {
            return 1;
        }
        NOTIFYICONDATAA icon{};
        icon.cbSize = NOTIFYICONDATAA_V1_SIZE;
        icon.hWnd = form1;
        icon.uID = 1;
        return Shell_NotifyIconA(NIM_DELETE, &icon) != FALSE ? 0 : 1;
    }
    if (std::strcmp(argv[1], "announce") == 0) {
        const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
        DWORD_PTR result = 0;
        return taskbarCreated != 0 && SendMessageTimeoutA(HWND_BROADCAST, taskbarCreated, 0, 0,
                                                          SMTO_ABORTIFHUNG, 5000, &result) != 0
                   ? 0
                   : 1;
    }
    return 2;
}
