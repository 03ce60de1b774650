#pragma once

#include <cstdint>

#include "platform/notify_icon.h"
#include "switcher/ui/switcher_tray.h"

namespace switcher {

// The switcher's one icon in the notification area. Its record is filled once, when the icon
// is added, and reused for every later call; a tooltip change rewrites only szTip.
class TrayIcon final : public SwitcherTray {
  public:
    TrayIcon(platform::NotificationArea& area, std::uint32_t hWnd, std::uint32_t hIcon)
        : m_area(area), m_hWnd(hWnd), m_hIcon(hIcon) {}

    bool isAvailable() const override { return m_area.IsAvailable(); }
    bool isShown() const override { return m_shown; }
    void Add(const std::string& tooltip) override;
    void SetTooltip(const std::string& tooltip) override;
    void Remove() override;
    void BringToFront() override;

    const platform::NOTIFYICONDATA& record() const { return m_record; }

  private:
    platform::NotificationArea& m_area;
    std::uint32_t m_hWnd;
    std::uint32_t m_hIcon;
    platform::NOTIFYICONDATA m_record;
    bool m_shown = false;
};

}  // namespace switcher
