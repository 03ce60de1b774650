// NativeFileSystem on Windows: CreateFileW, ReadFile, WriteFile and MoveFileExW, with the Win32
// error codes mapped to the run-time error numbers. Program paths are 8-bit text in the ANSI
// code page; the path lookup turns them into the UTF-16 paths the W calls take. Whether a path
// is missing its folder or its file is decided by the lookup, as Windows reports both alike.
//
// Two things differ from POSIX systems and are handled here:
// - Another program may hold a file open without sharing it: the game while it reads its
//   scripts, a virus scanner looking at a file just written. Opening, replacing and removing
//   such a file is tried again for a short while before the operation fails.
// - A file may carry the read-only attribute (files copied from a CD do). As on POSIX systems,
//   where the folder's permissions decide whether a file can be replaced and the file's own do
//   not, a read-only target is replaced all the same. A new version takes the attribute of the
//   file it was made from: the source of a copy, or the target whose content it replaces.
#include "files/windows_api.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <random>
#include <string_view>
#include <utility>

#include "files/held_folders_windows.h"
#include "files/native_file_system.h"
#include "files/native_lookup.h"
#include "files/native_text.h"
#include "files/program_path.h"
#include "files/runtime_error.h"
#include "files/staged_name.h"
#include "files/windows_path_limits.h"

namespace files {
namespace {

using native_lookup::existingFile;
using native_lookup::failLookup;
using native_lookup::newFolder;
using native_lookup::quoted;
using native_lookup::targetFile;

// How long a file that another program holds open is waited for: 20 tries, 50 ms apart.
constexpr int kBusyTries = 20;
constexpr DWORD kBusyPauseMs = 50;

// ERROR_DISK_QUOTA_EXCEEDED, which not every SDK's headers name.
constexpr DWORD kDiskQuotaExceeded = 1295;

int numberForError(DWORD error, int whenMissing) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
        case ERROR_NETWORK_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
            return error_number::PermissionDenied;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case kDiskQuotaExceeded:
        case ERROR_FILE_TOO_LARGE:
            return error_number::DiskFull;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
        case ERROR_DIR_NOT_EMPTY:
        case ERROR_BUSY:
            return error_number::PathFileAccess;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return error_number::PathNotFound;
        case ERROR_FILE_NOT_FOUND:
            return whenMissing;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
            return error_number::BadFileName;
        default:
            return error_number::DeviceIo;
    }
}

// The system's description of a Win32 error code, with the code.
std::string describe(DWORD error) {
    std::array<char, 512> buffer{};
    DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                         0, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
    while (length > 0 && (buffer[length - 1] == '\r' || buffer[length - 1] == '\n' ||
                          buffer[length - 1] == ' ' || buffer[length - 1] == '.')) {
        --length;
    }
    std::string text(buffer.data(), length);
    return (text.empty() ? std::string("error") : text) + ", code " + std::to_string(error);
}

// Throws the failure `error` (a GetLastError() value) of what was done to `path`: "<what>
// "<path>" (<the system's text>)". The path is shown as the player knows it (shownPath), which
// looks folders up: the caller passes the error by value, so that look-up cannot change it first.
// `natives` are the native paths the failed call was given: where the system refused one of them
// for its length, it reports a missing folder or file, and the failure is a bad file name that
// says why instead.
[[noreturn]] void fail(DWORD error, int whenMissing, std::string_view what, const std::string& path,
                       std::initializer_list<const NativePath*> natives = {}) {
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) {
        for (const NativePath* native : natives) {
            if (const std::optional<std::string> refusal =
                    windows_path_limits::lengthRefusalOf(*native)) {
                throw RuntimeError(error_number::BadFileName, std::string(what) + " " +
                                                                  quoted(path) + ": " + *refusal +
                                                                  " (" + describe(error) + ")");
            }
        }
    }
    throw RuntimeError(numberForError(error, whenMissing),
                       std::string(what) + " " + quoted(path) + " (" + describe(error) + ")");
}

// A failed write into a temporary file, carried out of the code that fills it.
struct WriteFailure {
    DWORD error;
};

