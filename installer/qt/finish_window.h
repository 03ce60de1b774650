#pragma once

#include "installer/qt/wizard_window.h"

namespace installer::qt {

// The last window (object name "Ffinish", caption "Done"): says where the switcher now is.
class FinishWindow final : public WizardWindowBase<WizardWindowView> {
  public:
    explicit FinishWindow(WizardLogic& logic);
};

}  // namespace installer::qt
