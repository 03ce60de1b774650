/*
 * Carries an interface of 32-bit handles and records over to QSystemTrayIcon. Windows and icons
 * get their numbers from two program-wide lists, and Shell_NotifyIconA turns those numbers back
 * into the target window and the picture. Clicks arrive by two routes, the activated signal and an
 * application-wide event filter, and both end in Deliver, which posts a NotifyIconEvent to the
 * window. A window needs a handle from HandleOf before an icon can be added for it.
 */
#include "platform/widgets/qt_notification_area.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QWidget>
#include <vector>

namespace platform {
namespace {

// Handles count from 1, so 0 stays "no window" and "no icon".
std::vector<QPointer<QWidget>>& Windows() {
    // Entries are not removed, so a handle is not given to another window later; QPointer turns
    // the entry of a destroyed window into null.
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

std::vector<QIcon>& Icons() {
    static std::vector<QIcon> icons;
    return icons;
}

std::uint32_t MouseMessageFor(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            return WM_LBUTTONUP;
        case QSystemTrayIcon::DoubleClick:
            return WM_LBUTTONDBLCLK;
        case QSystemTrayIcon::Context:
            return WM_RBUTTONUP;
        case QSystemTrayIcon::MiddleClick:
            return WM_MBUTTONUP;
        case QSystemTrayIcon::Unknown:
            break;
    }
    // 0 stands for no message, and Deliver drops it.
    return 0;
}

}  // namespace

std::uint32_t HandleOf(QWidget* window) {
    auto& windows = Windows();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i] == window) {
            return static_cast<std::uint32_t>(i + 1);
        }
    }
    windows.emplace_back(window);
    return static_cast<std::uint32_t>(windows.size());
}

QWidget* WindowOf(std::uint32_t hWnd) {
    const auto& windows = Windows();
    // With two windows listed, handles 1 and 2 reach entries 0 and 1, while 0 and 3 give null.
    return hWnd == 0 || hWnd > windows.size() ? nullptr : windows[hWnd - 1].data();
}

std::uint32_t HandleOf(const QIcon& icon) {
    auto& icons = Icons();
    for (std::size_t i = 0; i < icons.size(); ++i) {
        // Copies of one QIcon share a cache key and so a handle; icons built separately from the
        // same picture get different ones.
        if (icons[i].cacheKey() == icon.cacheKey()) {
            return static_cast<std::uint32_t>(i + 1);
        }
    }
    icons.push_back(icon);
    return static_cast<std::uint32_t>(icons.size());
}

QIcon IconOf(std::uint32_t hIcon) {
    const auto& icons = Icons();
    return hIcon == 0 || hIcon > icons.size() ? QIcon() : icons[hIcon - 1];
}

QEvent::Type NotifyIconEvent::eventType() {
    // Registered once, on the first call, so that senders and receivers compare the same number.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QtNotificationArea::QtNotificationArea(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

QtNotificationArea::~QtNotificationArea() {
    qDeleteAll(m_icons);
}

void QtNotificationArea::Deliver(std::uint32_t uID, std::uint32_t mouseMessage) const {
    // An unknown uID yields a default Target, whose hWnd of 0 finds no window, so the click is
    // dropped.
    const Target target = m_targets.value(uID);
    QWidget* window = WindowOf(target.hWnd);
    if (window != nullptr && mouseMessage != 0) {
        // The event must come from new, since the queue deletes it. Posting also lets the click
        // handler run after the icon's own signal has returned, so it may remove the icon.
        QCoreApplication::postEvent(window, new NotifyIconEvent(target.callback, mouseMessage));
    }
}

bool QtNotificationArea::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The filter sees the events of the whole application, so the cheap type test comes first. The
    // widget's class is private to Qt and can only be recognised by its name.
    if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
         type != QEvent::MouseButtonDblClick) ||
        qstrcmp(watched->metaObject()->className(), "QSystemTrayIconSys") != 0) {
        return false;
    }
    // The widget Qt draws an icon with in an XEmbed notification area.
    const auto* mouse = dynamic_cast<const QMouseEvent*>(event);
    if (mouse == nullptr) {
        return false;
    }
    const QPoint at = mouse->globalPosition().toPoint();
    for (auto it = m_icons.cbegin(); it != m_icons.cend(); ++it) {
        // With several icons the pointer's global position picks the one that was clicked; a
        // single icon is taken without asking for its geometry.
        if (m_icons.size() > 1 && !it.value()->geometry().contains(at)) {
            continue;
        }
        // A left double click ends as WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, because the
        // second release is reported too.
        if (type == QEvent::MouseButtonRelease) {
            switch (mouse->button()) {
                case Qt::LeftButton:
                    Deliver(it.key(), WM_LBUTTONUP);
                    break;
                case Qt::RightButton:
                    Deliver(it.key(), WM_RBUTTONUP);
                    break;
                case Qt::MiddleButton:
                    Deliver(it.key(), WM_MBUTTONUP);
                    break;
                default:
                    break;
            }
        } else if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
            Deliver(it.key(), WM_LBUTTONDBLCLK);
        }
        // Presses are swallowed as well, so Qt's widget does not emit activated for them and one
        // click is not delivered twice.
        return true;
    }
    return false;
}

bool QtNotificationArea::IsAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtNotificationArea::Shell_NotifyIconA(std::uint32_t message, const NOTIFYICONDATA& record) {
    QSystemTrayIcon* icon = m_icons.value(record.uID);
    switch (message) {
        case NIM_ADD: {
            // A uID already in use, or a window that is unknown or destroyed, refuses the add
            // before anything is stored.
            if (icon != nullptr || WindowOf(record.hWnd) == nullptr) {
                return false;
            }
            icon = new QSystemTrayIcon();
            m_icons.insert(record.uID, icon);
            m_targets.insert(record.uID, Target{record.hWnd, record.uCallbackMessage});
            // The lambda outlives this call and the record is only a reference, so the number is
            // copied.
            const std::uint32_t uID = record.uID;
            connect(icon, &QSystemTrayIcon::activated, this,
                    [this, uID](QSystemTrayIcon::ActivationReason reason) {
                        Deliver(uID, MouseMessageFor(reason));
                    });
            break;
        }
        case NIM_MODIFY:
            if (icon == nullptr) {
                return false;
            }
            break;
        case NIM_DELETE:
            if (icon == nullptr) {
                return false;
            }
            // Both maps forget the icon before it is deleted, so no lookup can return a dangling
            // pointer.
            m_icons.remove(record.uID);
            m_targets.remove(record.uID);
            icon->hide();
            delete icon;
            return true;
        default:
            return false;
    }
    // Add and modify meet here, and only flagged fields change: a modify with NIF_TIP alone keeps
    // the picture.
    if ((record.uFlags & NIF_ICON) != 0) {
        icon->setIcon(IconOf(record.hIcon));
    }
    if ((record.uFlags & NIF_TIP) != 0) {
        icon->setToolTip(QString::fromLocal8Bit(TipText(record)));
    }
    icon->show();
    return true;
}

bool QtNotificationArea::SetForegroundWindow(std::uint32_t hWnd) {
    QWidget* window = WindowOf(hWnd);
    if (window == nullptr) {
        return false;
    }
    window->raise();
    window->activateWindow();
    return true;
}

}  // namespace platform
