// setup: installs the switcher into the game's Mods folder. Started from the folder that holds
// it and its data folder.
#include <QApplication>
#include <QString>

#include "installer/core/desktop_entry.h"
#include "installer/core/messages.h"
#include "installer/ui/wizard.h"
#include "platform/native_file_system.h"
#include "platform/widgets/qt_message_box.h"
#include "platform/widgets/twips.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The wizard hides its windows as it goes and decides itself when the program ends.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::useFontForTwipsLayout();

    platform::NativeFileSystem files;
    platform::QtMessageBox messages(
        QString::fromLatin1(installer::messages::kTitle.data(),
                            static_cast<qsizetype>(installer::messages::kTitle.size())));
    // Every way to end returns straight to the event loop, which then stops at once.
    installer::Wizard wizard(
        files, messages, [] { QCoreApplication::exit(0); }, installer::addSwitcherToMenu);
    if (!wizard.start()) {
        return 0;
    }
    return QApplication::exec();
}
