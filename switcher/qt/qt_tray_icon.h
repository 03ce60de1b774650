#pragma once

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <string>

#include "switcher/core/main_window_logic.h"

class QTimer;

namespace switcher::qt {

// The switcher's tray icon over QSystemTrayIcon. A left click or a double click asks for the
// window, a right click for the popup menu, each when its button is released: where Qt draws
// the icon in an XEmbed notification area itself and would report a click on the press, the
// press is held back and the release reported instead.
class QtTrayIcon final : public QObject, public TrayIcon {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtTrayIcon)

  public:
    // Whether the desktop has a notification area; QSystemTrayIcon's answer unless replaced
    // (tests give their own).
    using AreaCheck = std::function<bool()>;

    explicit QtTrayIcon(QIcon icon, QObject* parent = nullptr);
    void setAreaCheck(AreaCheck check) { m_areaCheck = std::move(check); }
    ~QtTrayIcon() override;

    void listen(TrayRequests& requests) override { m_requests = &requests; }
    bool isAvailable() const override;
    bool add(const std::string& tooltip) override;
    void setTooltip(const std::string& tooltip) override;
    void remove() override;
    void watchForArea(std::function<void()> appeared) override;

    // The icon while it is there, or null; for tests.
    QSystemTrayIcon* icon() const { return m_icon.get(); }

  signals:
    // A click asked for the window (false) or the popup menu (true); answered when the event
    // loop next runs.
    void requestPosted(bool menu);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void answer(bool menu);

    QIcon m_image;
    AreaCheck m_areaCheck = &QSystemTrayIcon::isSystemTrayAvailable;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    TrayRequests* m_requests = nullptr;
    // Looks for a notification area that appears after start-up, while there is none.
    QTimer* m_areaWatch = nullptr;
};

}  // namespace switcher::qt
