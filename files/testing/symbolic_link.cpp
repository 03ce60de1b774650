/*
 * Makes a symbolic link for as long as an object lives: the constructor tries to create it and
 * records in m_made whether it is there, and the destructor removes only a link so recorded. On
 * Windows the system call is tried first; if no link appears, the host's own ln is run through
 * Wine, and m_byTheHost makes the destructor use rm in the same way. Elsewhere std::filesystem
 * does both.
 */
#include "files/testing/symbolic_link.h"

#include <system_error>
#include <utility>

#ifdef _WIN32
#include <string>

#include "files/windows_api.h"
#endif

namespace files::test_support {

#ifdef _WIN32
namespace {

// The host's path of a Windows path under Wine (kernel32's wine_get_unix_file_name), or empty
// elsewhere.
std::string hostPathOf(const std::filesystem::path& path) {
    using HostPathOf = char*(__cdecl*)(const wchar_t*);
    // The function is looked up at run time because only Wine's kernel32 exports it; linking to it
    // would keep the program from starting on Windows itself.
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the system's own type
    const auto hostPathOfName = reinterpret_cast<HostPathOf>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_unix_file_name")));
    if (hostPathOfName == nullptr) {
        return {};
    }
    char* host = hostPathOfName(path.wstring().c_str());
    if (host == nullptr) {
        return {};
    }
    std::string text(host);
    ::HeapFree(::GetProcessHeap(), 0, host);
    return text;
}

// Looks for the entry itself without following it, so a link whose target is gone still counts as
// there.
bool isThere(const std::filesystem::path& link) {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileW(link.wstring().c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::FindClose(search);
    return true;
}

// Runs a program of the host's (`program`, a path under Z:) with `command`, then waits until
// `link` is there or not, as `there` says: Wine starts such a program as a process of its own,
// which it cannot wait for, so what it does is waited for instead.
bool runOnTheHost(const wchar_t* program, const std::string& command,
                  const std::filesystem::path& link, bool there) {
    // CreateProcessW may write into its command line, so it needs a buffer of its own that can be
    // changed.
    std::wstring line(command.begin(), command.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        return false;
    }
    for (const HANDLE handle : {process.hThread, process.hProcess}) {
        if (handle != nullptr) {
            ::CloseHandle(handle);
        }
    }
    // Gives up after 400 sleeps of 25 ms, about 10 seconds.
    for (int tries = 0; tries < 400; ++tries) {
        if (isThere(link) == there) {
            return true;
        }
        ::Sleep(25);
    }
    return false;
}

std::string quotedForTheHost(const std::string& path) {
    return "\"" + path + "\"";
}

}  // namespace
#endif

SymbolicLink::SymbolicLink(const std::filesystem::path& target, std::filesystem::path link)
    : m_link(std::move(link)) {
#ifdef _WIN32
    constexpr DWORD kAllowUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    // Windows fixes at creation whether a link leads to a folder or a file, so the target is
    // looked at first.
    const DWORD kind = std::filesystem::is_directory(target) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
    // Success of the call alone is not enough: the link must also be found, or the host is tried.
    if (::CreateSymbolicLinkW(m_link.wstring().c_str(), target.wstring().c_str(),
                              kind | kAllowUnprivileged) &&
        isThere(m_link)) {
        m_made = true;
        return;
    }
    const std::string hostTarget = hostPathOf(target);
    const std::string hostLink = hostPathOf(m_link);
    if (hostTarget.empty() || hostLink.empty()) {
        return;
    }
    m_byTheHost = true;
    m_made = runOnTheHost(
        L"Z:\\bin\\ln",
        "/bin/ln -s -n -- " + quotedForTheHost(hostTarget) + " " + quotedForTheHost(hostLink),
        m_link, true);
#else
    std::error_code error;
    std::filesystem::create_symlink(target, m_link, error);
    m_made = !error;
#endif
}

SymbolicLink::~SymbolicLink() {
    if (!m_made) {
        return;
    }
#ifdef _WIN32
    if (m_byTheHost) {
        const std::string hostLink = hostPathOf(m_link);
        if (!hostLink.empty()) {
            runOnTheHost(L"Z:\\bin\\rm", "/bin/rm -f -- " + quotedForTheHost(hostLink), m_link,
                         false);
        }
        return;
    }
    // RemoveDirectoryW takes away a folder link without touching its target and fails on a file
    // link, which DeleteFileW then removes.
    if (!::RemoveDirectoryW(m_link.wstring().c_str())) {
        ::DeleteFileW(m_link.wstring().c_str());
    }
#else
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code error;
    std::filesystem::remove(m_link, error);
#endif
}

}  // namespace files::test_support
