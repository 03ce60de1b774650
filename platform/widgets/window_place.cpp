#include "platform/widgets/window_place.h"

#include <QDialog>
#include <QEvent>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <optional>

namespace platform {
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
            }
            // A dialog that nothing has placed centres itself in its show event (and asks
            // for that place as the player's); the window manager places it instead.
            return qobject_cast<QDialog*>(&m_window) != nullptr &&
                   !m_window.testAttribute(Qt::WA_Moved);
        }
        return false;
    }

  private:
    QWidget& m_window;
    std::optional<QRect> m_place;
};

}  // namespace

void placeLikeNewWindows(QWidget& window) {
    new WindowPlace(window);  // The window owns it.
}

}  // namespace platform
