#pragma once

#include <functional>
#include <vector>

#include "files/windows_api.h"
#include "ui/win32/win32_ui.h"

namespace switcher::win32 {

// Tells when the state file cons\stat.inf may have changed on the disk, with the system's change
// notification on the cons folder (FindFirstChangeNotificationW): a file made, renamed or
// removed there, as a replacement renames the new version in, or one written in place. The
// message loop waits for it beside the messages (waits()); idle, it wakes nothing.
class StateFileWatcher final {
  public:
    explicit StateFileWatcher(std::function<void()> changed);
    ~StateFileWatcher();
    StateFileWatcher(const StateFileWatcher&) = delete;
    StateFileWatcher& operator=(const StateFileWatcher&) = delete;
    StateFileWatcher(StateFileWatcher&&) = delete;
    StateFileWatcher& operator=(StateFileWatcher&&) = delete;

    // What the message loop waits for: nothing when the cons folder could not be watched.
    std::vector<ui::win32::HandleWait> waits();

  private:
    void signalled();

    HANDLE m_notification = INVALID_HANDLE_VALUE;
    std::function<void()> m_changed;
};

}  // namespace switcher::win32
