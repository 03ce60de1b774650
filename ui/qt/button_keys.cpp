/*
 * Turns an unmodified Return or Enter press on a button into a click through an event filter,
 * which lets all other events pass.
 */
#include "ui/qt/button_keys.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

namespace ui::qt {
namespace {

class ReturnPressesButton final : public QObject {
  public:
    explicit ReturnPressesButton(QAbstractButton* button) : QObject(button), m_button(button) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_button || event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = dynamic_cast<const QKeyEvent*>(event);
        if (key == nullptr) {
            return false;
        }
        // Enter on the number pad carries KeypadModifier, so that flag is dropped before the test
        // for no modifiers.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            modifiers != Qt::NoModifier) {
            return false;
        }
        // Holding the key down clicks once: its repeats are consumed without a click.
        if (!key->isAutoRepeat() && m_button->isEnabled()) {
            m_button->click();
        }
        return true;
    }

  private:
    QAbstractButton* m_button;
};

}  // namespace

void pressOnReturn(QAbstractButton* button) {
    // The button becomes the filter's parent and deletes it.
    button->installEventFilter(new ReturnPressesButton(button));
}

}  // namespace ui::qt
