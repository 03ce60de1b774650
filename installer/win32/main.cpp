// setup.exe: installs the switcher into the game's Mods folder, in native Win32 windows.
// Started from the folder that holds it and its data folder.
#include <string>

#include "files/native_file_system.h"
#include "installer/core/game_folder_search.h"
#include "installer/core/messages.h"
#include "installer/core/native_folder_probe.h"
#include "installer/core/start_menu_shortcut.h"
#include "installer/core/wizard_logic.h"
#include "installer/win32/registry_reader.h"
#include "installer/win32/shell_link_folder.h"
#include "installer/win32/wizard_windows.h"
#include "ui/win32/win32_ui.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    files::NativeFileSystem files;
    ui::win32::Win32MessageBox messages{std::string(installer::messages::kTitle)};
    installer::win32::WizardWindows windows(messages);
    installer::NativeFolderProbe folders(files);
    installer::win32::Win32RegistryReader registry;
    installer::win32::ShellLinkFolder startMenu;
    // Every way to end returns straight to the message loop, which then stops. After a copy the
    // switcher gets its Start menu shortcut; the text box starts where the game is found.
    installer::WizardLogic logic(
        files, windows, [] { PostQuitMessage(0); },
        [&startMenu](const std::string& installDir) {
            return installer::writeSwitcherShortcut(startMenu, installDir);
        },
        [&registry, &folders] { return installer::findWindowsGameFolder(registry, folders); });
    windows.setLogic(logic);
    if (!logic.start()) {
        return 0;
    }
    ui::win32::runMessageLoop();
    return 0;
}
