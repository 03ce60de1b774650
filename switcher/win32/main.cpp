// kordex.exe: the script switcher in the Windows notification area, in native Win32 windows.
// Started in the game's Mods folder.
#include <string>

#include "files/native_file_system.h"
#include "switcher/core/build_settings.h"
#include "switcher/core/main_window_logic.h"
#include "switcher/core/messages.h"
#include "switcher/core/switcher.h"
#include "switcher/win32/main_window.h"
#include "switcher/win32/shell_notification_area.h"
#include "switcher/win32/shell_tray_icon.h"
#include "ui/win32/win32_ui.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    files::NativeFileSystem files;
    switcher::Switcher switcher(files, switcher::build_settings::kSupportContact);
    ui::win32::Win32MessageBox messages{std::string(switcher::messages::kTitle)};
    switcher::win32::MainWindow window(messages);
    switcher::win32::ShellNotificationArea area;
    switcher::win32::ShellTrayIcon tray(area, window.hwnd(), window.icon());
    window.setTray(tray);
    switcher::MainWindowLogic logic(switcher, window, &tray, [] { PostQuitMessage(0); });
    window.setLogic(logic);

    // The start-up files are read on this thread: under Wine a second thread would keep about
    // 1 MB of stack resident for the program's life, to bring the icon some 15 ms sooner.
    if (!logic.start()) {
        return 1;
    }
    ui::win32::runMessageLoop();
    return 0;
}
