#pragma once

#include <QCloseEvent>
#include <QWidget>

#include "installer/core/wizard_logic.h"
#include "ui/qt/window_place.h"

namespace installer::qt {

// What the first, the copy and the finish window share: each is a view that passes its events
// to the WizardLogic, its close box included; showing and hiding are the window's own.
template <typename View>
class WizardWindowBase : public QWidget, public View {
  public:
    WizardWindowBase(WizardLogic& logic, WizardWindow role) : m_logic(logic), m_role(role) {
        ui::qt::placeLikeNewWindows(*this);
    }

    void showWindow() override { QWidget::show(); }
    void hideWindow() override { QWidget::hide(); }

  protected:
    WizardLogic& logic() { return m_logic; }

    void closeEvent(QCloseEvent* event) override {
        event->accept();
        m_logic.closeAsked(m_role);
    }

  private:
    WizardLogic& m_logic;
    WizardWindow m_role;
};

}  // namespace installer::qt
