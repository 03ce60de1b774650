#include "ui/qt/drive_list_box.h"

#include <QByteArray>
#include <QSignalBlocker>
#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "files/native_text.h"
#include "files/program_path.h"
#include "ui/qt/folder_path.h"
#include "ui/qt/program_text.h"

#include <mntent.h>
#include <sys/stat.h>

#include <cstdio>

namespace ui::qt {
namespace {

namespace fs = std::filesystem;

constexpr int kRootRole = Qt::UserRole;

constexpr char kSeparator = '/';

// A folder as an absolute, clean path, without a separator at its end unless it is a root.
std::string cleanFolderText(const std::string& folder) {
    return files::programTextOf(ui::qt::cleanAbsolute(files::nativePathOf(folder)));
}

// Whether `root` holds `path` (both clean and absolute).
bool holds(std::string_view root, std::string_view path) {
    if (path.size() < root.size() || path.substr(0, root.size()) != root) {
        return false;
    }
    return path.size() == root.size() || root.back() == kSeparator ||
           path[root.size()] == kSeparator;
}

// Kernel and service file systems that hold no files of the player's.
bool isPseudoFileSystem(std::string_view type) {
    static constexpr std::array<std::string_view, 28> kTypes = {
        "proc",        "sysfs",           "devtmpfs",  "devpts",     "cgroup",
        "cgroup2",     "securityfs",      "debugfs",   "tracefs",    "pstore",
        "bpf",         "mqueue",          "hugetlbfs", "configfs",   "fusectl",
        "autofs",      "binfmt_misc",     "efivarfs",  "rpc_pipefs", "tmpfs",
        "nsfs",        "selinuxfs",       "ramfs",     "squashfs",   "overlay",
        "fuse.portal", "fuse.gvfsd-fuse", "nfsd"};
    return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

// Folders under which only the system mounts things; removable media under /run/media stay.
bool isSystemMountPoint(const std::string& root) {
    for (const char* prefix : {"/proc", "/sys", "/dev", "/run", "/snap", "/boot/efi"}) {
        if (holds(prefix, root)) {
            return !holds("/run/media", root) || root == "/run/media";
        }
    }
    return false;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The mount point of the volume that holds `path`: the highest folder on the way up from the
// nearest one that exists that is still on the same device.
std::string mountRootOf(const std::string& path) {
    fs::path at(path);
    struct stat info {};
    while (::stat(at.c_str(), &info) != 0) {
        if (!at.has_relative_path()) {
            return "/";
        }
        at = at.parent_path();
    }
    while (at.has_relative_path()) {
        const fs::path parent = at.parent_path();
        struct stat above {};
        if (::stat(parent.c_str(), &above) != 0 || above.st_dev != info.st_dev) {
            break;
        }
        at = parent;
    }
    return at.string();
}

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
    drives.append({"/", QStringLiteral("/")});
    // The mount table names the mount points as bytes, as the system does.
    if (FILE* table = ::setmntent("/proc/self/mounts", "r")) {
        std::array<char, 4096> buffer{};
        mntent entry{};
        while (::getmntent_r(table, &entry, buffer.data(), static_cast<int>(buffer.size())) !=
               nullptr) {
            const std::string root = cleanFolderText(entry.mnt_dir);
            if (root == "/" || isPseudoFileSystem(entry.mnt_type) || isSystemMountPoint(root) ||
                !isFolder(root)) {
                continue;
            }
            if (std::any_of(drives.cbegin(), drives.cend(),
                            [&root](const Drive& drive) { return drive.root == root; })) {
                continue;
            }
            drives.append({root, fromProgramText(root)});
        }
        ::endmntent(table);
    }
    std::sort(drives.begin() + 1, drives.end(),
              [](const Drive& a, const Drive& b) { return a.root < b.root; });
    return drives;
}

void DriveListBox::addDrive(const Drive& drive) {
    addItem(drive.text, QByteArray::fromStdString(drive.root));
    m_roots.push_back(cleanFolderText(drive.root));
}

void DriveListBox::refreshDrives() {
    const std::string chosen = drive();
    const QList<Drive> drives = m_source();
    {
        const QSignalBlocker blocker(this);
        clear();
        m_roots.clear();
        for (const Drive& d : drives) {
            addDrive(d);
        }
        // The chosen drive stays chosen; one that is gone gives way to the drive that holds
        // its root now, and at the start the working directory's drive is chosen.
        int index = chosen.empty() ? -1 : indexOfDrive(chosen);
        if (index < 0) {
            std::error_code error;
            const std::string start = files::programTextOf(fs::current_path(error));
            index = indexOfDrive(driveOf(chosen.empty() ? start : chosen));
        }
        setCurrentIndex(index < 0 && count() > 0 ? 0 : index);
    }
    if (!chosen.empty() && drive() != chosen) {
        emit driveChanged();
    }
}

void DriveListBox::setDriveSource(DriveSource source) {
    m_source = std::move(source);
    refreshDrives();
}

std::string DriveListBox::rootAt(int index) const {
    return itemData(index, kRootRole).toByteArray().toStdString();
}

std::string DriveListBox::drive() const {
    return currentIndex() < 0 ? std::string() : rootAt(currentIndex());
}

void DriveListBox::setDrive(const std::string& folder) {
    const std::string root = driveOf(folder);
    int index = indexOfDrive(root);
    if (index < 0) {
        refreshDrives();
        index = indexOfDrive(root);
    }
    if (index < 0) {
        const QSignalBlocker blocker(this);
        addDrive({root, fromProgramText(root)});
        index = count() - 1;
    }
    setCurrentIndex(index);
}

std::string DriveListBox::driveOf(const std::string& folder) const {
    const std::string path = cleanFolderText(folder);
    int best = -1;
    for (std::size_t i = 0; i < m_roots.size(); ++i) {
        if (holds(m_roots[i], path) &&
            (best < 0 || m_roots[i].size() > m_roots[static_cast<std::size_t>(best)].size())) {
            best = static_cast<int>(i);
        }
    }
    if (best >= 0) {
        return rootAt(best);
    }
    // A drive that is not in the list (mounted since, or a network path): its own root.
    return mountRootOf(path);
}

int DriveListBox::indexOfDrive(const std::string& root) const {
    for (int i = 0; i < count(); ++i) {
        if (rootAt(i) == root) {
            return i;
        }
    }
    return -1;
}

void DriveListBox::showPopup() {
    // Volumes come and go; the list shows the ones mounted now.
    refreshDrives();
    QComboBox::showPopup();
}

}  // namespace ui::qt
