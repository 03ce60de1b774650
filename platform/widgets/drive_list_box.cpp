/*
 * Fills a combo box with the drives or mounted volumes and keeps one of them chosen. Each item
 * carries its root as data, and m_roots holds the cleaned form of the same root at the same index,
 * so the two must change together. A folder is mapped to a drive by driveOf, and the result is
 * looked up among the items by indexOfDrive. Refreshing rebuilds the list with signals blocked and
 * afterwards reports at most one change.
 */
#include "platform/widgets/drive_list_box.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <algorithm>
#include <array>

namespace platform {
namespace {

// This is the role in which addItem stores its user data, so adding an item with its root is
// enough for drive() to find it.
constexpr int kRootRole = Qt::UserRole;

// A folder as an absolute, clean path with forward slashes, as Qt compares them.
QString cleanAbsolute(const QString& folder) {
    return QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(folder).absoluteFilePath()));
}

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

// Whether `root` (clean, forward slashes) holds `path` (clean, forward slashes).
bool holds(const QString& root, const QString& path) {
    if (root.endsWith(QLatin1Char('/'))) {
        // A root such as C:/ keeps its slash, so a prefix match already ends at a folder boundary.
        // The second test accepts C: without the slash.
        return path.startsWith(root, kPathCase) || path.compare(root.chopped(1), kPathCase) == 0;
    }
    // The slash test keeps /mnt/a from holding /mnt/ab. Reading at root.size() stays in range,
    // because a path that starts with root without being equal to it is longer.
    return path.compare(root, kPathCase) == 0 ||
           (path.startsWith(root, kPathCase) && path.at(root.size()) == QLatin1Char('/'));
}

#ifndef Q_OS_WIN
// Kernel and service file systems that hold no files of the player's.
bool isPseudoFileSystem(const QByteArray& type) {
    static constexpr std::array kTypes = {
        "proc",        "sysfs",           "devtmpfs",  "devpts",     "cgroup",
        "cgroup2",     "securityfs",      "debugfs",   "tracefs",    "pstore",
        "bpf",         "mqueue",          "hugetlbfs", "configfs",   "fusectl",
        "autofs",      "binfmt_misc",     "efivarfs",  "rpc_pipefs", "tmpfs",
        "nsfs",        "selinuxfs",       "ramfs",     "squashfs",   "overlay",
        "fuse.portal", "fuse.gvfsd-fuse", "nfsd"};
    // Each entry is compared with a QByteArray, so the text counts and not the pointer.
    return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

// Folders under which only the system mounts things; removable media under /run/media stay.
bool isSystemMountPoint(const QString& root) {
    for (const char* prefix : {"/proc", "/sys", "/dev", "/run", "/snap", "/boot/efi"}) {
        if (holds(QLatin1String(prefix), root)) {
            // /run/media/usb is held by /run but is let through here, while /run/media itself
            // still counts as a system folder.
            return !holds(QStringLiteral("/run/media"), root) ||
                   root == QLatin1String("/run/media");
        }
    }
    return false;
}
#endif

}  // namespace

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) {
    refreshDrives();
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) {
            emit driveChanged();
        }
    });
}

QList<DriveListBox::Drive> DriveListBox::availableDrives() {
    QList<Drive> drives;
#ifdef Q_OS_WIN
    for (const QFileInfo& root : QDir::drives()) {
        const QString path = root.absoluteFilePath();  // "C:/"
        // C:/ becomes c: and, for a ready volume named Games, c: [Games]. A drive without a medium
        // shows its letter alone.
        QString text = path.left(2).toLower();
        const QStorageInfo volume(path);
        if (volume.isValid() && volume.isReady() && !volume.name().isEmpty()) {
            text += QStringLiteral(" [%1]").arg(volume.name());
        }
        drives.append({QDir::toNativeSeparators(path), text});
    }
#else
    // The root goes in first and the sort below starts after it, so it stays at the top whatever
    // the volumes are.
    drives.append({QStringLiteral("/"), QStringLiteral("/")});
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = QDir::cleanPath(volume.rootPath());
        if (root == QLatin1String("/") || !volume.isValid() ||
            isPseudoFileSystem(volume.fileSystemType()) || isSystemMountPoint(root) ||
            !QFileInfo(root).isDir()) {
            continue;
        }
        // The same mount point can be reported more than once, for example when one volume is
        // mounted over another.
        if (std::any_of(drives.cbegin(), drives.cend(),
                        [&root](const Drive& drive) { return drive.root == root; })) {
            continue;
        }
        drives.append({root, root});
    }
    std::sort(drives.begin() + 1, drives.end(),
              [](const Drive& a, const Drive& b) { return a.root < b.root; });
