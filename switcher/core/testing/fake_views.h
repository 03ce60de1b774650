/*
 * Records what the logic asks of its windows and tray as plain text lines, so a whole run can be
 * compared with an expected list. Fakes built on the same Log write into one sequence, which also
 * shows the order of calls across them. Input goes the other way through public members: flags
 * choose what a fake answers, and stored callbacks or the listener pointer let the holder play the
 * player or the desktop.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "switcher/core/game_folder_logic.h"
#include "switcher/core/main_window_logic.h"

namespace switcher::test_support {

// What the logic told its views and the tray, in order, one line per call.
using Log = std::vector<std::string>;

// Stands in for the main window: records each call; `dialogAnswer` plays the player in the
// game-folder dialog while it is open.
class FakeMainWindow final : public MainWindowView {
  public:
    explicit FakeMainWindow(Log& log) : m_log(log) {}

    void showMessage(const std::string& text) override { m_log.push_back("message: " + text); }
    void showScriptSet(ScriptSet set) override {
        m_log.emplace_back(set == ScriptSet::Pure ? "view: pure" : "view: unpure");
    }
    void showNoScriptSet() override { m_log.emplace_back("view: none"); }
    void setRtrBox(bool checked) override {
        m_log.emplace_back(checked ? "RTR box: on" : "RTR box: off");
    }
    void setSwBox(bool checked) override {
        m_log.emplace_back(checked ? "SW box: on" : "SW box: off");
    }
    void openGameFolderDialog(bool modal) override {
        m_log.emplace_back(modal ? "dialog: modal" : "dialog: modeless");
        // Runs inside the call, for modal and modeless alike, so whatever the answer logs comes
        // after the "dialog:" line and before the caller goes on. Calling an empty std::function
        // would throw, hence the check.
        if (dialogAnswer) {
            dialogAnswer();
        }
    }
    void showWindow(bool taskbarButton) override {
        m_log.emplace_back(taskbarButton ? "window: shown with taskbar button"
                                         : "window: shown without taskbar button");
    }
    void showTaskbarButton() override { m_log.emplace_back("window: taskbar button"); }
    void hideWindow() override { m_log.emplace_back("window: hidden"); }
    void restoreWindow() override { m_log.emplace_back("window: restored"); }
    void openPopupMenu() override { m_log.emplace_back("popup menu"); }

    std::function<void()> dialogAnswer;

  private:
    // Held by reference: the log must outlive the fake.
    Log& m_log;
};

// Stands in for the notification area.
class FakeTrayIcon final : public TrayIcon {
  public:
    explicit FakeTrayIcon(Log& log) : m_log(log) {}

    // Not logged; `requests` stays null until this is called.
    void listen(TrayRequests& listener) override { requests = &listener; }
    bool isAvailable() const override { return available; }
    bool add(const std::string& tooltip) override {
        // Logged before the answer, so a refused icon leaves the same line as an accepted one.
        m_log.push_back("tray: add " + tooltip);
        return !refusesIcon;
    }
    void setTooltip(const std::string& tooltip) override {
        m_log.push_back("tray: tooltip " + tooltip);
    }
    void remove() override { m_log.emplace_back("tray: remove"); }
    void watchForArea(std::function<void()> appeared) override {
        m_log.emplace_back("tray: watching");
        // Only kept, replacing an earlier callback; the holder calls areaAppeared to play the
        // area's arrival, which leaves `available` as it was.
        areaAppeared = std::move(appeared);
    }

    bool available = true;
    // Independent of `available`, which add() does not look at.
    bool refusesIcon = false;
    TrayRequests* requests = nullptr;
    std::function<void()> areaAppeared;

  private:
    Log& m_log;
};

// Stands in for the game-folder dialog.
class FakeGameFolderDialog final : public GameFolderView {
  public:
    explicit FakeGameFolderDialog(Log& log) : m_log(log) {}

    // Same prefix as the main window's, so a shared log does not tell which of them showed the
    // text.
    void showMessage(const std::string& text) override { m_log.push_back("message: " + text); }
    void showSelectedFolder(const std::string& folder) override {
        m_log.push_back("label: " + folder);
    }
    void hideDialog() override { m_log.emplace_back("dialog: hidden"); }
    void unloadDialog() override { m_log.emplace_back("dialog: unloaded"); }

  private:
    Log& m_log;
};

}  // namespace switcher::test_support
