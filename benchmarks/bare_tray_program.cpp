// The least a Qt Widgets program with a notification-area icon does: one window shown and one
// tray icon with the programs' icon shown, nothing else. ./bench starts it the same way as
// kordex and compares the two programs' start-up time and memory.
#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(120, 60);
    window.show();
    QSystemTrayIcon icon(QIcon(QStringLiteral(":/kordex.ico")));
    icon.show();
    return QApplication::exec();
}
