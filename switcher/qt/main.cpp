// kordex: the script switcher in the notification area. Started in the game's Mods folder;
// "kordex --switch pure|torvane" switches there without a window (usageText()).
#include <QApplication>
#include <QTimer>

#include <iostream>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "files/native_file_system.h"
#include "switcher/core/build_settings.h"
#include "switcher/core/command_line.h"
#include "switcher/core/main_window_logic.h"
#include "switcher/core/messages.h"
#include "switcher/core/startup_reading.h"
#include "switcher/core/switcher.h"
#include "switcher/qt/main_window.h"
#include "switcher/qt/qt_tray_icon.h"
#include "switcher/qt/state_file_watcher.h"
#include "ui/qt/menu_bar_style.h"
#include "ui/qt/qt_message_box.h"
#include "ui/qt/twips.h"

namespace {

// How long after start-up the watch on the state file begins.
constexpr int kWatchDelayMilliseconds = 250;

// A switch, the usage or a usage error asked for on the command line: answered on the
// terminal, with no window and no tray icon.
int answerCommandLine(const switcher::CommandLine& line) {
    using Action = switcher::CommandLine::Action;
    if (line.action == Action::Help) {
        std::cout << switcher::usageText(switcher::kLinuxUsage) << '\n';
        return 0;
    }
    if (line.action == Action::Invalid) {
        std::cerr << switcher::usageText(switcher::kLinuxUsage) << '\n';
        return switcher::kUsageExitStatus;
    }
    files::NativeFileSystem files;
    switcher::Switcher switcher(files, switcher::build_settings::kSupportContact);
    const switcher::CommandLineSwitch outcome = switcher::switchFromCommandLine(switcher, line.set);
    if (outcome.message) {
        (outcome.exitStatus == 0 ? std::cout : std::cerr) << *outcome.message << '\n';
    }
    return outcome.exitStatus;
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::span<char*> args(argv, static_cast<std::size_t>(argc));
    const switcher::CommandLine line =
        switcher::parseCommandLine(std::vector<std::string_view>(args.begin() + 1, args.end()));
    if (line.action != switcher::CommandLine::Action::Run) {
        return answerCommandLine(line);
    }

    files::NativeFileSystem files;
    switcher::Switcher switcher(files, switcher::build_settings::kSupportContact);
    // The player waits for one round of flushes; the rest of a switch follows on its own.
    switcher.cleanUpInBackground();
    // The files are read while Qt starts and the windows are made.
    switcher::StartupReading reading(switcher);

    // The "Setup" menu stays in the window, as on every desktop: a global menu bar of the
    // desktop's own would take it away, and asking the session bus for one costs start-up time.
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QApplication app(argc, argv);
    // The program ends by "&exit" or by closing the main window, not when its last window hides.
    QApplication::setQuitOnLastWindowClosed(false);
    ui::qt::useFontForTwipsLayout();
    ui::qt::useMenuBarStyle();

    ui::qt::QtMessageBox messages(
        QString::fromLatin1(switcher::messages::kTitle.data(), switcher::messages::kTitle.size()));
    switcher::qt::MainWindow window(messages);
    switcher::qt::QtTrayIcon tray(window.windowIcon());
    switcher::MainWindowLogic logic(switcher, window, &tray, [] { QCoreApplication::exit(0); });
    window.setLogic(logic);

    if (!logic.start([&reading] { return reading.result(); })) {
        return 1;
    }
    // Another switcher, setup or the player may change the state file meanwhile. The watch
    // starts a moment after the icon is up, off start-up's path, and first reads what may have
    // changed until then.
    std::unique_ptr<switcher::qt::StateFileWatcher> watcher;
    QTimer watchStart;
    watchStart.setSingleShot(true);
    QObject::connect(&watchStart, &QTimer::timeout, [&watcher, &logic] {
        watcher = std::make_unique<switcher::qt::StateFileWatcher>(
            [&logic] { logic.stateFileChanged(); });
        logic.stateFileChanged();
    });
    watchStart.start(kWatchDelayMilliseconds);
    return QApplication::exec();
}
