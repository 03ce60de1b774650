/*
 * Keeps one icon in the desktop's notification area and turns clicks on it into two kinds of
 * request to its listener: restore the window or open the menu. Clicks come in two ways, through
 * the icon's own signal and through an application-wide event filter. Both meet in activated(),
 * which posts a bool that answer() receives later from the event loop. The icon object exists only
 * between add() and remove().
 */
#include "switcher/qt/qt_tray_icon.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include "ui/qt/program_text.h"

namespace switcher::qt {

QtTrayIcon::QtTrayIcon(QIcon icon, QObject* parent) : QObject(parent), m_image(std::move(icon)) {
    qApp->installEventFilter(this);
    // Answered from the event loop, once the click's own events are done with.
    connect(this, &QtTrayIcon::requestPosted, this, &QtTrayIcon::answer, Qt::QueuedConnection);
}

QtTrayIcon::~QtTrayIcon() = default;

bool QtTrayIcon::isAvailable() const {
    return m_areaCheck();
}

bool QtTrayIcon::add(const std::string& tooltip) {
    // A second add() changes nothing, not even the tooltip; setTooltip() is the way to alter an
    // icon that is there.
    if (m_icon) {
        return false;
    }
    m_icon = std::make_unique<QSystemTrayIcon>(m_image);
    m_icon->setToolTip(ui::qt::fromProgramText(tooltip));
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, &QtTrayIcon::activated);
    m_icon->show();
    return true;
}

void QtTrayIcon::setTooltip(const std::string& tooltip) {
    if (m_icon) {
        m_icon->setToolTip(ui::qt::fromProgramText(tooltip));
    }
}

void QtTrayIcon::remove() {
    if (m_icon) {
        m_icon->hide();
        m_icon.reset();
    }
}

void QtTrayIcon::watchForArea(std::function<void()> appeared) {
    // A new watch replaces the former one, so one timer at most runs and the earlier callback is
    // dropped.
    delete m_areaWatch;
    m_areaWatch = new QTimer(this);
    m_areaWatch->setInterval(2000);
    connect(m_areaWatch, &QTimer::timeout, this, [this, appeared = std::move(appeared)] {
        if (isAvailable()) {
            // Stopped before the callback, so the appearance is told once and not every two
            // seconds.
            m_areaWatch->stop();
            appeared();
        }
    });
    m_areaWatch->start();
}

void QtTrayIcon::activated(QSystemTrayIcon::ActivationReason reason) {
    // Stays null for a middle click or an unknown reason, and then nothing is posted.
    void (TrayRequests::*request)() = nullptr;
    switch (reason) {
        case QSystemTrayIcon::Trigger:
        case QSystemTrayIcon::DoubleClick:
            request = &TrayRequests::restoreAsked;
            break;
        case QSystemTrayIcon::Context:
            request = &TrayRequests::menuAsked;
            break;
        case QSystemTrayIcon::MiddleClick:
        case QSystemTrayIcon::Unknown:
            break;
    }
    if (request != nullptr) {
        emit requestPosted(request == &TrayRequests::menuAsked);
    }
}

void QtTrayIcon::answer(bool menu) {
    if (m_requests != nullptr) {
        menu ? m_requests->menuAsked() : m_requests->restoreAsked();
    }
}

bool QtTrayIcon::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!m_icon ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
         type != QEvent::MouseButtonDblClick) ||
        qstrcmp(watched->metaObject()->className(), "QSystemTrayIconSys") != 0) {
        return false;
    }
    // The widget Qt draws the icon with in an XEmbed notification area.
    const auto* mouse = dynamic_cast<const QMouseEvent*>(event);
    if (mouse == nullptr) {
        return false;
    }
    if (type == QEvent::MouseButtonRelease) {
        switch (mouse->button()) {
            case Qt::LeftButton:
                activated(QSystemTrayIcon::Trigger);
                break;
            case Qt::RightButton:
                activated(QSystemTrayIcon::Context);
                break;
            default:
                break;
        }
    } else if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
        activated(QSystemTrayIcon::DoubleClick);
    }
    // Presses are swallowed too: if Qt's widget saw them, it would report the same click a second
    // time.
    return true;
}

}  // namespace switcher::qt
