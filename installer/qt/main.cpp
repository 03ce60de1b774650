// setup: installs the switcher into the game's Mods folder. Started from the folder that holds
// it and its data folder.
#include <QApplication>
#include <QString>

#include "files/native_file_system.h"
#include "installer/core/desktop_entry.h"
#include "installer/core/game_folder_search.h"
#include "installer/core/messages.h"
#include "installer/core/native_folder_probe.h"
#include "installer/qt/wizard.h"
#include "ui/qt/qt_message_box.h"
#include "ui/qt/twips.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The wizard hides its windows as it goes and decides itself when the program ends.
    QApplication::setQuitOnLastWindowClosed(false);
    ui::qt::useFontForTwipsLayout();

    files::NativeFileSystem files;
    installer::NativeFolderProbe folders(files);
    ui::qt::QtMessageBox messages(
        QString::fromLatin1(installer::messages::kTitle.data(),
                            static_cast<qsizetype>(installer::messages::kTitle.size())));
    // Every way to end returns straight to the event loop, which then stops at once.
    installer::qt::Wizard wizard(
        files, messages, [] { QCoreApplication::exit(0); }, installer::addSwitcherToMenu,
        [&folders] { return installer::findWineGameFolder(folders); });
    if (!wizard.start()) {
        return 0;
    }
    return QApplication::exec();
}
