/*
 * Keeps a drive drop-down and a folder list box in step. command() takes the parent's
 * notifications to driveChosen() or entryChosen(), and both end in setFolder(), which reads the
 * new folder before it changes anything. m_entries holds a full path for each row of the folder
 * list, in the same order, so a row number is enough to find the folder. The callbacks are made by
 * chooseDrive() and entryChosen(), not by setFolder(), so a direct call to setFolder() reports
 * only through its result.
 */
#include "ui/win32/folder_lists.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace ui::win32 {
namespace {

// The cast matters: tolower() is undefined for the negative values that bytes above 127 have where
// char is signed.
std::string folded(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return text;
}

// "C:\Games\BF" -> "C:\", "C:\Games", "C:\Games\BF".
std::vector<std::string> ancestorsOf(const std::string& folder) {
    std::vector<std::string> chain;
    std::size_t start = folder.find('\\');
    if (start == std::string::npos) {
        chain.push_back(folder);
        return chain;
    }
    chain.push_back(folder.substr(0, start + 1));
    // For "C:\Games\BF" the backslash at 8 gives "C:\Games"; the next search finds none, and
    // substr() with npos takes the whole path before the loop ends.
    for (std::size_t at = folder.find('\\', start + 1);; at = folder.find('\\', at + 1)) {
        const std::string part = folder.substr(0, at);
        // Keeps a root from being listed twice: for "C:\" the only part found is "C:\" again, no
        // longer than the entry already there.
        if (part.size() > chain.back().size()) {
            chain.push_back(part);
        }
        if (at == std::string::npos) {
            break;
        }
    }
    return chain;
}

// A root such as "C:\" already ends in a backslash. The folder must not be empty, as its last
// character is read.
std::string joined(const std::string& folder, const std::string& name) {
    return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

std::string reasonFor(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
            return "permission denied";
        case ERROR_PATH_NOT_FOUND:
        case ERROR_FILE_NOT_FOUND:
            return "there is no such folder";
        case ERROR_NOT_READY:
            return "the drive is not ready";
        case ERROR_DIRECTORY:
            return "it is not a folder";
        default:
            return "error " + std::to_string(error);
    }
}

// The subfolders' names sorted without regard to case, or false with the reason.
bool readSubfolders(const std::string& folder, std::vector<std::string>* names,
                    std::string* reason) {
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(joined(folder, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A drive's root has no "." or ".." entries, so an empty one matches nothing. That counts
        // as a folder without subfolders, not as a failure.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) {
            names->clear();
            return true;
        }
        *reason = reasonFor(error);
        return false;
    }
    // Sorting pairs by the folded name puts "alpha" before "Beta", which plain byte order would
    // reverse. The real name is kept beside it for display.
    std::vector<std::pair<std::string, std::string>> keyed;
    do {
        const std::string name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && name != "." &&
            name != "..") {
            keyed.emplace_back(folded(name), name);
        }
    } while (FindNextFileA(search, &found) != FALSE);
    FindClose(search);
    std::sort(keyed.begin(), keyed.end());
    names->clear();
    for (auto& entry : keyed) {
        names->push_back(std::move(entry.second));
    }
    return true;
}

std::string fullPathOf(const std::string& folder) {
    char full[MAX_PATH * 2] = {};
    const DWORD length = GetFullPathNameA(folder.c_str(), sizeof(full), full, nullptr);
    // Zero means failure, and a length not below the buffer's size means the path did not fit.
    // Either way the folder is returned as it was given.
    if (length == 0 || length >= sizeof(full)) {
        return folder;
    }
    std::string path(full, length);
    // "C:\Games\" loses its last backslash, but the three characters of "C:\" stay, since "C:"
    // alone would mean the drive's current folder.
    if (path.size() > 3 && path.back() == '\\') {
        path.pop_back();
    }
    return path;
}

}  // namespace

FolderLists::FolderLists(HWND folderList, HWND driveList)
    : m_folderList(folderList), m_driveList(driveList) {
    // The drives come first because setFolder() selects one of them. If the working directory
    // cannot be read, m_folder stays empty and the reason is dropped.
    fillDrives();
    std::string reason;
    setFolder(fullPathOf("."), &reason);
}

