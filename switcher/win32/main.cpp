// kordex.exe: the script switcher in the Windows notification area, in native Win32 windows.
// Started in the game's Mods folder; "kordex.exe /switch pure|torvane" switches there without
// a window (usageText()).
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/native_file_system.h"
#include "switcher/core/build_settings.h"
#include "switcher/core/command_line.h"
#include "switcher/core/main_window_logic.h"
#include "switcher/core/messages.h"
#include "switcher/core/switcher.h"
#include "switcher/win32/main_window.h"
#include "switcher/win32/shell_notification_area.h"
#include "switcher/win32/shell_tray_icon.h"
#include "switcher/win32/state_file_watcher.h"
#include "ui/win32/win32_ui.h"

namespace {

// A switch, the usage or a usage error asked for on the command line: answered in message
// boxes, with no window and no tray icon, so that a shortcut shows them.
int answerCommandLine(const switcher::CommandLine& line, ui::win32::Win32MessageBox& messages) {
    using Action = switcher::CommandLine::Action;
    if (line.action != Action::Switch) {
        messages.show(switcher::usageText(switcher::kWindowsUsage));
        return line.action == Action::Help ? 0 : switcher::kUsageExitStatus;
    }
    files::NativeFileSystem files;
    switcher::Switcher switcher(files, switcher::build_settings::kSupportContact);
    const switcher::CommandLineSwitch outcome = switcher::switchFromCommandLine(switcher, line.set);
    if (outcome.message) {
        messages.show(*outcome.message);
    }
    return outcome.exitStatus;
}

}  // namespace

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    ui::win32::Win32MessageBox messages{std::string(switcher::messages::kTitle)};
    // The C run-time's arguments, split as Windows programs split their command line.
    const std::span<char*> args(__argv, static_cast<std::size_t>(__argc));
    const switcher::CommandLine line =
        switcher::parseCommandLine(std::vector<std::string_view>(args.begin() + 1, args.end()));
    if (line.action != switcher::CommandLine::Action::Run) {
        return answerCommandLine(line, messages);
    }

    files::NativeFileSystem files;
    switcher::Switcher switcher(files, switcher::build_settings::kSupportContact);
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
    // Another switcher, setup or the player may change the state file meanwhile.
    switcher::win32::StateFileWatcher watcher([&logic] { logic.stateFileChanged(); });
    // And the notification area's process may end (Explorer gone; under Wine nothing starts
    // another or sends TaskbarCreated), taking the icon with it.
    ui::win32::runMessageLoop(nullptr, [&watcher, &tray, &logic] {
        std::vector<ui::win32::HandleWait> waits = watcher.waits();
        if (tray.areaProcess() != nullptr && logic.trayShown()) {
            waits.push_back({tray.areaProcess(), [&tray, &logic] {
                                 tray.areaEnded();
                                 logic.trayIconLost();
                             }});
        }
        return waits;
    });
    return 0;
}
