/*
 * Looks program paths up and turns the outcome into native paths, entry kinds or run-time errors.
 * A path goes through resolveProgramPath() first, and the status it returns decides between a
 * result and a throw from failLookup(), so the operations differ mainly in the statuses they
 * accept. Folders found on the way can be shared between calls through a FoundFolders, which the
 * scope object at the end keeps in the file system until the outermost scope ends.
 */
#include "files/native_lookup.h"

#include <cerrno>
#include <system_error>

#include "files/native_file_system.h"
#include "files/native_text.h"
#include "files/runtime_error.h"

#ifdef _WIN32
#include "files/windows_api.h"
#else
#include <filesystem>

namespace fs = std::filesystem;
#endif

namespace files::native_lookup {
namespace {

using Status = ResolvedPath::Status;

// The run-time error number for a failure of the system's that the lookup or kindOf() met.
int numberFor(const std::error_code& error) {
#ifdef _WIN32
    (void)error;
    return error_number::PathFileAccess;
#else
    // The look-up counts ENOENT and ENOTDIR as missing names and not as errors, so other values
    // matter here: EACCES gives PermissionDenied, ELOOP falls through to DeviceIo.
    return numberForErrno(error.value(), error_number::PathNotFound);
#endif
}

}  // namespace

#ifndef _WIN32
int numberForErrno(int error, int whenMissing) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            return error_number::PermissionDenied;
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
            return error_number::DiskFull;
        case EISDIR:
        case EBUSY:
        case EEXIST:
        case ENOTEMPTY:
            return error_number::PathFileAccess;
        case ENOTDIR:
            return error_number::PathNotFound;
        case ENOENT:
            return whenMissing;
        case ENAMETOOLONG:
            return error_number::BadFileName;
        default:
            return error_number::DeviceIo;
    }
}
#endif

// shownPath() looks the path up again without any FoundFolders, so this goes to the disk;
// quotedAsResolved() avoids that where a look-up is at hand.
std::string quoted(const std::string& path) {
    return "\"" + shownPath(path) + "\"";
}

namespace {

// quoted(path) for the path that `resolved` is the look-up of, without looking it up again: its
// native path holds the folders found as spelled on the disk, then the rest as written.
std::string quotedAsResolved(const ResolvedPath& resolved, const std::string& path) {
    // An empty path resolves to ".", which the program never wrote; quoted() shows it as ""
    // instead.
    if (path.empty()) {
        return quoted(path);
    }
    NativePath native = resolved.native;
    native.make_preferred();
    return "\"" + programTextOf(native) + "\"";
}

}  // namespace

// Must not be given a look-up with status Found: the last throw takes whatever the tests above it
// leave as a file that does not exist.
void failLookup(const ResolvedPath& resolved, const std::string& path) {
    const std::string shown = quotedAsResolved(resolved, path);
    if (resolved.status == Status::Ambiguous) {
        throw RuntimeError(error_number::PathFileAccess, shown + ": several entries are named \"" +
                                                             resolved.failedComponent +
                                                             "\" apart from case");
    }
    if (resolved.status == Status::FolderMissing) {
        throw RuntimeError(error_number::PathNotFound,
                           shown + ": there is no folder \"" + resolved.failedComponent + "\"");
    }
    if (resolved.status == Status::LookUpFailed) {
        throw RuntimeError(numberFor(resolved.error), shown + ": cannot look for \"" +
                                                          resolved.failedComponent + "\" (" +
                                                          resolved.error.message() + ")");
    }
    throw RuntimeError(error_number::FileNotFound, shown + " does not exist");
}

