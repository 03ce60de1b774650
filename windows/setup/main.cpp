// setup.exe: installs the switcher into the game's Mods folder, in native Win32 windows.
// Started from the folder that holds it and its data folder.
#include <string>

#include "installer/core/messages.h"
#include "installer/core/wizard_logic.h"
#include "platform/native_file_system.h"
#include "windows/setup/wizard_windows.h"
#include "windows/widgets/win32_ui.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    platform::NativeFileSystem files;
    win32::Win32MessageBox messages{std::string(installer::messages::kTitle)};
    setup::WizardWindows windows(messages);
    // Every way to end returns straight to the message loop, which then stops.
    installer::WizardLogic logic(files, windows, [] { PostQuitMessage(0); });
    windows.setLogic(logic);
    if (!logic.start()) {
        return 0;
    }
    win32::runMessageLoop();
    return 0;
}