bool isBusy(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

// Runs `attempt` (which returns 0 or a Win32 error code) until it succeeds, fails for a reason
// other than a file held by another program, or the tries are used up. Returns its last result.
template <typename Attempt>
DWORD tryWhileBusy(Attempt attempt) {
    DWORD error = attempt();
    for (int tries = 1; error != 0 && isBusy(error) && tries < kBusyTries; ++tries) {
        ::Sleep(kBusyPauseMs);
        error = attempt();
    }
    return error;
}

DWORD lastErrorUnless(BOOL succeeded) {
    return succeeded ? 0 : ::GetLastError();
}

DWORD withoutReadOnly(DWORD attributes) {
    const DWORD rest = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    return rest == 0 ? FILE_ATTRIBUTE_NORMAL : rest;
}

bool isReadOnly(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

class Handle final {
  public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept
        : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    ~Handle() { reset(); }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }
    // Closes now and reports the result, since a failed close can mean lost data.
    BOOL close() {
        const BOOL result = ::CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        return result;
    }

  private:
    void reset() {
        if (valid()) {
            ::CloseHandle(m_handle);
        }
        m_handle = INVALID_HANDLE_VALUE;
    }

    HANDLE m_handle;
};

[[noreturn]] void refuseToRead(const std::string& path, const char* kind) {
    throw RuntimeError(error_number::PathFileAccess,
                       "cannot read " + quoted(path) + ": it is " + kind);
}

// The attributes of an open file, or false with the error in GetLastError(). Asked for alone:
// GetFileInformationByHandle also asks for the volume's serial number, which under Wine is a
// request to its mount manager, another process, for every file opened.
bool attributesOf(const Handle& handle, DWORD& attributes) {
    FILE_BASIC_INFO info{};
    if (!::GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &info, sizeof info)) {
        return false;
    }
    attributes = info.FileAttributes;
    return true;
}

constexpr DWORD kShareWithEveryone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kReadingFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;

// ---- Attributes changed through a handle ----
//
// A file's attributes belong to the file, not to one of its names: a file with a second name (a
// hard link, made by the player or another program, perhaps outside the game) shows every change
// under both. So the read-only attribute that keeps a file from being replaced or deleted is
// cleared through a handle of the file for that one rename or deletion only and put back through
// a handle before the file is left: whatever lives on of it keeps the attributes it had.