void FolderLists::fillDrives() {
    SendMessageA(m_driveList, CB_RESETCONTENT, 0, 0);
    char drives[512] = {};
    const DWORD length = GetLogicalDriveStringsA(sizeof(drives) - 1, drives);
    // The buffer holds strings such as "C:\" one after another, each with its own null, and an
    // empty string ends them. Each step skips one string and its null.
    for (const char* drive = drives; length > 0 && *drive != '\0';
         drive += std::char_traits<char>::length(drive) + 1) {
        const std::string entry = folded(std::string(drive, 2));  // "c:"
        SendMessageA(m_driveList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
}

void FolderLists::showDriveOf(const std::string& folder) {
    const std::string drive = folded(folder.substr(0, 2));
    // The -1 searches the list from its start. When no entry matches, as for a network path, the
    // selection stays as it was.
    SendMessageA(m_driveList, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                 reinterpret_cast<LPARAM>(drive.c_str()));
}

bool FolderLists::setFolder(const std::string& folder, std::string* reason) {
    std::vector<std::string> subfolders;
    if (!readSubfolders(folder, &subfolders, reason)) {
        return false;
    }
    m_folder = folder;
    m_entries = ancestorsOf(folder);
    const std::size_t ancestors = m_entries.size();
    SendMessageA(m_folderList, WM_SETREDRAW, FALSE, 0);
    SendMessageA(m_folderList, LB_RESETCONTENT, 0, 0);
    // "C:\Games\BF" gives "C:\", then "Games" indented by one space and "BF" by two; its
    // subfolders get three. The list box must not sort its rows, or they would no longer match
    // m_entries.
    for (std::size_t row = 0; row < ancestors; ++row) {
        const std::string& path = m_entries[row];
        std::string name = row == 0 ? path : path.substr(path.rfind('\\') + 1);
        const std::string shown = std::string(row, ' ') + name;
        SendMessageA(m_folderList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    for (const std::string& name : subfolders) {
        m_entries.push_back(joined(folder, name));
        const std::string shown = std::string(ancestors, ' ') + name;
        SendMessageA(m_folderList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    SendMessageA(m_folderList, LB_SETCURSEL, ancestors - 1, 0);
    SendMessageA(m_folderList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(m_folderList, nullptr, TRUE);
    showDriveOf(folder);
    // Only a path with a drive letter is remembered, under the lower-case letter that
    // chooseDrive() looks up.
    if (folder.size() >= 2 && folder[1] == ':') {
        m_folderOnDrive[static_cast<char>(std::tolower(static_cast<unsigned char>(folder[0])))] =
            folder;
    }
    return true;
}

bool FolderLists::command(WPARAM wParam, LPARAM lParam) {
    const auto from = reinterpret_cast<HWND>(lParam);
    const unsigned code = HIWORD(wParam);
    if (from == m_driveList) {
        if (code == CBN_SELCHANGE) {
            driveChosen();
        }
        // True even for notifications that need no action, because they still came from one of the
        // two lists.
        return true;
    }
    if (from == m_folderList) {
        if (code == LBN_DBLCLK) {
            entryChosen();
        }
        return true;
    }
    return false;
}

void FolderLists::driveChosen() {
    const LRESULT row = SendMessageA(m_driveList, CB_GETCURSEL, 0, 0);
    if (row < 0) {
        return;
    }
    char drive[8] = {};
    // CB_GETLBTEXT is given no buffer size, so the length is checked first. It leaves out the
    // null, hence at most 7 characters fit.
    if (SendMessageA(m_driveList, CB_GETLBTEXTLEN, row, 0) >= static_cast<LRESULT>(sizeof(drive))) {
        return;
    }
    SendMessageA(m_driveList, CB_GETLBTEXT, row, reinterpret_cast<LPARAM>(drive));
    chooseDrive(drive);
}

void FolderLists::chooseDrive(const std::string& drive) {
    if (drive.empty()) {
        return;
    }
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(drive[0])));
    if (!m_folder.empty() && std::tolower(static_cast<unsigned char>(m_folder[0])) == letter) {
        return;
    }
    const auto known = m_folderOnDrive.find(letter);
    // "d:." has no backslash and so means the current folder of drive d, where "d:\" would be its
    // root.
    const std::string target =
        known != m_folderOnDrive.end() ? known->second : fullPathOf(std::string(1, letter) + ":.");
    std::string reason;
    if (!setFolder(target, &reason)) {
        // The drop-down already shows the drive the player picked, so it is set back; the failed
        // setFolder() left the folder list untouched.
        showDriveOf(m_folder);
        if (folderUnreadable) {
            // The drive by its letter: "Can't read drive d: ...", not "d:: ...".
            folderUnreadable("Can't read drive " + std::string(1, letter) + ": " + reason);
        }
        return;
    }
    if (folderChanged) {
        folderChanged(m_folder);
    }
}

void FolderLists::entryChosen() {
    const LRESULT row = SendMessageA(m_folderList, LB_GETCURSEL, 0, 0);
    if (row < 0 || static_cast<std::size_t>(row) >= m_entries.size()) {
        return;
    }
    // This has to be a copy: setFolder() replaces m_entries and goes on using its argument, so a
    // reference to the row would dangle.
    const std::string target = m_entries[static_cast<std::size_t>(row)];
    if (target == m_folder) {
        return;
    }
    std::string reason;
    if (!setFolder(target, &reason)) {
        // The double click moved the highlight to the unreadable folder. Filling the list again
        // from m_folder puts it back on the current one.
        setFolder(m_folder, &reason);
        if (folderUnreadable) {
            folderUnreadable("Can't open " + target + ": " + reason);
        }
        return;
    }
    if (folderChanged) {
        folderChanged(m_folder);
    }
}

}  // namespace ui::win32
