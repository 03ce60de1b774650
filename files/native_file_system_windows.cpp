// NativeFileSystem on Windows: CreateFileW, ReadFile and WriteFile, and for everything done to a
// staged file the native calls relative to an open folder (NtCreateFile, NtSetInformationFile),
// with the Win32 error codes mapped to the run-time error numbers. Program paths are 8-bit text
// in the ANSI code page; the path lookup turns them into the UTF-16 paths the W calls take.
// Whether a path is missing its folder or its file is decided by the lookup, as Windows reports
// both alike.
//
// Three things differ from POSIX systems and are handled here:
// - Another program may hold a file open without sharing it: the game while it reads its
//   scripts, a virus scanner looking at a file just written. Opening, replacing and removing
//   such a file is tried again for a short while before the operation fails.
// - A file may carry the read-only attribute (files copied from a CD do). As on POSIX systems,
//   where the folder's permissions decide whether a file can be replaced and the file's own do
//   not, a read-only target is replaced all the same. A new version takes the attribute of the
//   file it was made from: the source of a copy, or the target whose content it replaces.
// - Under Wine, the Wine server renames, links and deletes a file by the paths it recorded when
//   the file and its folder were opened, not through the open folder; so before each such call
//   those paths are checked to lead to the files still (WineNames below).
#include "files/windows_api.h"

#include <winternl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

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

// What the file layer reports when, under Wine, a name no longer leads to the file or folder it
// opened (WineNames): a code of its own, outside the system's (bit 29 marks such codes).
constexpr DWORD kNamesMoved = 0x20000001;

// Throws the failure `error` (a GetLastError() value) of what was done to `path`: "<what>
// "<path>" (<the system's text>)". The path is shown as the player knows it (shownPath), which
// looks folders up: the caller passes the error by value, so that look-up cannot change it first.
// `natives` are the native paths the failed call was given: where the system refused one of them
// for its length, it reports a missing folder or file, and the failure is a bad file name that
// says why instead.
[[noreturn]] void fail(DWORD error, int whenMissing, std::string_view what, const std::string& path,
                       std::initializer_list<const NativePath*> natives = {}) {
    if (error == kNamesMoved) {
        throw RuntimeError(error_number::PathFileAccess,
                           std::string(what) + " " + quoted(path) +
                               ": its folder has been moved, or a link put in its place, since "
                               "it was opened");
    }
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ||
        error == ERROR_INVALID_NAME || error == ERROR_FILENAME_EXCED_RANGE) {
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

// ---- Calls relative to an open folder ----
//
// A folder is opened once (following a link the game's own layout may have, as a mod folder
// moved to another disk and linked back), and every call on a file staged in it, or found beside
// one, opens that file by its bare name relative to the folder's handle, never following a link
// there, and renames, links or deletes it through its own handle: a name on the way to the
// folder that leads elsewhere since changes nothing.

// The Win32 error code of an NTSTATUS, 0 for success.
DWORD errorOf(NTSTATUS status) {
    return NT_SUCCESS(status) ? 0 : ::RtlNtStatusToDosError(status);
}

class WindowsFolder final : public OpenFolder {
  public:
    explicit WindowsFolder(Handle handle) : m_handle(std::move(handle)) {}
    HANDLE handle() const { return m_handle.get(); }

  private:
    Handle m_handle;
};

// What a folder is opened with: enough to open files relative to it and to know which folder
// it is, shared with everyone, so that the player's folders are never locked.
constexpr DWORD kFolderAccess = FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// The identity of an open file or folder, or false with the error in GetLastError().
bool identityOf(HANDLE handle, FileIdentity& identity, BY_HANDLE_FILE_INFORMATION* all = nullptr) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        return false;
    }
    identity = {info.dwVolumeSerialNumber,
                (std::uint64_t{info.nFileIndexHigh} << 32) | std::uint64_t{info.nFileIndexLow}};
    if (all != nullptr) {
        *all = info;
    }
    return true;
}

