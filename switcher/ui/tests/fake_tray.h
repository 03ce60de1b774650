/*
 * Keeps a record of the calls made on a tray so that a test can check them afterwards.
 * Availability is fixed at construction and does not hold back Add().
 */
#pragma once

#include <string>
#include <vector>

#include "switcher/ui/switcher_tray.h"

namespace switcher::testing {

// Stands in for the notification area: records the icon's life and its tooltips.
class FakeTray final : public SwitcherTray {
  public:
    explicit FakeTray(bool available = true) : m_available(available) {}

    bool isAvailable() const override { return m_available; }
    bool isShown() const override { return m_shown; }
    void Add(const std::string& tooltip) override {
        m_shown = true;
        m_tooltips.push_back(tooltip);
    }
    // Recorded even with no icon shown; texts from Add() and from here share one list, in call
    // order.
    void SetTooltip(const std::string& tooltip) override { m_tooltips.push_back(tooltip); }
    // Counts calls, so a second removal shows up as 2.
    void Remove() override {
        m_shown = false;
        ++m_removals;
    }

    void BringToFront() override { ++m_broughtToFront; }

    const std::vector<std::string>& tooltips() const { return m_tooltips; }
    std::string tooltip() const { return m_tooltips.empty() ? "" : m_tooltips.back(); }
    int removals() const { return m_removals; }
    int broughtToFront() const { return m_broughtToFront; }

  private:
    bool m_available;
    bool m_shown = false;
    std::vector<std::string> m_tooltips;
    int m_removals = 0;
    int m_broughtToFront = 0;
};

}  // namespace switcher::testing
