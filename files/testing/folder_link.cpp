/*
 * Makes, swaps in, recognises and removes links to folders, with one set of functions for POSIX
 * systems and one for Windows. The Windows set asks runsUnderWine() on each change: on real
 * Windows it writes a junction through the Win32 API, under Wine it hands a shell command to
 * runUnderWine(). Those commands run on their own, so each comes with a test of the file
 * attributes that tells when its result has appeared.
 */
#include "files/testing/folder_link.h"

#include <stdexcept>
#include <string>

#ifdef _WIN32
#include "files/windows_api.h"

#include <winioctl.h>

#include <cstring>
#include <vector>
#endif

namespace fs = std::filesystem;

namespace files::test_support {

#ifndef _WIN32

void makeFolderLink(const fs::path& link, const fs::path& target) {
    fs::create_directory_symlink(target, link);
}

void swapForFolderLink(const fs::path& folder, const fs::path& movedTo, const fs::path& target) {
    // The rename comes first because the link takes over the name `folder`, which must be free by
    // then.
    fs::rename(folder, movedTo);
    fs::create_directory_symlink(target, folder);
}

bool isFolderLink(const fs::path& path) {
    return fs::is_symlink(path);
}

void removeFolderLink(const fs::path& link) {
    if (fs::is_symlink(link)) {
        fs::remove(link);
    }
}

#else

namespace {

// Wine's ntdll.dll exports this function and the one of Windows does not.
bool runsUnderWine() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The Linux path Wine gives a Windows path, in single quotes for /bin/sh.
std::string quotedUnixPath(const fs::path& path) {
    using UnixFileName = char*(__cdecl*)(const wchar_t*);
    // Looked up at run time, since a direct import would keep the program from starting on real
    // Windows, where kernel32.dll has no such function.
    const auto unixFileName = reinterpret_cast<UnixFileName>(  // NOLINT(*-reinterpret-cast)
        reinterpret_cast<void*>(                               // NOLINT(*-reinterpret-cast)
            ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unixFileName != nullptr ? unixFileName(fs::absolute(path).c_str()) : nullptr;
    if (name == nullptr) {
        throw std::runtime_error("no Linux path for " + path.string());
    }
    std::string quoted = "'" + std::string(name) + "'";
    ::HeapFree(::GetProcessHeap(), 0, name);
    return quoted;
}

// Runs `command` with /bin/sh and waits until `done()`: Wine starts a Linux program without a
// handle to wait for.
template <typename Done>
void runUnderWine(const std::string& command, Done done) {
    // The double quotes keep the command one argument of -c, while the single quotes inside it are
    // left for the shell. CreateProcessW may write to its command line, hence a string of our own
    // and data().
    std::wstring line = L"/bin/sh -c \"" + std::wstring(command.begin(), command.end()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        throw std::runtime_error("cannot start /bin/sh under Wine");
    }
    // A failed command shows itself by done() staying false through 30,000 sleeps of at least 1 ms
    // each; its exit status is not looked at.
    for (int tries = 0; !done(); ++tries) {
        if (tries == 30'000) {  // half a minute: the command failed
            throw std::runtime_error("/bin/sh did not do: " + command);
        }
        ::Sleep(1);
    }
}

DWORD attributesOf(const fs::path& path) {
    return ::GetFileAttributesW(path.c_str());
}

bool isLinkUnderWine(const fs::path& path) {
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A junction in the empty folder `link`, leading to `target`.
void makeJunction(const fs::path& link, const fs::path& target) {
    if (!::CreateDirectoryW(link.c_str(), nullptr)) {
        throw std::runtime_error("cannot create " + link.string());
    }
    // Backup semantics are what lets CreateFileW open a folder at all. A failed open is not
    // reported here: it leaves `made` false below, so both failures share one clean-up.
    const HANDLE folder =
        ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    const std::wstring substitute = L"\\??\\" + fs::absolute(target).wstring();
    const std::wstring print = fs::absolute(target).wstring();
    // REPARSE_DATA_BUFFER of a mount point: tag, data length, reserved, then the substitute
    // and print names' offsets and lengths, then both names with their terminating nulls.
    const std::size_t names = (substitute.size() + print.size() + 2) * sizeof(wchar_t);
    // 8 bytes of header, 8 for the four offsets and lengths, then the names. For the target C:\t
    // the substitute name has 8 characters and the print name 4, so the names take (8 + 4 + 2) * 2
    // = 28 bytes and the buffer 44.
    std::vector<unsigned char> buffer(8 + 8 + names);
    const auto put16 = [&](std::size_t at, std::size_t value) {
        const auto word = static_cast<WORD>(value);
        std::memcpy(buffer.data() + at, &word, sizeof word);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, sizeof tag);
    // The data length leaves out the 8 bytes of header. Offsets count from the start of the names,
    // and lengths leave out the terminating nulls: for C:\t that gives 36, then 0 and 16 for the
    // substitute name, 18 and 8 for the print name.
    put16(4, buffer.size() - 8);
    put16(8, 0);
    put16(10, substitute.size() * sizeof(wchar_t));
    put16(12, (substitute.size() + 1) * sizeof(wchar_t));
    put16(14, print.size() * sizeof(wchar_t));
    std::memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
    std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
                (print.size() + 1) * sizeof(wchar_t));
    DWORD returned = 0;
    const bool made =
        folder != INVALID_HANDLE_VALUE &&
        ::DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(),
                          static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
    if (folder != INVALID_HANDLE_VALUE) {
        ::CloseHandle(folder);
    }
    // The handle is closed by now, as it was opened without sharing and would keep the folder from
    // being removed. Removing it leaves no plain folder behind where a link was asked for.
    if (!made) {
        ::RemoveDirectoryW(link.c_str());
        throw std::runtime_error("cannot make a junction " + link.string());
    }
}

}  // namespace

void makeFolderLink(const fs::path& link, const fs::path& target) {
    if (!runsUnderWine()) {
        makeJunction(link, target);
        return;
    }
    runUnderWine("ln -s " + quotedUnixPath(target) + " " + quotedUnixPath(link),
                 [&] { return isLinkUnderWine(link); });
}

void swapForFolderLink(const fs::path& folder, const fs::path& movedTo, const fs::path& target) {
    if (!runsUnderWine()) {
        fs::rename(folder, movedTo);
        makeJunction(folder, target);
        return;
    }
    // With && the link is made only once the folder has moved away; otherwise ln would put it
    // inside the folder. Waiting for `folder` to become a link therefore covers both steps.
    runUnderWine("mv " + quotedUnixPath(folder) + " " + quotedUnixPath(movedTo) + " && ln -s " +
                     quotedUnixPath(target) + " " + quotedUnixPath(folder),
                 [&] { return isLinkUnderWine(folder); });
}

bool isFolderLink(const fs::path& path) {
    // The attributes are those of the link itself, not of its target. Both bits are needed, as a
    // link to a file is a reparse point too.
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

void removeFolderLink(const fs::path& link) {
    if (!isFolderLink(link)) {
        return;
    }
    if (!runsUnderWine()) {
        ::RemoveDirectoryW(link.c_str());  // a junction's folder, not what it leads to
        return;
    }
    runUnderWine("rm " + quotedUnixPath(link),
                 [&] { return attributesOf(link) == INVALID_FILE_ATTRIBUTES; });
}

#endif

}  // namespace files::test_support
