#pragma once

#include <string>

namespace switcher {

// The switcher's icon in the notification area, as the main window uses it.
class SwitcherTray {
  public:
    virtual ~SwitcherTray() = default;

    // Whether the desktop has a notification area to put the icon in.
    virtual bool isAvailable() const = 0;
    // Whether the icon is there (added, and not removed since).
    virtual bool isShown() const = 0;
    virtual void Add(const std::string& tooltip) = 0;
    virtual void SetTooltip(const std::string& tooltip) = 0;
    virtual void Remove() = 0;
    // Makes the main window the foreground window.
    virtual void BringToFront() = 0;
};

}  // namespace switcher