// The folder `folder` (a native path) opened for the files in it, following a link (`path` in
// messages).
std::shared_ptr<const WindowsFolder> openFolder(const NativePath& folder, const std::string& path) {
    Handle handle(::CreateFileW(folder.c_str(), kFolderAccess, kShareWithEveryone, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) {
        fail(::GetLastError(), error_number::PathNotFound, "cannot open the folder of", path,
             {&folder});
    }
    DWORD attributes = 0;
    if (!attributesOf(handle, attributes) || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        throw RuntimeError(error_number::PathNotFound,
                           quoted(path) + ": \"" + programTextOf(folder) + "\" is not a folder");
    }
    return std::make_shared<const WindowsFolder>(std::move(handle));
}

// The folder of `target` itself, opened once, or null when it is a link (a junction, a
// symbolic link) or no folder. Its name is looked at first too: Wine opens the folder a link
// leads to even when asked not to, but shows the link by its name.
std::shared_ptr<const WindowsFolder> openOwnFolderOf(const NativePath& target) {
    const NativePath folder = folderOf(target);
    const DWORD named = ::GetFileAttributesW(folder.c_str());
    if (named == INVALID_FILE_ATTRIBUTES || (named & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return nullptr;
    }
    Handle handle(
        ::CreateFileW(folder.c_str(), kFolderAccess, kShareWithEveryone, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    DWORD attributes = 0;
    if (!handle.valid() || !attributesOf(handle, attributes) ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return nullptr;
    }
    return std::make_shared<const WindowsFolder>(std::move(handle));
}

// The folder of `target` opened once, for the files staged in it.
std::shared_ptr<const WindowsFolder> openFolderOf(const NativePath& target,
                                                  const std::string& path) {
    return openFolder(folderOf(target), path);
}

// The open folder a staged file lies in, or, for one that carries none, its folder opened now.
std::shared_ptr<const WindowsFolder> openFolderOf(const StagedFile& staged,
                                                  const std::string& path) {
    if (staged.folder) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): only WindowsFolders
        return std::static_pointer_cast<const WindowsFolder>(staged.folder);
    }
    return openFolderOf(staged.native, path);
}

// The name a staged file has in its folder.
std::wstring nameOf(const StagedFile& staged) {
    return staged.native.filename().wstring();
}

// `name` in `folder` opened with NtCreateFile, never through a link: a link there is opened
// itself. `disposition` is FILE_OPEN or FILE_CREATE; `options` adds to the options every call
// takes. An invalid handle, with the Win32 error in `error`, when it cannot be.
Handle openIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG sharing,
              ULONG disposition, ULONG options, DWORD& error) {
    const std::size_t bytes = name.size() * sizeof(wchar_t);
    if (bytes > 0xFFFE) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return Handle(INVALID_HANDLE_VALUE);
    }
    UNICODE_STRING text{static_cast<USHORT>(bytes), static_cast<USHORT>(bytes),
                        const_cast<wchar_t*>(name.c_str())};  // NOLINT(*-const-cast): not written
    OBJECT_ATTRIBUTES attributes{};
    attributes.Length = sizeof attributes;
    attributes.RootDirectory = folder;
    attributes.ObjectName = &text;
    attributes.Attributes = OBJ_CASE_INSENSITIVE;  // as CreateFileW finds names
    IO_STATUS_BLOCK io{};
    HANDLE opened = INVALID_HANDLE_VALUE;
    error = errorOf(::NtCreateFile(
        &opened, access | SYNCHRONIZE, &attributes, &io, nullptr,
        disposition == FILE_CREATE ? FILE_ATTRIBUTE_NORMAL : 0, sharing, disposition,
        options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0));
    return Handle(error == 0 ? opened : INVALID_HANDLE_VALUE);
}

// An existing file (no folder) in `folder`, shared with everyone.
Handle openFileIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, DWORD& error) {
    return openIn(folder, name, access, kShareWithEveryone, FILE_OPEN, FILE_NON_DIRECTORY_FILE,
                  error);
}

// Gives the open file `file` the name `name` in `folder`: a rename (FileRenameInformation),
// or a second name (FileLinkInformation), replacing a file of that name only if `replace`.
// Returns 0 or the Win32 error.
DWORD nameIn(HANDLE file, FILE_INFORMATION_CLASS kind, HANDLE folder, const std::wstring& name,
             bool replace) {
    // FILE_RENAME_INFORMATION and FILE_LINK_INFORMATION are laid out alike.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFORMATION) +
                                      name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(  // NOLINT(*-reinterpret-cast)
        buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = folder;
    info->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), static_cast<wchar_t*>(info->FileName));
    IO_STATUS_BLOCK io{};
    return errorOf(
        ::NtSetInformationFile(file, &io, info, static_cast<ULONG>(buffer.size()), kind));
}

// Deletes the open file `file` (opened with DELETE access): its name goes when the last handle
// of it is closed. Returns 0 or the Win32 error; a read-only file is refused.
DWORD deleteOpened(const Handle& file) {
    FILE_DISPOSITION_INFORMATION info{};
    info.DoDeleteFile = TRUE;
    IO_STATUS_BLOCK io{};
    return errorOf(
        ::NtSetInformationFile(file.get(), &io, &info, sizeof info, FileDispositionInformation));
}

// ---- Under Wine ----
//
// Wine opens a file relative to a folder's handle inside that folder, but renames, links and
// deletes a file by the path it recorded when the file was opened (with every link on it
// resolved), and names the new name by the path recorded for the folder. A folder moved away
// and replaced by a link after it was opened would steer those calls elsewhere; so would a file
// that is a link itself, which Wine opens through the link even where a link is to be opened
// itself. So under Wine, before a file opened in a folder is renamed, linked, deleted or given
// other attributes, both recorded paths are checked: the folder's must lead to the folder, and
// the file's must be the folder's with the file's own name. That narrows the window to the
// moment between the check and the call, which Wine gives no way to close.

