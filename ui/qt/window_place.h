#pragma once

class QWidget;

namespace ui::qt {

// Where the top-level `window` appears on the screen. Its first showing asks for no place, so
// the window manager puts it where it puts new windows (a QDialog is not centred over another
// window by the toolkit, and so carries no "user specified location"). Shown again after it was
// hidden (minimised into the tray, or a dialog opened a second time), it comes back where it
// was, also after the player moved it. What is kept is the client area's place, not the
// frame's: the window asks for that place with static gravity, so the frame of a reparenting
// window manager adds no offset, and a window shown again and again does not creep down by a
// title bar. Call once, before the window is first shown; it lasts as long as the window.
void placeLikeNewWindows(QWidget& window);

}  // namespace ui::qt
