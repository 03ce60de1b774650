#include "ui/qt/window_place.h"

#include <QDialog>
#include <QEvent>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <optional>

namespace ui::qt {
namespace {

// Watches the window's own showing and hiding (not the window manager's, which arrive as
// spontaneous events): the place is taken as the window is hidden and given back as it is
// shown again, before it is mapped.
class WindowPlace final : public QObject {
  public:
    explicit WindowPlace(QWidget& window) : QObject(&window), m_window(window) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &m_window || event->spontaneous()) {
            return false;
        }
        if (event->type() == QEvent::Hide && m_window.windowHandle() != nullptr) {
            // geometry() is the client area, without the window manager's frame.
            m_place = m_window.geometry();
        } else if (event->type() == QEvent::Show) {
            if (m_place) {
                // The window's place may be unchanged since it was hidden, and then setting the
                // widget's would not reach the native window: its own geometry is set as well,
                // which asks for the place even so. A client area's place goes out with static
                // gravity.
                m_window.setGeometry(*m_place);
                if (QWindow* native = m_window.windowHandle()) {
                    native->setGeometry(*m_place);
                }
            } else if (qobject_cast<QDialog*>(&m_window) != nullptr &&
                       !m_window.testAttribute(Qt::WA_Moved)) {
                showUnplacedDialog(event);
                return true;
            }
        }
        return false;
    }

  private:
    // A dialog that nothing has placed centres itself in its show event, and the place goes
    // out as the player's. The event is delivered here, with the dialog marked as placed
    // while its own show event runs (a message box sizes itself there), so that it leaves its
    // place alone; the mark goes before the window is mapped, so no place is asked for.
    void showUnplacedDialog(QEvent* event) {
        m_window.setAttribute(Qt::WA_Moved);
        static_cast<QObject&>(m_window).event(event);
        m_window.setAttribute(Qt::WA_Moved, false);
    }

    QWidget& m_window;
    std::optional<QRect> m_place;
};

}  // namespace

void placeLikeNewWindows(QWidget& window) {
    new WindowPlace(window);  // The window owns it.
}

}  // namespace ui::qt
