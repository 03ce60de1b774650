// The least a Qt Widgets program with a notification-area icon does: one window shown and one
// tray icon with the programs' icon shown, nothing else. ./bench starts it the same way as
// kordex and compares the two programs' start-up time and memory.
//
// With --with-text the window also shows one word in a label: what drawing any text costs
// (the font configuration read, a font loaded and shaped), which the bare window never pays.
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(120, 60);
    if (QApplication::arguments().contains(QStringLiteral("--with-text"))) {
        new QLabel(QStringLiteral("Pure"), &window);
    }
    window.show();
    QSystemTrayIcon icon(QIcon(QStringLiteral(":/kordex.ico")));
    icon.show();
    return QApplication::exec();
}
