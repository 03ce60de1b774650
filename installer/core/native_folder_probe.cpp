/*
 * Answers the game folder search from the file system: whether a folder has a Mods folder in it,
 * and which folders lie directly inside it. A folder that cannot be examined or opened gives false
 * or an empty list, so the search simply moves on to its next candidate.
 */
#include "installer/core/native_folder_probe.h"

#include <algorithm>
#include <utility>

#include "files/runtime_error.h"

#ifdef _WIN32
#include "files/windows_api.h"
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace installer {
namespace {

// The entries of a folder read at most, folders or not: a huge folder is not read to its end.
constexpr std::size_t kMaxEntriesRead = 16 * FolderProbe::kMaxSubfolders;

}  // namespace

bool NativeFolderProbe::holdsModsFolder(const std::string& folder) {
    try {
        return m_files.kindOf(folder + "\\Mods") == files::EntryKind::Folder;
    } catch (const files::RuntimeError&) {
        return false;
    }
}

std::vector<std::string> NativeFolderProbe::subfolders(const std::string& folder) {
    std::vector<std::string> found;
#ifdef _WIN32
    WIN32_FIND_DATAA entry{};
    HANDLE search = FindFirstFileExA((folder + "\\*").c_str(), FindExInfoBasic, &entry,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return found;
    }
    std::size_t read = 0;
    // The first entry came with the opened search, so it is handled before FindNextFileA is asked
    // for another.
    do {
        const std::string name = entry.cFileName;
        const DWORD attributes = entry.dwFileAttributes;
        // A junction or a link to a folder carries the directory attribute as well; the reparse
        // point attribute tells it apart.
        if (name != "." && name != ".." && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            found.push_back(folder + "\\" + name);
        }
    } while (++read < kMaxEntriesRead && found.size() < kMaxSubfolders &&
             FindNextFileA(search, &entry) != 0);
    FindClose(search);
#else
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return found;
    }
    for (std::size_t read = 0; read < kMaxEntriesRead && found.size() < kMaxSubfolders; ++read) {
        const dirent* entry = ::readdir(listing);  // NOLINT(concurrency-mt-unsafe): one listing
        if (entry == nullptr) {
            break;
        }
        const std::string name(static_cast<const char*>(entry->d_name));
        std::string path = folder;
        path += '/';
        path += name;
        struct stat status {};
        // lstat describes a link itself, not its target, so a link to a folder is not listed.
        if (name != "." && name != ".." && ::lstat(path.c_str(), &status) == 0 &&
            S_ISDIR(status.st_mode)) {
            found.push_back(std::move(path));
        }
    }
    ::closedir(listing);
#endif
    // Sorting comes after the limits, so in a huge folder the system's own order decides which
    // names are kept.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace installer
