// setup.exe: installs the switcher into the game's Mods folder, in native Win32 windows.
// Started from the folder that holds it and its data folder.
#include <optional>
#include <string>

#include "files/native_file_system.h"
#include "installer/core/folder_rights.h"
#include "installer/core/game_folder_search.h"
#include "installer/core/messages.h"
#include "installer/core/native_folder_probe.h"
#include "installer/core/start_menu_shortcut.h"
#include "installer/core/wizard_logic.h"
#include "installer/win32/registry_reader.h"
#include "installer/win32/shell_link_folder.h"
#include "installer/win32/users_folder_rights.h"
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
    installer::win32::UsersFolderRights rights;
    // Every way to end returns straight to the message loop, which then stops. After a copy the
    // players may switch in the game's folders without an administrator, and the switcher gets
    // its Start menu shortcut; the text box starts where the game is found.
    installer::WizardLogic logic(
        files, windows, [] { PostQuitMessage(0); },
        [&startMenu, &rights](const std::string& installDir) -> std::optional<std::string> {
            const std::optional<std::string> denied = installer::letUsersSwitch(rights, installDir);
            const std::optional<std::string> noShortcut =
                installer::writeSwitcherShortcut(startMenu, installDir);
            if (denied && noShortcut) {
                return *denied + "\n\n" + *noShortcut;
            }
            return denied ? denied : noShortcut;
        },
        [&registry, &folders] { return installer::findWindowsGameFolder(registry, folders); });
    windows.setLogic(logic);
    if (!logic.start()) {
        return 0;
    }
    ui::win32::runMessageLoop();
    return 0;
}