#endif
    return drives;
}

void DriveListBox::refreshDrives() {
    // Read before the list is cleared, which would lose the choice.
    const QString chosen = drive();
    const QList<Drive> drives = m_source();
    {
        const QSignalBlocker blocker(this);
        clear();
        m_roots.clear();
        for (const Drive& d : drives) {
            addItem(d.text, d.root);
            m_roots.append(cleanAbsolute(d.root));
        }
        // The chosen drive stays chosen; one that is gone gives way to the drive that holds
        // its root now, and at the start the working directory's drive is chosen.
        int index = chosen.isEmpty() ? -1 : indexOfDrive(chosen);
        if (index < 0) {
            // If /mnt/usb is gone, this usually finds the item for /. It relies on m_roots having
            // just been refilled.
            index = indexOfDrive(driveOf(chosen.isEmpty() ? QDir::currentPath() : chosen));
        }
        // Falls back to the first item when no drive matches; an empty list keeps -1, meaning no
        // choice.
        setCurrentIndex(index < 0 && count() > 0 ? 0 : index);
    }
    // Stands outside the blocker's scope, since driveChanged() would be blocked too. On the first
    // filling nothing was chosen before, so nothing is reported.
    if (!chosen.isEmpty() && drive() != chosen) {
        emit driveChanged();
    }
}

void DriveListBox::setDriveSource(DriveSource source) {
    m_source = std::move(source);
    refreshDrives();
}

QString DriveListBox::drive() const {
    // Without a current item this gives an empty string, which refreshDrives takes as no choice
    // made yet.
    return currentData(kRootRole).toString();
}

void DriveListBox::setDrive(const QString& folder) {
    const QString root = driveOf(folder);
    int index = indexOfDrive(root);
    // The volume may have been mounted since the last refresh, so the list is renewed once before
    // an item is added by hand. Such an item lasts only until a refresh whose source does not list
    // it.
    if (index < 0) {
        refreshDrives();
        index = indexOfDrive(root);
    }
    if (index < 0) {
        const QSignalBlocker blocker(this);
        addItem(root, root);
        m_roots.append(cleanAbsolute(root));
        index = count() - 1;
    }
    setCurrentIndex(index);
}

QString DriveListBox::driveOf(const QString& folder) const {
    const QString path = cleanAbsolute(folder);
    int best = -1;
    for (int i = 0; i < m_roots.size(); ++i) {
        // The longest root wins: with / and /mnt/games listed, /mnt/games/bf belongs to /mnt/games
        // although / holds it too.
        if (holds(m_roots.at(i), path) &&
            (best < 0 || m_roots.at(i).size() > m_roots.at(best).size())) {
            best = i;
        }
    }
    if (best >= 0) {
        // Returns the root as the item stores it, not its cleaned form, so that indexOfDrive can
        // match it.
        return itemData(best, kRootRole).toString();
    }
    // A drive that is not in the list (mounted since, or a network path): its own root.
    const QStorageInfo volume(path);
    if (volume.isValid()) {
        return QDir::toNativeSeparators(volume.rootPath());
    }
    // With no valid volume, the drive letter is still used: Z:/maps gives the root of Z:.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':')) {
        return QDir::toNativeSeparators(path.left(2) + QLatin1Char('/'));
    }
    return QDir::toNativeSeparators(QDir::rootPath());
}

int DriveListBox::indexOfDrive(const QString& root) const {
    for (int i = 0; i < count(); ++i) {
        // Matches whole roots only. A folder inside a drive is not found, so it has to go through
        // driveOf first.
        if (itemData(i, kRootRole).toString().compare(root, kPathCase) == 0) {
            return i;
        }
    }
    return -1;
}

void DriveListBox::showPopup() {
    // Volumes come and go; the list shows the ones mounted now.
    refreshDrives();
    // Opened after the refresh, so driveChanged() may be emitted before the popup appears if the
    // chosen drive is gone.
    QComboBox::showPopup();
}

}  // namespace platform
