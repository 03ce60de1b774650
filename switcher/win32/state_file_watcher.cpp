/*
 * Calls back when files in the cons folder change: the constructor opens a Windows change
 * notification, waits() offers its handle to the message loop, and signalled() re-arms it before
 * the callback.
 */
#include "switcher/win32/state_file_watcher.h"

#include <utility>

#include "files/program_path.h"

namespace switcher::win32 {

StateFileWatcher::StateFileWatcher(std::function<void()> changed) : m_changed(std::move(changed)) {
    const files::ResolvedPath cons = files::resolveProgramPath("cons");
    if (cons.status == files::ResolvedPath::Status::Found && cons.isFolder) {
        // FALSE leaves subfolders unwatched.
        m_notification = FindFirstChangeNotificationW(
            cons.native.c_str(), FALSE,
            FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE);
    }
}

StateFileWatcher::~StateFileWatcher() {
    if (m_notification != INVALID_HANDLE_VALUE) {
        FindCloseChangeNotification(m_notification);
    }
}

std::vector<ui::win32::HandleWait> StateFileWatcher::waits() {
    if (m_notification == INVALID_HANDLE_VALUE) {
        return {};
    }
    // The action holds `this`, so the watcher must outlive the wait.
    return {{m_notification, [this] { signalled(); }}};
}

void StateFileWatcher::signalled() {
    // Asked for again first, so that a change made while the state is read is told too.
    FindNextChangeNotification(m_notification);
    // The notification names no file, so this runs for a matching change to any file in the
    // folder.
    m_changed();
}

}  // namespace switcher::win32