// The name `native` itself opened for its attributes (never what a link there points to),
// shared with everyone; an invalid handle, with the error in GetLastError(), when it cannot be.
// It asks for no access to the content, so no other program's sharing keeps it from opening.
Handle openForAttributes(const NativePath& native) {
    return Handle(::CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                kShareWithEveryone, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Gives the open file `handle` the attributes `attributes` (never 0, which the system takes
// as "leave them"), leaving its times as they are. Returns 0 or the Win32 error.
DWORD setAttributesOf(const Handle& handle, DWORD attributes) {
    FILE_BASIC_INFO info{};  // times of 0 are left as they are
    info.FileAttributes = attributes;
    return lastErrorUnless(
        ::SetFileInformationByHandle(handle.get(), FileBasicInfo, &info, sizeof info));
}

// How many names the open file `handle` has, or 0 with the error in GetLastError().
DWORD namesOf(const Handle& handle) {
    FILE_STANDARD_INFO info{};
    if (!::GetFileInformationByHandleEx(handle.get(), FileStandardInfo, &info, sizeof info)) {
        return 0;
    }
    return info.NumberOfLinks;
}

// `native` opened once with CreateFileW, if it is a file on a disk that is neither a folder nor
// a device nor a link; an invalid handle otherwise, and for any failure, with nothing waited
// for. The system finds the name without regard to case, as the look-up does, so a file found
// here is the one the look-up finds; anything else is left to the look-up and its messages.
// `missing` tells whether the system found no such name.
Handle openIfPlainFile(const NativePath& native, DWORD access, DWORD flags, bool& missing) {
    Handle handle(::CreateFileW(native.c_str(), access, kShareWithEveryone, nullptr, OPEN_EXISTING,
                                flags, nullptr));
    missing = !handle.valid() && ::GetLastError() == ERROR_FILE_NOT_FOUND;
    DWORD attributes = 0;
    if (!handle.valid() || ::GetFileType(handle.get()) != FILE_TYPE_DISK ||
        !attributesOf(handle, attributes) ||
        (attributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        return Handle(INVALID_HANDLE_VALUE);
    }
    return handle;
}

// Opens an existing regular file for reading, sharing it with everyone so that the game is
// never kept from its own files. Anything else is refused before a byte is read: a device
// ("NUL", "CON", "COM1" are devices in every folder), a pipe, which may keep a read waiting for
// a writer that never comes, or a folder. The file's attributes go to `attributes` when given.
// With `followLink` false, a symbolic link (or another reparse point) under the name is refused,
// never followed: it is opened itself (FILE_FLAG_OPEN_REPARSE_POINT), and what is open must be
// the name itself, not what a link of the host's leads to under Wine.
Handle openForReading(const NativePath& native, const std::string& path,
                      DWORD* attributes = nullptr, bool followLink = true) {
    const DWORD flags = kReadingFlags | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    Handle handle(INVALID_HANDLE_VALUE);
    const DWORD error = tryWhileBusy([&] {
        handle = Handle(::CreateFileW(native.c_str(), GENERIC_READ, kShareWithEveryone, nullptr,
                                      OPEN_EXISTING, flags, nullptr));
        return handle.valid() ? DWORD{0} : ::GetLastError();
    });
    if (error != 0) {
        fail(error, error_number::FileNotFound, "cannot open", path, {&native});
    }
    const DWORD type = ::GetFileType(handle.get());
    if (type == FILE_TYPE_CHAR) {
        refuseToRead(path, "a device");
    }
    if (type == FILE_TYPE_PIPE) {
        refuseToRead(path, "a pipe");
    }
    if (type != FILE_TYPE_DISK) {
        refuseToRead(path, "not a regular file");
    }
    DWORD kind = 0;
    if (!attributesOf(handle, kind)) {
        fail(::GetLastError(), error_number::FileNotFound, "cannot read", path);
    }
    if ((kind & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        refuseToRead(path, "a folder");
    }
    if ((kind & FILE_ATTRIBUTE_DEVICE) != 0) {
        refuseToRead(path, "a device");
    }
    if (!followLink && ((kind & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
                        !held_folders::isUnderItsOwnName(handle.get(), native))) {
        refuseToRead(path, "a symbolic link");
    }
    if (attributes != nullptr) {
        *attributes = kind;
    }
    return handle;
}

// Appends whatever is left to read from `from` to `sink(data, size)`.
template <typename Sink>
void readAll(const Handle& from, const std::string& path, Sink sink) {
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(from.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                        nullptr)) {
            fail(::GetLastError(), error_number::FileNotFound, "cannot read", path);
        }
        if (got == 0) {
            return;
        }
        sink(buffer.data(), static_cast<std::size_t>(got));
    }
}

void writeAll(const Handle& to, const char* data, std::size_t size) {
    while (size > 0) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(to.get(), data, chunk, &written, nullptr)) {
            throw WriteFailure{::GetLastError()};
        }
        data += written;
        size -= written;
    }
}

NativePath folderOf(const NativePath& file) {
    return file.has_parent_path() ? file.parent_path() : NativePath(L".");
}

// A name beside `target` that nothing has yet, a staged name of the target's (staged_name.h):
// ".init.con.kordex-1a2B3c".
NativePath nameBeside(const NativePath& target) {
    static std::mt19937 generator{std::random_device{}() ^ ::GetCurrentProcessId() ^
                                  static_cast<unsigned>(::GetTickCount64())};
    static constexpr std::string_view kLetters =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::wstring suffix;
    for (std::size_t i = 0; i < staged_name::kUniqueLength; ++i) {
        suffix += static_cast<wchar_t>(kLetters[pick(generator)]);
    }
    const std::string marker(staged_name::kMarker);
    return folderOf(target) / (L"." + target.filename().wstring() +
                               std::wstring(marker.begin(), marker.end()) + suffix);
}

// A new, empty temporary file in the folder of `target`.
struct TemporaryFile {
    NativePath native;
    Handle handle;
};

TemporaryFile createBeside(const NativePath& target, const std::string& path) {
    DWORD error = ERROR_FILE_EXISTS;
    NativePath name;
    for (int attempt = 0;
         attempt < 100 && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
         ++attempt) {
        name = nameBeside(target);
        Handle handle(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (handle.valid()) {
            return TemporaryFile{std::move(name), std::move(handle)};
        }
        error = ::GetLastError();
    }
    fail(error, error_number::PathNotFound, "cannot write beside", path, {&name});
}

// Deletes the name `native`, whose file is open as `file` and no longer read-only, and gives
// the file `attributes` through `file` once the name is deleted, for any other name it lives on
// under. The name goes when `file` is closed, or at once where the system deletes as POSIX
// systems do; either way the attributes are set through a handle that did not delete it.
// Returns 0 or the Win32 error.
DWORD deleteNameRestoring(const NativePath& native, const Handle& file, DWORD attributes) {
    const DWORD error = lastErrorUnless(::DeleteFileW(native.c_str()));
    setAttributesOf(file, attributes);
    return error;
}

// Deletes a file. A read-only one, which the system refuses to delete, has the attribute cleared
// through a handle of its own for the deletion only.
DWORD deleteFile(const NativePath& native) {
    if (::DeleteFileW(native.c_str())) {
        return 0;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_ACCESS_DENIED) {
        return error;
    }
    const Handle file = openForAttributes(native);
    DWORD attributes = 0;
    if (!file.valid() || !attributesOf(file, attributes) || !isReadOnly(attributes)) {
        return error;
    }
    if (const DWORD cleared = setAttributesOf(file, withoutReadOnly(attributes)); cleared != 0) {
        return cleared;
    }
    return deleteNameRestoring(native, file, attributes);
}

// A second name for the file `native` beside it, a staged name of its own; nothing, with the
// Win32 error in `error`, when none can be made (a file system without hard links among others).
std::optional<NativePath> linkBeside(const NativePath& native, DWORD& error) {
    error = ERROR_FILE_EXISTS;
    for (int attempt = 0;
         attempt < 100 && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
         ++attempt) {
        NativePath name = nameBeside(native);
        if (::CreateHardLinkW(name.c_str(), native.c_str(), nullptr)) {
            error = 0;
            return name;
        }
        error = ::GetLastError();
    }
    return std::nullopt;
}

DWORD renameOver(const NativePath& staged, const NativePath& target) {
    return tryWhileBusy([&] {
        return lastErrorUnless(::MoveFileExW(staged.c_str(), target.c_str(),
                                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    });
}

// Whether nothing keeps `native` from being deleted or renamed over at the moment: another
// program may hold it open without sharing it for deletion.
bool canBeDeletedNow(const NativePath& native) {
    const Handle probe(::CreateFileW(native.c_str(), DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return probe.valid();
}

// Renames `staged` over `native`, a read-only file, which the system refuses to replace while it
// carries the attribute. The attribute is cleared through a handle for the rename and put back
// on the file it replaces, which lives on where it has another name (a hard link). No handle may
// be open on a file while a rename replaces it (Windows and Wine refuse the rename), so such a
// file is reached afterwards through a second name made beside the target for the while, which
// is deleted again. When the rename fails, the target keeps its own attributes.
void moveOverReadOnly(const NativePath& staged, const NativePath& native,
                      const std::string& target) {
    Handle file = openForAttributes(native);
    DWORD attributes = 0;
    const DWORD names = file.valid() && attributesOf(file, attributes) ? namesOf(file) : 0;
    if (names == 0) {
        fail(::GetLastError(), error_number::PathNotFound, "cannot replace", target, {&native});
    }
    DWORD error = 0;
    if (names > 1) {
        // No name of a file can be deleted while another program holds it without sharing its
        // deletion, so that program is waited for, as the rename would wait, before a second
        // name is made that could not be deleted again.
        error = tryWhileBusy([&] { return canBeDeletedNow(native) ? DWORD{0} : ::GetLastError(); });
        if (error != 0) {
            fail(error, error_number::PathNotFound, "cannot replace", target, {&native});
        }
    }
    error = setAttributesOf(file, withoutReadOnly(attributes));
    std::optional<NativePath> secondName;
    if (error == 0 && names > 1) {
        secondName = linkBeside(native, error);
    }
    if (error != 0) {
        setAttributesOf(file, attributes);
        fail(error, error_number::PathNotFound, "cannot replace", target, {&native});
    }
    file.close();
    error = renameOver(staged, native);
    if (secondName) {
        const Handle replaced = openForAttributes(*secondName);
        if (replaced.valid()) {
            deleteNameRestoring(*secondName, replaced, attributes);
        }
    } else if (error != 0) {
        if (const Handle kept = openForAttributes(native); kept.valid()) {
            setAttributesOf(kept, attributes);
        }
    }
    if (error != 0) {
        fail(error, error_number::PathNotFound, "cannot replace", target, {&staged, &native});
    }
}

// Fills a new temporary file beside `target` by calling `fill(handle)`, flushes it to the
// disk, closes it and gives it the read-only attribute if `readOnly`. On any failure the
// temporary file is removed.
template <typename Fill>
StagedFile stage(const NativePath& target, const std::string& path, bool readOnly, Fill fill) {
    TemporaryFile temp = createBeside(target, path);
    DWORD error = 0;
    try {
        fill(temp.handle);
        error = lastErrorUnless(::FlushFileBuffers(temp.handle.get()));
        if (error == 0) {
            error = lastErrorUnless(temp.handle.close());
        }
        if (error == 0 && readOnly) {
            error =
                lastErrorUnless(::SetFileAttributesW(temp.native.c_str(), FILE_ATTRIBUTE_READONLY));
        }
    } catch (const WriteFailure& failure) {
        error = failure.error;
    } catch (...) {
        if (temp.handle.valid()) {
            temp.handle.close();
        }
        deleteFile(temp.native);
        throw;
    }
    if (error != 0) {
        if (temp.handle.valid()) {
            temp.handle.close();
        }
        deleteFile(temp.native);
        fail(error, error_number::PathNotFound, "cannot write", path);
    }
    return StagedFile{temp.native, nullptr};
}

// Which sources a copy reads.
enum class SourceRule {
    // Any regular file: the target's own current version, kept beside it.
    Any,
    // A regular file, through links, that lies inside its game folder (FileSystem::stageCopy()).
    InsideGameFolder,
    // A regular file under its own name, inside its game folder (stageCopyOfPlainFile()).
    PlainFileInsideGameFolder,
};

// `held`: the folders held, for a copy's game folder (null: none).
StagedFile stageCopyOfNative(const NativePath& sourceNative, const std::string& sourcePath,
                             const NativePath& target, const std::string& targetPath,
                             SourceRule rule = SourceRule::Any, const HeldFolders* held = nullptr) {
    DWORD sourceAttributes = 0;
    const Handle source = openForReading(sourceNative, sourcePath, &sourceAttributes,
                                         rule != SourceRule::PlainFileInsideGameFolder);
    if (rule != SourceRule::Any) {
        held_folders::refuseOutsideGameFolder(held, source.get(), sourceNative, sourcePath);
    }
    // A replaced file keeps its own attribute; a new one takes that of its source.
    const DWORD targetAttributes = ::GetFileAttributesW(target.c_str());
    const bool readOnly = isReadOnly(
        targetAttributes == INVALID_FILE_ATTRIBUTES ? sourceAttributes : targetAttributes);
    return stage(target, targetPath, readOnly, [&](const Handle& to) {
        readAll(source, sourcePath,
                [&](const char* data, std::size_t size) { writeAll(to, data, size); });
    });
}

}  // namespace

NativeFileSystem::NativeFileSystem() = default;

namespace {

// openForReading() for a program path: a plain file is opened under its name as written in the
// folders looked up, without a look-up of its own; anything else (a missing file, a folder, a
// device, a file held by another program) is looked up and opened as before, with the same
// messages. A name the system did not find is looked for among its folder's entries only.
Handle openProgramFileForReading(const std::string& path, FoundFolders* found) {
    if (const std::optional<NativePath> asWritten = resolveFoldersOf(path, found)) {
        bool missing = false;
        Handle handle = openIfPlainFile(*asWritten, GENERIC_READ, kReadingFlags, missing);
        if (handle.valid()) {
            return handle;
        }
        if (missing) {
            return openForReading(existingFile(resolveProgramPathOfMissingName(path, found), path),
                                  path);
        }
    }
    return openForReading(existingFile(path, found), path);
}

}  // namespace

void NativeFileSystem::readChunks(const std::string& path, const ChunkConsumer& consume) {
    const Handle handle = openProgramFileForReading(path, m_foundFolders.get());
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(handle.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                        nullptr)) {
            fail(::GetLastError(), error_number::FileNotFound, "cannot read", path);
        }
        if (got == 0 || !consume(std::string_view(buffer.data(), got))) {
            return;
        }
    }
}

void NativeFileSystem::checkReadable(const std::string& path) {
    openProgramFileForReading(path, m_foundFolders.get());
}

EntryKind NativeFileSystem::kindOf(const std::string& path) {
    return native_lookup::kindOf(path, m_foundFolders.get());
}

void NativeFileSystem::makeFolder(const std::string& path) {
    const NativePath folder = newFolder(path);
    if (!::CreateDirectoryW(folder.c_str(), nullptr)) {
        fail(::GetLastError(), error_number::PathNotFound, "cannot create the folder", path,
             {&folder});
    }
}

std::vector<StagedFile> NativeFileSystem::stageCopies(const std::vector<FileCopy>& copies) {
    return FileSystem::stageCopies(copies);
}

StagedFile NativeFileSystem::stageCopy(const std::string& source, const std::string& target) {
    const NativePath sourceNative = existingFile(source, m_foundFolders.get());
    return stageCopyOfNative(sourceNative, source, targetFile(target, m_foundFolders.get()), target,
                             SourceRule::InsideGameFolder, m_heldFolders.get());
}

StagedFile NativeFileSystem::stageCopyOfPlainFile(const std::string& source,
                                                  const std::string& target) {
    const NativePath sourceNative = existingFile(source, m_foundFolders.get());
    return stageCopyOfNative(sourceNative, source, targetFile(target, m_foundFolders.get()), target,
                             SourceRule::PlainFileInsideGameFolder, m_heldFolders.get());
}

StagedFile NativeFileSystem::stageBytes(const std::string& target, std::string_view bytes) {
    const NativePath native = targetFile(target, m_foundFolders.get());
    const bool readOnly = isReadOnly(::GetFileAttributesW(native.c_str()));
    return stage(native, target, readOnly,
                 [&](const Handle& to) { writeAll(to, bytes.data(), bytes.size()); });
}

void NativeFileSystem::flush(const std::vector<StagedFile>& /*staged*/) {
    // Nothing left to do: stage() flushed each file before closing it, since a staged file may
    // carry the read-only attribute and could not be opened for writing again.
}

std::optional<StagedFile> NativeFileSystem::keepCurrentVersion(const std::string& target) {
    const NativePath native = targetFile(target, m_foundFolders.get());
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return std::nullopt;
    }
    // A second name for the current file costs nothing and survives the rename over it. A
    // copy of its own is kept instead of a file that a second name could not be removed from
    // again: a read-only file (clearing the attribute of one name clears it for the other) and
    // a file another program holds open without letting it be deleted (while it does, no name
    // of the file can be removed). So is a file on a file system without hard links (FAT).
    if (!isReadOnly(attributes) && canBeDeletedNow(native)) {
        DWORD error = 0;
        if (std::optional<NativePath> name = linkBeside(native, error)) {
            return StagedFile{std::move(*name), nullptr};
        }
    }
    return stageCopyOfNative(native, target, native, target);
}

void NativeFileSystem::moveOver(const StagedFile& staged, const std::string& target) {
    const NativePath native = targetFile(target, m_foundFolders.get());
    if (isReadOnly(::GetFileAttributesW(native.c_str()))) {
        moveOverReadOnly(staged.native, native, target);
        return;
    }
    if (const DWORD error = renameOver(staged.native, native); error != 0) {
        fail(error, error_number::PathNotFound, "cannot replace", target,
             {&staged.native, &native});
    }
}

bool NativeFileSystem::flushFolders(const std::vector<std::string>& /*targets*/) noexcept {
    // Nothing to do: moveOver() renames with MOVEFILE_WRITE_THROUGH, which returns only once
    // the rename is on the disk.
    return true;
}

bool NativeFileSystem::isStaged(const StagedFile& staged) noexcept {
    return ::GetFileAttributesW(staged.native.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void NativeFileSystem::removeFile(const std::string& target) {
    const NativePath native = targetFile(target, m_foundFolders.get());
    const DWORD error = tryWhileBusy([&] { return deleteFile(native); });
    if (error != 0 && error != ERROR_FILE_NOT_FOUND) {
        fail(error, error_number::FileNotFound, "cannot remove", target, {&native});
    }
}

void NativeFileSystem::discard(const StagedFile& staged) noexcept {
    tryWhileBusy([&] { return deleteFile(staged.native); });
}

namespace {

// What the system is asked for to find the staged names of `target`: only names that start as
// they do (a name cannot hold '*' or '?'); each is to be checked in full.
NativePath stagedNamesPattern(const NativePath& target) {
    return folderOf(target) /
           nativePathOf(staged_name::prefixFor(programTextOf(target.filename())) + "*");
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether the entries of the folder of `target` (a native path ending in the target's name as
// written), as listed once while the folders are looked up once, show that nothing beside it
// can be a leftover: no run of ours adds one while the lock is held. Told only where a name
// equal apart from case is one equal apart from ASCII case, for the target's name as the
// look-up would find it too: where that name and every entry are ASCII, and no entry is a
// staged name of it.
bool listedWithoutLeftovers(const NativePath& target, const FoundFolders* found) {
    const std::vector<FoundFolders::Entry>* entries =
        found != nullptr ? found->listedEntriesOf(folderOf(target)) : nullptr;
    const std::string name = programTextOf(target.filename());
    if (entries == nullptr || !isAscii(name)) {
        return false;
    }
    return std::none_of(entries->begin(), entries->end(), [&](const FoundFolders::Entry& entry) {
        return !isAscii(entry.text) || staged_name::isStagedNameOf(name, entry.text);
    });
}

// The target `path` whose leftovers are to be deleted, as targetFile() finds it, or nothing when
// none can be there, told without looking the target up: it is there under its name as written
// (the system finding it without regard to case), and no name beside it starts as its staged
// names do. The system matches names to the search under the same rule, so for the name the
// look-up would find it lists the same: nothing. A name the system did not find is looked for
// among its folder's entries only.
std::optional<NativePath> targetWithLeftovers(const std::string& path, FoundFolders* found) {
    bool missing = false;
    if (const std::optional<NativePath> asWritten = resolveFoldersOf(path, found)) {
        if (listedWithoutLeftovers(*asWritten, found)) {
            return std::nullopt;
        }
        if (::GetFileAttributesW(asWritten->c_str()) != INVALID_FILE_ATTRIBUTES) {
            WIN32_FIND_DATAW entry{};
            const HANDLE search = ::FindFirstFileW(stagedNamesPattern(*asWritten).c_str(), &entry);
            if (search == INVALID_HANDLE_VALUE) {
                return std::nullopt;
            }
            ::FindClose(search);
        } else {
            missing = ::GetLastError() == ERROR_FILE_NOT_FOUND;
        }
    }
    return targetFile(
        missing ? resolveProgramPathOfMissingName(path, found) : resolveProgramPath(path, found),
        path);
}

}  // namespace

void NativeFileSystem::discardLeftovers(const std::string& target) noexcept {
    try {
        const std::optional<NativePath> located = targetWithLeftovers(target, m_foundFolders.get());
        if (!located) {
            return;
        }
        const NativePath& native = *located;
        const std::string targetName = programTextOf(native.filename());
        const NativePath folder = folderOf(native);
        WIN32_FIND_DATAW entry{};
        const HANDLE search = ::FindFirstFileW(stagedNamesPattern(native).c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) {
            return;
        }
        do {
            const NativePath name(entry.cFileName);
            if (!staged_name::isStagedNameOf(targetName, programTextOf(name))) {
                continue;
            }
            const NativePath path = folder / name;
            const DWORD attributes = ::GetFileAttributesW(path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
                deleteFile(path);
            }
        } while (::FindNextFileW(search, &entry));
        ::FindClose(search);
    } catch (...) {
        // A folder that cannot be found or read holds nothing to delete.
    }
}

StagedFile NativeFileSystem::stagedFileNamed(const std::string& target, std::string_view name) {
    const NativePath native = targetFile(target, m_foundFolders.get());
    const NativePath parent = folderOf(native);
    // Each folder on the way, from the first below the root to the parent itself.
    const std::wstring& text = parent.native();
    const auto isSeparator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    for (std::size_t last = parent.rootLength(); last < text.size(); ++last) {
        if (isSeparator(text[last]) || (last + 1 < text.size() && !isSeparator(text[last + 1]))) {
            continue;  // not the last character of a name
        }
        const NativePath folder(text.substr(0, last + 1));
        const DWORD attributes = ::GetFileAttributesW(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            throw RuntimeError(
                error_number::PathNotFound,
                quoted(target) + ": \"" + programTextOf(folder) + "\" is not a folder");
        }
    }
    return StagedFile{parent / nativePathOf(name), nullptr};
}

namespace {

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber,
            (std::uint64_t{info.nFileIndexHigh} << 32) | std::uint64_t{info.nFileIndexLow}};
}

}  // namespace

FileIdentity NativeFileSystem::folderIdentityOf(const StagedFile& staged) {
    const NativePath folder = folderOf(staged.native);
    // FILE_FLAG_BACKUP_SEMANTICS opens a folder; a junction on the way is the folder it leads
    // to, whose identity the journal recorded.
    const Handle handle(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, kShareWithEveryone,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle.valid() || !::GetFileInformationByHandle(handle.get(), &info)) {
        fail(::GetLastError(), error_number::PathNotFound, "cannot look at the folder of",
             programTextOf(staged.native));
    }
    return identityOf(info);
}

std::optional<FileFacts> NativeFileSystem::factsOf(const StagedFile& staged) noexcept {
    try {
        bool missing = false;
        const Handle handle = openIfPlainFile(staged.native, FILE_READ_ATTRIBUTES,
                                              FILE_FLAG_OPEN_REPARSE_POINT, missing);
        BY_HANDLE_FILE_INFORMATION info{};
        if (!handle.valid() || !::GetFileInformationByHandle(handle.get(), &info)) {
            return std::nullopt;
        }
        return FileFacts{
            identityOf(info),
            (std::uint64_t{info.nFileSizeHigh} << 32) | std::uint64_t{info.nFileSizeLow},
            (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                std::uint64_t{info.ftLastWriteTime.dwLowDateTime}};
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

// Renames `native` to `native` + `suffix` (+ "-2", ...), never replacing a file; the ending it
// took, or nothing with the error in `error` and the last name tried in `newName`.
std::optional<std::string> renameAside(const NativePath& native, std::string_view suffix,
                                       DWORD& error, NativePath& newName) {
    error = ERROR_ALREADY_EXISTS;
    for (int attempt = 1;
         attempt <= 100 && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS);
         ++attempt) {
        std::string ending(suffix);
        if (attempt > 1) {
            ending += "-" + std::to_string(attempt);
        }
        newName = native.wstring() + nativePathOf(ending).wstring();
        // Without MOVEFILE_REPLACE_EXISTING: never replaces a file.
        error =
            lastErrorUnless(::MoveFileExW(native.c_str(), newName.c_str(), MOVEFILE_WRITE_THROUGH));
        if (error == 0) {
            return ending;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string NativeFileSystem::setAside(const std::string& path, std::string_view suffix) {
    // Whatever is there, a folder too: it is only renamed, never opened.
    const ResolvedPath resolved = resolveProgramPath(path);
    if (resolved.status != ResolvedPath::Status::Found) {
        failLookup(resolved, path);
    }
    DWORD error = 0;
    NativePath newName;
    if (const std::optional<std::string> ending =
            renameAside(resolved.native, suffix, error, newName)) {
        return path + *ending;
    }
    fail(error, error_number::FileNotFound, "cannot rename", path, {&newName, &resolved.native});
}

StagedFile NativeFileSystem::siblingOf(const StagedFile& staged, std::string_view name) {
    return StagedFile{folderOf(staged.native) / nativePathOf(name), nullptr};
}

void NativeFileSystem::moveAside(const StagedFile& file, std::string_view suffix) {
    DWORD error = 0;
    NativePath newName;
    if (!renameAside(file.native, suffix, error, newName)) {
        fail(error, error_number::FileNotFound, "cannot rename", programTextOf(file.native),
             {&newName, &file.native});
    }
}

namespace {

class WindowsFileLock final : public FileLock {
  public:
    explicit WindowsFileLock(Handle handle) : m_handle(std::move(handle)) {}

  private:
    Handle m_handle;  // closing it releases the lock
};

constexpr int kLockTries = 1000;  // 5 ms apart: five seconds
constexpr DWORD kLockPauseMs = 5;

constexpr DWORD kLockAccess = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kLockFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;

// The lock file opened (made when missing), a plain file.
Handle openLockFile(const std::string& path, FoundFolders* found) {
    // The lock file of an earlier start, opened under its name as written in the folders
    // looked up; anything else is looked up, made or refused as before.
    bool missing = false;
    if (const std::optional<NativePath> asWritten = resolveFoldersOf(path, found)) {
        Handle handle = openIfPlainFile(*asWritten, kLockAccess, kLockFlags, missing);
        if (handle.valid()) {
            return handle;
        }
    }
    const NativePath native = targetFile(
        missing ? resolveProgramPathOfMissingName(path, found) : resolveProgramPath(path, found),
        path);
    Handle handle(INVALID_HANDLE_VALUE);
    const DWORD error = tryWhileBusy([&] {
        handle = Handle(::CreateFileW(native.c_str(), kLockAccess, kShareWithEveryone, nullptr,
                                      OPEN_ALWAYS, kLockFlags, nullptr));
        return handle.valid() ? DWORD{0} : ::GetLastError();
    });
    if (error != 0) {
        fail(error, error_number::PathNotFound, "cannot open", path, {&native});
    }
    DWORD attributes = 0;
    if (::GetFileType(handle.get()) != FILE_TYPE_DISK || !attributesOf(handle, attributes) ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        throw RuntimeError(error_number::PathFileAccess, quoted(path) + " is not a file");
    }
    return handle;
}

}  // namespace

std::unique_ptr<FileLock> NativeFileSystem::lock(const std::string& path) {
    Handle handle = openLockFile(path, m_foundFolders.get());
    for (int tries = 0;; ++tries) {
        OVERLAPPED whole{};
        if (::LockFileEx(handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                         MAXDWORD, MAXDWORD, &whole)) {
            return std::make_unique<WindowsFileLock>(std::move(handle));
        }
        const DWORD lockError = ::GetLastError();
        if (lockError != ERROR_LOCK_VIOLATION && lockError != ERROR_IO_PENDING) {
            fail(lockError, error_number::PathFileAccess, "cannot lock", path);
        }
        if (tries >= kLockTries) {
            throw RuntimeError(
                error_number::PathFileAccess,
                "another program is changing the files (" + quoted(path) + " is locked)");
        }
        ::Sleep(kLockPauseMs);
    }
}

}  // namespace files
