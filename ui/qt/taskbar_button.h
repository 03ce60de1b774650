#pragma once

class QWidget;

namespace ui::qt {

// Whether the desktop's taskbar shows a button for the top-level `window`. On X11 taskbars
// follow the window's _NET_WM_STATE_SKIP_TASKBAR (EWMH), which this sets or clears: on the
// property while the window is not mapped (call it before each show(), since a window manager
// drops the state of a window that was hidden) and through the window manager once it is.
// Elsewhere it does nothing: on Windows a window owned by a hidden one has no taskbar button.
void setTaskbarButton(QWidget* window, bool shown);

// Whether `window` carries _NET_WM_STATE_SKIP_TASKBAR on an X11 display now; false elsewhere.
bool skipsTaskbar(const QWidget* window);

}  // namespace ui::qt
