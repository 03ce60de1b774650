// kordex.exe: the script switcher in the Windows notification area, in native Win32 windows.
// Started in the game's Mods folder.
#include <cstdint>
#include <string>

#include "platform/native_file_system.h"
#include "switcher/core/build_settings.h"
#include "switcher/core/main_window_logic.h"
#include "switcher/core/messages.h"
#include "switcher/core/switcher.h"
#include "windows/kordex/main_window.h"
#include "windows/kordex/shell_notification_area.h"
#include "windows/shell/shell_tray_icon.h"
#include "windows/widgets/win32_ui.h"

namespace {

// Handles are 32-bit numbers in the 88-byte record, as on 32-bit Windows.
std::uint32_t handleNumber(const void* handle) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
}

}  // namespace

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    platform::NativeFileSystem files;
    switcher::Switcher switcher(files, switcher::build_settings::kSupportContact);
    win32::Win32MessageBox messages{std::string(switcher::messages::kTitle)};
    kordex::MainWindow window(messages);
    kordex::ShellNotificationArea area;
    shell::ShellTrayIcon tray(area, handleNumber(window.hwnd()), handleNumber(window.icon()));
    window.setTray(tray);
    switcher::MainWindowLogic logic(switcher, window, &tray, [] { PostQuitMessage(0); });
    window.setLogic(logic);

    // The start-up files are read on this thread: under Wine a second thread would keep about
    // 1 MB of stack resident for the program's life, to bring the icon some 15 ms sooner.
    if (!logic.start()) {
        return 1;
    }
    win32::runMessageLoop();
    return 0;
}
