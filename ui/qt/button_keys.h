#pragma once

class QAbstractButton;

namespace ui::qt {

// Return and Enter press `button` while it has the focus, as the desktop's own buttons do;
// Space already does. No button is a default button, so Return never presses one that lacks
// the focus.
void pressOnReturn(QAbstractButton* button);

}  // namespace ui::qt
