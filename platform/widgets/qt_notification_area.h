#pragma once

#include <QEvent>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <cstdint>

#include "platform/notify_icon.h"

class QSystemTrayIcon;
class QWidget;

namespace platform {

// Handles for windows and icons, the 32-bit numbers the notification-area record carries.
std::uint32_t HandleOf(QWidget* window);
QWidget* WindowOf(std::uint32_t hWnd);
std::uint32_t HandleOf(const QIcon& icon);
QIcon IconOf(std::uint32_t hIcon);

// A notification-area callback delivered to a window: the record's callback message, with the
// mouse message that happened on the icon as lParam. Only the notification area sends it, so
// ordinary mouse moves over the window never look like clicks on the icon.
class NotifyIconEvent final : public QEvent {
  public:
    NotifyIconEvent(std::uint32_t message, std::uint32_t lParam)
        : QEvent(eventType()), m_message(message), m_lParam(lParam) {}

    static QEvent::Type eventType();
    std::uint32_t message() const { return m_message; }
    std::uint32_t lParam() const { return m_lParam; }

  private:
    std::uint32_t m_message;
    std::uint32_t m_lParam;
};

// The notification area over QSystemTrayIcon: the icon comes from hIcon, the tooltip from
// szTip, and clicks reach the window hWnd as NotifyIconEvent: a left click as WM_LBUTTONUP, a
// double click as WM_LBUTTONDBLCLK, a right click as WM_RBUTTONUP, a middle click as
// WM_MBUTTONUP. A click counts when its button is released: where Qt draws the icon in an
// XEmbed notification area itself and would report it on the press, the press is held back and
// the release reported instead.
class QtNotificationArea final : public QObject, public NotificationArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtNotificationArea)

  public:
    explicit QtNotificationArea(QObject* parent = nullptr);
    ~QtNotificationArea() override;

    bool IsAvailable() const override;
    bool Shell_NotifyIconA(std::uint32_t message, const NOTIFYICONDATA& record) override;
    bool SetForegroundWindow(std::uint32_t hWnd) override;

    // The icon added under `uID`, or null; for tests.
    QSystemTrayIcon* icon(std::uint32_t uID) const { return m_icons.value(uID); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Deliver(std::uint32_t uID, std::uint32_t mouseMessage) const;

    struct Target {
        std::uint32_t hWnd = 0;
        std::uint32_t callback = 0;
    };
    QHash<std::uint32_t, QSystemTrayIcon*> m_icons;
    QHash<std::uint32_t, Target> m_targets;
};

}  // namespace platform
