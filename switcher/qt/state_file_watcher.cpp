#include "switcher/qt/state_file_watcher.h"

#include <QFile>

#include <utility>

#include "files/program_path.h"
#include "switcher/core/switcher.h"

namespace switcher::qt {
namespace {

// How long a burst of changes may go on before it is told: well under the second within which
// the window shows a change.
constexpr int kSettleMilliseconds = 50;

// The native path of a program path in the working folder, as the disk spells it; empty when
// it is not there.
QString existingPath(const char* programPath) {
    const files::ResolvedPath resolved = files::resolveProgramPath(programPath);
    if (resolved.status != files::ResolvedPath::Status::Found) {
        return {};
    }
    return QFile::decodeName(QByteArray::fromStdString(resolved.native.string()));
}

}  // namespace

StateFileWatcher::StateFileWatcher(std::function<void()> changed, QObject* parent)
    : QObject(parent), m_changed(std::move(changed)) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMilliseconds);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        watch();
        m_changed();
    });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &StateFileWatcher::changeSeen);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &StateFileWatcher::changeSeen);
    watch();
}

void StateFileWatcher::changeSeen() {
    m_settle.start();
}

void StateFileWatcher::watch() {
    for (const QString& path : {existingPath("cons"), existingPath(game_files::kStateFile)}) {
        if (!path.isEmpty() && !m_watcher.files().contains(path) &&
            !m_watcher.directories().contains(path)) {
            m_watcher.addPath(path);
        }
    }
}

}  // namespace switcher::qt
