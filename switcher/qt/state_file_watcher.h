#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <functional>

namespace switcher::qt {

// Tells when the state file cons\stat.inf may have changed on the disk, with the system's
// change notification (inotify): the cons folder is watched, where a replacement renames the
// new version in, and the file itself, where an editor writes in place. A burst of changes,
// such as one switch's files, is told once, a moment after the last. Idle, it wakes nothing.
class StateFileWatcher final : public QObject {
  public:
    explicit StateFileWatcher(std::function<void()> changed, QObject* parent = nullptr);

  private:
    // Watches the folder and the file as they are now: a replaced file is a new one to watch.
    void watch();
    void changeSeen();

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    std::function<void()> m_changed;
};

}  // namespace switcher::qt