bool runsUnderWine() {
    static const bool wine =
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

// The path the system has for an open file or folder, as an NT path ("\\??\\C:\\..."), or
// nothing. (GetFinalPathNameByHandleW fails under Wine for a path longer than MAX_PATH.)
std::optional<std::wstring> recordedPathOf(HANDLE handle) {
    std::vector<unsigned char> buffer(1024);
    for (int attempt = 0; attempt < 2; ++attempt) {
        ULONG needed = 0;
        const NTSTATUS status = ::NtQueryObject(handle, ObjectNameInformation, buffer.data(),
                                                static_cast<ULONG>(buffer.size()), &needed);
        if (NT_SUCCESS(status)) {
            const auto* name =
                reinterpret_cast<const UNICODE_STRING*>(  // NOLINT(*-reinterpret-cast)
                    buffer.data());
            return std::wstring(name->Buffer, name->Length / sizeof(wchar_t));
        }
        if (needed <= buffer.size()) {
            return std::nullopt;
        }
        buffer.resize(needed);
    }
    return std::nullopt;
}

bool sameText(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether the calls Wine makes by path for `file`, opened as `name` in `folder`, reach them
// still (see above); always true elsewhere, where they are made through the handles.
bool namesLeadTo(HANDLE folder, HANDLE file, const std::wstring& name) {
    if (!runsUnderWine()) {
        return true;
    }
    const std::optional<std::wstring> folderPath = recordedPathOf(folder);
    if (!folderPath) {
        return false;
    }
    DWORD error = 0;
    const Handle again =
        openIn(nullptr, *folderPath, FILE_READ_ATTRIBUTES, kShareWithEveryone, FILE_OPEN, 0, error);
    FileIdentity found{};
    FileIdentity opened{};
    if (!again.valid() || !identityOf(again.get(), found) || !identityOf(folder, opened) ||
        found != opened) {
        return false;
    }
    const std::optional<std::wstring> filePath = recordedPathOf(file);
    return filePath && sameText(*filePath, *folderPath + L"\\" + name);
}

// ---- Files in an open folder ----

// `name` in `folder` opened for its attributes, shared with everyone; it asks for no access to
// the content, so no other program's sharing keeps it from opening.
Handle openForAttributes(HANDLE folder, const std::wstring& name, DWORD& error) {
    return openFileIn(folder, name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, error);
}

// The attributes of `name` in `folder`, or INVALID_FILE_ATTRIBUTES when it cannot be opened.
DWORD attributesIn(HANDLE folder, const std::wstring& name) {
    DWORD error = 0;
    const Handle file = openFileIn(folder, name, FILE_READ_ATTRIBUTES, error);
    DWORD attributes = 0;
    return file.valid() && attributesOf(file, attributes) ? attributes : INVALID_FILE_ATTRIBUTES;
}

// Renames `from` in `folder` to `to` there, or, with `kind` FileLinkInformation, gives it the
// second name `to`; replaces a file named `to` only if `replace`. Returns 0 or the Win32 error.
DWORD renameIn(HANDLE folder, const std::wstring& from, const std::wstring& to,
               FILE_INFORMATION_CLASS kind, bool replace, ULONG options = FILE_NON_DIRECTORY_FILE) {
    DWORD error = 0;
    // A rename asks for DELETE access; a second name for the attributes, as CreateHardLinkW does.
    const ACCESS_MASK access = kind == FileRenameInformation ? DELETE : FILE_WRITE_ATTRIBUTES;
    const Handle file = openIn(folder, from, access, kShareWithEveryone, FILE_OPEN, options, error);
    if (!file.valid()) {
        return error;
    }
    if (!namesLeadTo(folder, file.get(), from)) {
        return kNamesMoved;
    }
    return nameIn(file.get(), kind, folder, to, replace);
}

// Deletes `name` in `folder`, whose file is open as `file` (no longer read-only), and gives the
// file `attributes` through `file` once the name is deleted, for any other name it lives on
// under. The name goes when `file` is closed, or at once where the system deletes as POSIX
// systems do; either way the attributes are set through a handle that did not delete it.
// Returns 0 or the Win32 error.
DWORD deleteNameRestoring(HANDLE folder, const std::wstring& name, const Handle& file,
                          DWORD attributes) {
    DWORD error = 0;
    {
        const Handle deleting = openFileIn(folder, name, DELETE, error);
        if (deleting.valid()) {
            error = deleteOpened(deleting);
        }
    }
    setAttributesOf(file, attributes);
    return error;
}

// Deletes `name` in `folder`, never a folder, and a link there itself. A read-only file, which
// the system refuses to delete, has the attribute cleared through a handle of its own for the
// deletion only. Returns 0 or the Win32 error.
DWORD deleteIn(HANDLE folder, const std::wstring& name) {
    DWORD error = 0;
    {
        const Handle file = openFileIn(folder, name, DELETE, error);
        if (!file.valid()) {
            return error;
        }
        if (!namesLeadTo(folder, file.get(), name)) {
            return kNamesMoved;
        }
        error = deleteOpened(file);
        if (error != ERROR_ACCESS_DENIED) {
            return error;
        }
    }
    DWORD opening = 0;
    const Handle file = openForAttributes(folder, name, opening);
    DWORD attributes = 0;
    if (!file.valid() || !attributesOf(file, attributes) || !isReadOnly(attributes) ||
        !namesLeadTo(folder, file.get(), name)) {
        return error;
    }
    if (const DWORD cleared = setAttributesOf(file, withoutReadOnly(attributes)); cleared != 0) {
        return cleared;
    }
    return deleteNameRestoring(folder, name, file, attributes);
}

// A second name in `folder` for its file `name`, a staged name of its own; nothing, with the
// Win32 error in `error`, when none can be made (a file system without hard links among others).
std::optional<std::wstring> linkBeside(HANDLE folder, const std::wstring& name, DWORD& error) {
    error = ERROR_FILE_EXISTS;
    for (int attempt = 0;
         attempt < 100 && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
         ++attempt) {
        std::wstring second = nameBeside(NativePath(name)).filename().wstring();
        error = renameIn(folder, name, second, FileLinkInformation, false);
        if (error == 0) {
            return second;
        }
    }
    return std::nullopt;
}

// Renames `from` over `to` in `folder`, waiting for a program that holds either open.
DWORD renameOver(HANDLE folder, const std::wstring& from, const std::wstring& to) {
    return tryWhileBusy([&] { return renameIn(folder, from, to, FileRenameInformation, true); });
}

// Whether nothing keeps `name` in `folder` from being deleted or renamed over at the moment:
// another program may hold it open without sharing it for deletion.
bool canBeDeletedNow(HANDLE folder, const std::wstring& name) {
    DWORD error = 0;
    const Handle probe = openFileIn(folder, name, DELETE, error);
    if (!probe.valid()) {
        ::SetLastError(error);
    }
    return probe.valid();
}

// The native path of `name` in the folder of the staged file or target `beside`, for messages
// and for the length the system takes.
NativePath besides(const NativePath& beside, const std::wstring& name) {
    return folderOf(beside) / NativePath(name);
}

// Renames `from` over `name` in `folder`, whose file is open as `file`: a read-only file, which
// the system refuses to replace while it carries the attribute. The attribute is cleared through
// a handle for the rename and put back on the file it replaces, which lives on where it has
// another name (a hard link). No handle may be open on a file while a rename replaces it (Windows
// and Wine refuse the rename), so such a file is reached afterwards through a second name made
// beside the target for the while, which is deleted again. When the rename fails, the target
// keeps its own attributes.
void moveOverReadOnly(HANDLE folder, const std::wstring& from, Handle file, DWORD attributes,
                      const std::wstring& name, const NativePath& native,
                      const std::string& target) {
    const DWORD names = namesOf(file);
    if (names == 0) {
        fail(::GetLastError(), error_number::PathNotFound, "cannot replace", target, {&native});
    }
    DWORD error = 0;
    if (names > 1) {
        // No name of a file can be deleted while another program holds it without sharing its
        // deletion, so that program is waited for, as the rename would wait, before a second
        // name is made that could not be deleted again.
        error = tryWhileBusy(
            [&] { return canBeDeletedNow(folder, name) ? DWORD{0} : ::GetLastError(); });
        if (error != 0) {
            fail(error, error_number::PathNotFound, "cannot replace", target, {&native});
        }
    }
    error = setAttributesOf(file, withoutReadOnly(attributes));
    std::optional<std::wstring> secondName;
    if (error == 0 && names > 1) {
        secondName = linkBeside(folder, name, error);
    }
    if (error != 0) {
        setAttributesOf(file, attributes);
        fail(error, error_number::PathNotFound, "cannot replace", target, {&native});
    }
    file.close();
    error = renameOver(folder, from, name);
    if (secondName) {
        DWORD opening = 0;
        const Handle replaced = openForAttributes(folder, *secondName, opening);
        if (replaced.valid()) {
            deleteNameRestoring(folder, *secondName, replaced, attributes);
        }
    } else if (error != 0) {
        DWORD opening = 0;
        if (const Handle kept = openForAttributes(folder, name, opening); kept.valid()) {
            setAttributesOf(kept, attributes);
        }
    }
    if (error != 0) {
        const NativePath staged = besides(native, from);
        fail(error, error_number::PathNotFound, "cannot replace", target, {&staged, &native});
    }
}

// A new, empty temporary file beside `target`, in its open folder.
struct TemporaryFile {
    StagedFile staged;
    Handle handle;
};

TemporaryFile createIn(std::shared_ptr<const WindowsFolder> folder, const NativePath& target,
                       const std::string& path) {
    DWORD error = ERROR_FILE_EXISTS;
    NativePath name;
    for (int attempt = 0;
         attempt < 100 && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
         ++attempt) {
        name = nameBeside(target);
        Handle handle = openIn(folder->handle(), name.filename().wstring(), GENERIC_WRITE | DELETE,
                               0, FILE_CREATE, FILE_NON_DIRECTORY_FILE, error);
        if (handle.valid()) {
            return TemporaryFile{StagedFile{std::move(name), std::move(folder)}, std::move(handle)};
        }
    }
    try {
        fail(error, error_number::PathNotFound, "cannot write beside", path, {&name});
    } catch (const RuntimeError& failure) {
        if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) {
            throw FolderNotWritable(failure);
        }
        throw;
    }
}

// Fills a new temporary file beside `target`, in its open folder `folder`, by calling
// `fill(handle)`, flushes it to the disk, gives it the read-only attribute if `readOnly` and
// closes it. On any failure the temporary file is deleted.
template <typename Fill>
StagedFile stage(std::shared_ptr<const WindowsFolder> folder, const NativePath& target,
                 const std::string& path, bool readOnly, Fill fill) {
    TemporaryFile temp = createIn(std::move(folder), target, path);
    DWORD error = 0;
    try {
        fill(temp.handle);
        error = lastErrorUnless(::FlushFileBuffers(temp.handle.get()));
        if (error == 0 && readOnly) {
            error = setAttributesOf(temp.handle, FILE_ATTRIBUTE_READONLY);
        }
        if (error == 0) {
            error = lastErrorUnless(temp.handle.close());
        }
    } catch (const WriteFailure& failure) {
        error = failure.error;
    } catch (...) {
        if (temp.handle.valid()) {
            deleteOpened(temp.handle);
        }
        throw;
    }
    if (error != 0) {
        if (temp.handle.valid()) {
            deleteOpened(temp.handle);
        } else {
            deleteIn(openFolderOf(temp.staged, path)->handle(), nameOf(temp.staged));
        }
        fail(error, error_number::PathNotFound, "cannot write", path);
    }
    return std::move(temp.staged);
}

// A copy of the open file `source` beside `target` in `folder`. A replaced file keeps its own
// read-only attribute; a new one takes that of its source, `sourceAttributes`.
StagedFile stageCopyOfOpen(const Handle& source, DWORD sourceAttributes,
                           const std::string& sourcePath,
                           std::shared_ptr<const WindowsFolder> folder, const NativePath& target,
                           const std::string& targetPath) {
    const DWORD targetAttributes = attributesIn(folder->handle(), target.filename().wstring());
    const bool readOnly = isReadOnly(
        targetAttributes == INVALID_FILE_ATTRIBUTES ? sourceAttributes : targetAttributes);
    return stage(std::move(folder), target, targetPath, readOnly, [&](const Handle& to) {
        readAll(source, sourcePath,
                [&](const char* data, std::size_t size) { writeAll(to, data, size); });
    });
}

// Which sources a copy reads.
enum class SourceRule {
    // Any regular file: the target's own current version, kept beside it.
    Any,
    // A regular file (FileSystem::stageCopy()): one under its own name is read wherever the
    // folders of the player's layout lead; one that is a link itself only where it leads inside
    // its game folder.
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
    // A file under its own name is read wherever the folders of the player's layout lead; one
    // that is a link itself (asked of the open file) only where it leads inside its game folder.
    if (rule == SourceRule::PlainFileInsideGameFolder ||
        (rule == SourceRule::InsideGameFolder &&
         !held_folders::isUnderItsOwnName(source.get(), sourceNative))) {
        held_folders::refuseOutsideGameFolder(held, source.get(), sourceNative, sourcePath);
    }
    return stageCopyOfOpen(source, sourceAttributes, sourcePath, openFolderOf(target, targetPath),
                           target, targetPath);
}

// `name` in `folder`, an existing regular file (never a link), opened for reading as
// openForReading() opens a file by its path.
Handle openInForReading(HANDLE folder, const std::wstring& name, const std::string& path,
                        DWORD& attributes) {
    Handle handle(INVALID_HANDLE_VALUE);
    const DWORD error = tryWhileBusy([&] {
        DWORD opening = 0;
        handle = openFileIn(folder, name, GENERIC_READ, opening);
        return opening;
    });
    if (error != 0) {
        fail(error, error_number::FileNotFound, "cannot open", path);
    }
    if (::GetFileType(handle.get()) != FILE_TYPE_DISK) {
        refuseToRead(path, "not a regular file");
    }
    if (!attributesOf(handle, attributes)) {
        fail(::GetLastError(), error_number::FileNotFound, "cannot read", path);
    }
    if ((attributes & (FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        refuseToRead(path, "not a regular file");
    }
    return handle;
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

namespace {

// Reads into `buffer` until it is full or the file ends; returns how much it holds.
std::size_t readUpTo(const Handle& handle, const std::string& path, char* buffer,
                     std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        DWORD got = 0;
        if (!::ReadFile(handle.get(), buffer + filled, static_cast<DWORD>(size - filled), &got,
                        nullptr)) {
            fail(::GetLastError(), error_number::FileNotFound, "cannot read", path);
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    return filled;
}

}  // namespace

bool NativeFileSystem::sameContent(const std::string& first, const std::string& second) {
    const Handle a = openProgramFileForReading(first, m_foundFolders.get());
    const Handle b = openProgramFileForReading(second, m_foundFolders.get());
    LARGE_INTEGER firstSize{};
    LARGE_INTEGER secondSize{};
    if (!::GetFileSizeEx(a.get(), &firstSize)) {
        fail(::GetLastError(), error_number::FileNotFound, "cannot read", first);
    }
    if (!::GetFileSizeEx(b.get(), &secondSize)) {
        fail(::GetLastError(), error_number::FileNotFound, "cannot read", second);
    }
    if (firstSize.QuadPart != secondSize.QuadPart) {
        return false;
    }
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    std::vector<char> buffers(2 * kPiece);
    char* const fromFirst = buffers.data();
    char* const fromSecond = buffers.data() + kPiece;
    for (;;) {
        const std::size_t got = readUpTo(a, first, fromFirst, kPiece);
        // A file that changes while it is read may end at another place: still a difference.
        if (readUpTo(b, second, fromSecond, kPiece) != got ||
            !std::equal(fromFirst, fromFirst + got, fromSecond)) {
            return false;
        }
        if (got < kPiece) {
            return true;
        }
    }
}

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
    std::shared_ptr<const WindowsFolder> folder = openFolderOf(native, target);
    const bool readOnly = isReadOnly(attributesIn(folder->handle(), native.filename().wstring()));
    return stage(std::move(folder), native, target, readOnly,
                 [&](const Handle& to) { writeAll(to, bytes.data(), bytes.size()); });
}

bool NativeFileSystem::rewriteInPlace(const std::string& path, std::string_view bytes) {
    NativePath native;
    std::shared_ptr<const WindowsFolder> folder;
    try {
        native = targetFile(path, m_foundFolders.get());
        folder = openFolderOf(native, path);
    } catch (const RuntimeError&) {
        return false;  // no folder, or a folder under the name: no file to write in place
    }
    // Relative to its folder, never through a link: a link there is opened itself.
    const std::wstring name = native.filename().wstring();
    DWORD error = 0;
    const Handle handle =
        openFileIn(folder->handle(), name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, error);
    DWORD attributes = 0;
    FILE_STANDARD_INFO standard{};
    if (!handle.valid() || ::GetFileType(handle.get()) != FILE_TYPE_DISK ||
        !attributesOf(handle, attributes) ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                       FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY)) != 0 ||
        !::GetFileInformationByHandleEx(handle.get(), FileStandardInfo, &standard,
                                        sizeof standard) ||
        standard.NumberOfLinks != 1 ||
        standard.EndOfFile.QuadPart < static_cast<LONGLONG>(bytes.size()) ||
        !namesLeadTo(folder->handle(), handle.get(), name)) {
        return false;
    }
    OVERLAPPED atTheStart{};  // offset 0
    DWORD written = 0;
    if (!::WriteFile(handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     &atTheStart) ||
        written != bytes.size()) {
        const DWORD failure = ::GetLastError();
        fail(failure != 0 ? failure : ERROR_WRITE_FAULT, error_number::FileNotFound, "cannot write",
             path);
    }
    if (!::FlushFileBuffers(handle.get())) {
        fail(::GetLastError(), error_number::FileNotFound, "cannot write", path);
    }
    return true;
}

void NativeFileSystem::flush(const std::vector<StagedFile>& /*staged*/) {
    // Nothing left to do: stage() flushed each file before closing it, since a staged file may
    // carry the read-only attribute and could not be opened for writing again.
}

namespace {

// The name of the target that the staged file `staged` was made for, as it was spelled then.
std::wstring targetNameBeside(const StagedFile& staged, const std::string& target) {
    const std::string stagedName = programTextOf(staged.native.filename());
    const std::string_view name = staged_name::targetNameOf(stagedName);
    if (name.empty()) {
        throw RuntimeError(error_number::PathFileAccess,
                           quoted(target) + ": \"" + stagedName + "\" is no staged name");
    }
    return nativePathOf(name).wstring();
}

}  // namespace

std::optional<StagedFile> NativeFileSystem::keepCurrentVersion(const StagedFile& newVersion,
                                                               const std::string& target) {
    // In the folder the new version was staged in, as it was opened for it: a name on the way
    // that leads elsewhere since changes nothing.
    std::shared_ptr<const WindowsFolder> folder = openFolderOf(newVersion, target);
    const std::wstring name = targetNameBeside(newVersion, target);
    const NativePath native = besides(newVersion.native, name);
    DWORD attributes = 0;
    {
        DWORD error = 0;
        const Handle current = openFileIn(folder->handle(), name, FILE_READ_ATTRIBUTES, error);
        if (!current.valid() && error == ERROR_FILE_NOT_FOUND) {
            return std::nullopt;  // there is no current version to keep
        }
        if (!current.valid() || !attributesOf(current, attributes)) {
            fail(current.valid() ? ::GetLastError() : error, error_number::FileNotFound,
                 "cannot keep", target, {&native});
        }
    }
    // A second name for the current file costs nothing and survives the rename over it. A
    // copy of its own is kept instead of a file that a second name could not be removed from
    // again: a read-only file (clearing the attribute of one name clears it for the other) and
    // a file another program holds open without letting it be deleted (while it does, no name
    // of the file can be removed). So is a file on a file system without hard links (FAT).
    if (!isReadOnly(attributes) && canBeDeletedNow(folder->handle(), name)) {
        DWORD error = 0;
        if (std::optional<std::wstring> second = linkBeside(folder->handle(), name, error)) {
            return StagedFile{besides(native, *second), std::move(folder)};
        }
    }
    DWORD sourceAttributes = 0;
    const Handle source = openInForReading(folder->handle(), name, target, sourceAttributes);
    return stageCopyOfOpen(source, sourceAttributes, target, std::move(folder), native, target);
}

void NativeFileSystem::moveOver(const StagedFile& staged, const std::string& target) {
    // In the staged file's own folder, which is the target's: the folder's name is not
    // followed again.
    const NativePath native = targetFile(target, m_foundFolders.get());
    const std::shared_ptr<const WindowsFolder> folder = openFolderOf(staged, target);
    const std::wstring name = native.filename().wstring();
    {
        DWORD error = 0;
        Handle current = openForAttributes(folder->handle(), name, error);
        DWORD attributes = 0;
        if (current.valid() && attributesOf(current, attributes) && isReadOnly(attributes) &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            if (!namesLeadTo(folder->handle(), current.get(), name)) {
                fail(kNamesMoved, error_number::PathNotFound, "cannot replace", target);
            }
            moveOverReadOnly(folder->handle(), nameOf(staged), std::move(current), attributes, name,
                             native, target);
            return;
        }
    }
    if (const DWORD error = renameOver(folder->handle(), nameOf(staged), name); error != 0) {
        fail(error, error_number::PathNotFound, "cannot replace", target,
             {&staged.native, &native});
    }
}

bool NativeFileSystem::flushFolders(const std::vector<std::string>& targets) noexcept {
    std::set<NativePath> folders;
    try {
        for (const std::string& target : targets) {
            try {
                folders.insert(folderOf(targetFile(target, m_foundFolders.get())));
            } catch (const RuntimeError&) {
                // A folder that cannot be found has no rename to keep.
            }
        }
    } catch (...) {
        return false;  // no memory for the folders' names
    }
    // A rename by handle is in the folder's entries once it returns; flushing the folder, which
    // takes a handle that may add files to it, makes its entries reach the disk.
    bool flushed = true;
    for (const NativePath& folder : folders) {
        const Handle handle(::CreateFileW(folder.c_str(), FILE_ADD_FILE | SYNCHRONIZE,
                                          kShareWithEveryone, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        const DWORD error =
            handle.valid() ? lastErrorUnless(::FlushFileBuffers(handle.get())) : ::GetLastError();
        // A file system that has no flush of its own for a folder (ERROR_INVALID_FUNCTION) has
        // nothing to flush.
        flushed = flushed && (error == 0 || error == ERROR_INVALID_FUNCTION);
    }
    return flushed;
}

bool NativeFileSystem::isStaged(const StagedFile& staged) noexcept {
    try {
        const std::shared_ptr<const WindowsFolder> folder =
            openFolderOf(staged, programTextOf(staged.native));
        DWORD error = 0;
        return openFileIn(folder->handle(), nameOf(staged), FILE_READ_ATTRIBUTES, error).valid();
    } catch (...) {
        return true;  // not known to be gone
    }
}

void NativeFileSystem::removeFile(const std::string& target) {
    const NativePath native = targetFile(target, m_foundFolders.get());
    const std::shared_ptr<const WindowsFolder> folder = openFolderOf(native, target);
    const std::wstring name = native.filename().wstring();
    const DWORD error = tryWhileBusy([&] { return deleteIn(folder->handle(), name); });
    if (error != 0 && error != ERROR_FILE_NOT_FOUND) {
        fail(error, error_number::FileNotFound, "cannot remove", target, {&native});
    }
}

void NativeFileSystem::discard(const StagedFile& staged) noexcept {
    try {
        const std::shared_ptr<const WindowsFolder> folder =
            openFolderOf(staged, programTextOf(staged.native));
        tryWhileBusy([&] { return deleteIn(folder->handle(), nameOf(staged)); });
    } catch (...) {
        // Never fails: what cannot be found is not there to delete.
    }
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
        WIN32_FIND_DATAW entry{};
        const HANDLE search = ::FindFirstFileW(stagedNamesPattern(native).c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) {
            return;
        }
        // The names found are each opened again in the folder opened here, where they must be
        // regular files still. Not through a link: what a killed run left is deleted only in a
        // folder of the game's own, never in one a link leads to, which may lie anywhere (and
        // may have been put in the folder's place a moment ago). A mod folder the player linked
        // elsewhere keeps its leftovers, hidden files that harm nothing.
        const std::shared_ptr<const WindowsFolder> folder = openOwnFolderOf(native);
        if (!folder) {
            ::FindClose(search);
            return;
        }
        do {
            const std::wstring name(static_cast<const wchar_t*>(entry.cFileName));
            if (!staged_name::isStagedNameOf(targetName, programTextOf(NativePath(name)))) {
                continue;
            }
            const DWORD attributes = attributesIn(folder->handle(), name);
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
                deleteIn(folder->handle(), name);
            }
        } while (::FindNextFileW(search, &entry));
        ::FindClose(search);
    } catch (...) {
        // A folder that cannot be found or read holds nothing to delete.
    }
}

std::vector<std::string> NativeFileSystem::stagedNamesOf(const std::string& target) noexcept {
    std::vector<std::string> names;
    try {
        const std::optional<NativePath> located = targetWithLeftovers(target, m_foundFolders.get());
        if (!located) {
            return names;
        }
        const NativePath& native = *located;
        const std::string targetName = programTextOf(native.filename());
        WIN32_FIND_DATAW entry{};
        const HANDLE search = ::FindFirstFileW(stagedNamesPattern(native).c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) {
            return names;
        }
        // The names found are each looked at again in the folder opened here, where they must
        // be regular files still.
        const std::shared_ptr<const WindowsFolder> folder = openFolderOf(native, target);
        do {
            const std::wstring name(static_cast<const wchar_t*>(entry.cFileName));
            const std::string text = programTextOf(NativePath(name));
            if (!staged_name::isStagedNameOf(targetName, text)) {
                continue;
            }
            const DWORD attributes = attributesIn(folder->handle(), name);
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
                names.push_back(text);
            }
        } while (::FindNextFileW(search, &entry));
        ::FindClose(search);
    } catch (...) {
        names.clear();  // a folder that cannot be found or read holds none
    }
    return names;
}

StagedFile NativeFileSystem::stagedFileNamed(const std::string& target, std::string_view name) {
    // The folder as the commit found it: a link on the way, such as a mod folder moved to
    // another disk and linked back, is followed here, once; whether it is the folder the
    // journal was written in is for the caller to check.
    const NativePath native = targetFile(target, m_foundFolders.get());
    return StagedFile{folderOf(native) / nativePathOf(name), openFolderOf(native, target)};
}

FileIdentity NativeFileSystem::folderIdentityOf(const StagedFile& staged) {
    const std::string path = programTextOf(staged.native);
    FileIdentity identity{};
    if (!identityOf(openFolderOf(staged, path)->handle(), identity)) {
        fail(::GetLastError(), error_number::PathNotFound, "cannot look at the folder of", path);
    }
    return identity;
}

std::optional<FileFacts> NativeFileSystem::factsOf(const StagedFile& staged) noexcept {
    try {
        const std::shared_ptr<const WindowsFolder> folder =
            openFolderOf(staged, programTextOf(staged.native));
        const std::wstring name = nameOf(staged);
        DWORD error = 0;
        const Handle handle = openFileIn(folder->handle(), name, FILE_READ_ATTRIBUTES, error);
        FileIdentity identity{};
        BY_HANDLE_FILE_INFORMATION info{};
        if (!handle.valid() || ::GetFileType(handle.get()) != FILE_TYPE_DISK ||
            !identityOf(handle.get(), identity, &info) ||
            (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                                      FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
            !namesLeadTo(folder->handle(), handle.get(), name)) {
            return std::nullopt;
        }
        return FileFacts{
            identity, (std::uint64_t{info.nFileSizeHigh} << 32) | std::uint64_t{info.nFileSizeLow},
            (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                std::uint64_t{info.ftLastWriteTime.dwLowDateTime}};
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

// Renames `name` in `folder` to `name` + `suffix` (+ "-2", ...), never replacing a file; the
// ending it took, or nothing with the error in `error` and the last name tried in `newName`.
// `options` tells what it may be: FILE_NON_DIRECTORY_FILE for a file, 0 for anything.
std::optional<std::string> renameAside(HANDLE folder, const std::wstring& name,
                                       std::string_view suffix, ULONG options, DWORD& error,
                                       std::wstring& newName) {
    error = ERROR_ALREADY_EXISTS;
    for (int attempt = 1;
         attempt <= 100 && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS);
         ++attempt) {
        std::string ending(suffix);
        if (attempt > 1) {
            ending += "-" + std::to_string(attempt);
        }
        newName = name + nativePathOf(ending).wstring();
        error = renameIn(folder, name, newName, FileRenameInformation, false, options);
        if (error == 0) {
            return ending;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string NativeFileSystem::setAside(const std::string& path, std::string_view suffix) {
    // Whatever is there, a folder too: it is only renamed, never opened for its content.
    const ResolvedPath resolved = resolveProgramPath(path);
    if (resolved.status != ResolvedPath::Status::Found) {
        failLookup(resolved, path);
    }
    const std::shared_ptr<const WindowsFolder> folder = openFolderOf(resolved.native, path);
    DWORD error = 0;
    std::wstring newName;
    if (const std::optional<std::string> ending = renameAside(
            folder->handle(), resolved.native.filename().wstring(), suffix, 0, error, newName)) {
        return path + *ending;
    }
    const NativePath tried = besides(resolved.native, newName);
    fail(error, error_number::FileNotFound, "cannot rename", path, {&tried, &resolved.native});
}

StagedFile NativeFileSystem::siblingOf(const StagedFile& staged, std::string_view name) {
    return StagedFile{folderOf(staged.native) / nativePathOf(name), staged.folder};
}

void NativeFileSystem::moveAside(const StagedFile& file, std::string_view suffix) {
    const std::string path = programTextOf(file.native);
    const std::shared_ptr<const WindowsFolder> folder = openFolderOf(file, path);
    DWORD error = 0;
    std::wstring newName;
    if (!renameAside(folder->handle(), nameOf(file), suffix, FILE_NON_DIRECTORY_FILE, error,
                     newName)) {
        const NativePath tried = besides(file.native, newName);
        fail(error, error_number::FileNotFound, "cannot rename", path, {&tried, &file.native});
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

// Read access is enough for LockFileEx, and the lock file is never written: a player who may
// not write the file setup made (only create and replace files in cons) can still lock it.
constexpr DWORD kLockAccess = GENERIC_READ;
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