// A missing last name and a missing folder both give Missing, while a look-up that could not
// decide throws. The entry itself is examined and not what a link leads to, so a link to a file is
// Other.
EntryKind kindOf(const std::string& path, FoundFolders* found) {
    const ResolvedPath resolved = resolveProgramPath(path, found);
    switch (resolved.status) {
        case Status::Found:
            break;
        case Status::LastMissing:
        case Status::FolderMissing:
            return EntryKind::Missing;
        case Status::Ambiguous:
        case Status::LookUpFailed:
            failLookup(resolved, path);
    }
#ifdef _WIN32
    const DWORD attributes = ::GetFileAttributesW(resolved.native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Read at once, since quoted() below makes system calls of its own that may replace the
        // last error.
        const DWORD error = ::GetLastError();
        // Gone since the lookup found it, or not to be looked at.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return EntryKind::Missing;
        }
        throw RuntimeError(error_number::PathFileAccess,
                           "cannot look at " + quoted(path) + " (" +
                               std::system_category().message(static_cast<int>(error)) + ")");
    }
    // Tested before the folder attribute, because a link or junction to a folder carries both and
    // must come out as Other.
    if ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return EntryKind::Other;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return EntryKind::Folder;
    }
    // A device ("NUL", "COM1") may look like a file; its handle tells. Asking for no access
    // opens nothing and waits for nothing.
    const HANDLE probe = ::CreateFileW(
        resolved.native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // If the probe cannot be opened, the attributes alone decide and the answer is File.
    if (probe != INVALID_HANDLE_VALUE) {
        const DWORD type = ::GetFileType(probe);
        ::CloseHandle(probe);
        if (type != FILE_TYPE_DISK) {
            return EntryKind::Other;
        }
    }
    return EntryKind::File;
#else
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(resolved.native, ec);
    // symlink_status() can set ec and still return not_found, for a name that has vanished, so the
    // type is tested before anything is thrown.
    if (ec) {
        // Gone since the lookup found it, or not to be looked at.
        if (status.type() == fs::file_type::not_found) {
            return EntryKind::Missing;
        }
        throw RuntimeError(numberFor(ec),
                           "cannot look at " + quoted(path) + " (" + ec.message() + ")");
    }
    switch (status.type()) {
        case fs::file_type::regular:
            return EntryKind::File;
        case fs::file_type::directory:
            return EntryKind::Folder;
        case fs::file_type::not_found:
            return EntryKind::Missing;
        default:
            return EntryKind::Other;
    }
#endif
}

NativePath existingFile(const std::string& path, FoundFolders* found) {
    return existingFile(resolveProgramPath(path, found), path);
}

NativePath existingFile(const ResolvedPath& resolved, const std::string& path) {
    if (resolved.status != Status::Found) {
        failLookup(resolved, path);
    }
    // isFolder is also true for a link that leads to a folder, so such a link is refused as well.
    if (resolved.isFolder) {
        throw RuntimeError(error_number::PathFileAccess, quoted(path) + " is a folder");
    }
    return resolved.native;
}

NativePath targetFile(const std::string& path, FoundFolders* found) {
    return targetFile(resolveProgramPath(path, found), path);
}

NativePath targetFile(const ResolvedPath& resolved, const std::string& path) {
    // LastMissing is let through, as the file may be about to be created; native then ends in the
    // name as written. For a file found under another case native has the disk's spelling, so
    // writing "INIT.CON" reaches an existing "init.con".
    if (resolved.status == Status::FolderMissing || resolved.status == Status::Ambiguous ||
        resolved.status == Status::LookUpFailed) {
        failLookup(resolved, path);
    }
    if (resolved.status == Status::Found && resolved.isFolder) {
        throw RuntimeError(error_number::PathFileAccess, quoted(path) + " is a folder");
    }
    return resolved.native;
}

NativePath newFolder(const std::string& path, FoundFolders* found) {
    const ResolvedPath resolved = resolveProgramPath(path, found);
    // Found covers files as well as folders, and names that differ only by case, so "Maps" is
    // refused beside "maps".
    if (resolved.status == ResolvedPath::Status::Found) {
        throw RuntimeError(error_number::PathFileAccess, quoted(path) + " exists already");
    }
    if (resolved.status != ResolvedPath::Status::LastMissing) {
        failLookup(resolved, path);
    }
    return resolved.native;
}

}  // namespace files::native_lookup

namespace files {
namespace {

// Forgets the folders found when it ends, unless an outer one is still held.
class NativeFolderLookups final : public FolderLookups {
  public:
    explicit NativeFolderLookups(std::unique_ptr<FoundFolders>& found) : m_found(found) {
        // A nested object finds the folders already there, keeps m_owns false and leaves them
        // alone when it ends. The outer one has to end last for the inner one to keep their
        // benefit.
        if (!m_found) {
            m_found = std::make_unique<FoundFolders>();
            m_owns = true;
        }
    }
    NativeFolderLookups(const NativeFolderLookups&) = delete;
    NativeFolderLookups& operator=(const NativeFolderLookups&) = delete;
    NativeFolderLookups(NativeFolderLookups&&) = delete;
    NativeFolderLookups& operator=(NativeFolderLookups&&) = delete;
    ~NativeFolderLookups() override {
        if (m_owns) {
            m_found.reset();
        }
    }

  private:
    // Refers to the pointer inside the file system, which therefore has to outlive this object.
    std::unique_ptr<FoundFolders>& m_found;
    bool m_owns = false;
};

}  // namespace

// Shared by both systems' NativeFileSystem, as the look-ups are.
std::unique_ptr<FolderLookups> NativeFileSystem::lookUpFoldersOnce() {
    return std::make_unique<NativeFolderLookups>(m_foundFolders);
}

}  // namespace files
