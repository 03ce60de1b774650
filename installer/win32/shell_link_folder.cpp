/*
 * Reads and writes Start menu shortcuts through the shell's COM objects. Looking at a shortcut
 * first checks the file's attributes and only then lets the shell load it; writing one fills a new
 * link, saves it under a staged name and renames that over the target. Both start COM for the one
 * call and throw files::RuntimeError on failure, while a shortcut that does not exist is a normal,
 * empty answer. The folder is settled in the constructor and shared by both.
 */
#include "installer/win32/shell_link_folder.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "files/runtime_error.h"
#include "files/staged_name.h"
#include "files/windows_api.h"

// After windows_api.h: the COM and shell declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

namespace installer::win32 {
namespace {

// A shortcut is a small file; anything longer is not read as one.
constexpr DWORD kMaxShortcutBytes = 64 * 1024;

[[noreturn]] void fail(int number, const std::string& detail) {
    throw files::RuntimeError(number, detail);
}

// Eight hex digits after "0x", as in 0x80070005 for E_ACCESSDENIED: 10 characters and a NUL,
// within the 16 of the buffer.
std::string hresultText(HRESULT result) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "0x%08lX", static_cast<unsigned long>(result));
    return text.data();
}

// COM for the calls of one operation, on this thread.
class ComApartment final {
  public:
    ComApartment() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        // S_FALSE, COM already initialised on this thread, counts as success and must be balanced
        // as well. A failed call, such as one for a thread in another mode, took no reference and
        // must not be balanced.
        if (SUCCEEDED(m_result)) {
            CoUninitialize();
        }
    }

  private:
    HRESULT m_result;
};

// A COM interface pointer, released when it goes.
template <typename Interface>
class ComPointer final {
  public:
    ComPointer() = default;
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    ~ComPointer() {
        if (m_pointer != nullptr) {
            m_pointer->Release();
        }
    }

    Interface* operator->() const { return m_pointer; }
    // For calls that return an interface through a void**. It overwrites the pointer without
    // releasing it, so use it only while the pointer is still null.
    void** out() { return reinterpret_cast<void**>(&m_pointer); }

  private:
    Interface* m_pointer = nullptr;
};

// A new shell link and its IPersistFile.
struct ShellLink {
    ComPointer<IShellLinkA> link;
    ComPointer<IPersistFile> file;
};

// Fills both pointers or throws. The two are interfaces of one object, so what is set through link
// is what file saves, and what file loads is what link reports.
void makeShellLink(ShellLink& shellLink) {
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IShellLinkA, shellLink.link.out());
    if (SUCCEEDED(result)) {
        result = shellLink.link->QueryInterface(IID_IPersistFile, shellLink.file.out());
    }
    if (FAILED(result)) {
        fail(files::error_number::PathFileAccess,
             "the shell makes no shortcut (" + hresultText(result) + ")");
    }
}

std::wstring wide(const std::string& text) {
    // The length -1 makes the count include the NUL: "a.lnk" gives 6, and the resize below drops
    // the last one. If the conversion fails, length is 0 and the result is an empty string.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring result(length > 0 ? static_cast<std::size_t>(length) : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, result.data(), length);
    result.resize(result.size() - 1);
    return result;
}

// `path` made absolute against the working directory, as a shortcut holds it.
std::string absolute(const std::string& path) {
    std::array<char, 1024> full{};
    const DWORD length =
        GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // When the path fits, the result is its length without the NUL; when it does not, it is the
    // size needed. One comparison therefore catches both, and the longest path accepted has 1023
    // characters.
    if (length == 0 || length >= full.size()) {
        fail(files::error_number::BadFileName, "\"" + path + "\" is no path a shortcut can hold");
    }
    return {full.data(), length};
}

}  // namespace

ShellLinkFolder::ShellLinkFolder() {
    std::array<char, MAX_PATH> folder{};
    // On failure m_location stays empty, which replace tests for before it writes.
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS | CSIDL_FLAG_CREATE, nullptr,
                                   SHGFP_TYPE_CURRENT, folder.data()))) {
        m_location = folder.data();
    }
}

std::optional<std::string> ShellLinkFolder::descriptionOf(const std::string& name) {
    const std::string path = m_location + "\\" + name;
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes) == 0) {
        const DWORD error = GetLastError();
        // A missing file and a missing folder both mean that there is no shortcut yet. Any other
        // error throws, so that a file which merely cannot be examined is not taken for an absent
        // one.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return std::nullopt;
        }
        fail(files::error_number::PathFileAccess,
             "it cannot be looked at (error " + std::to_string(error) + ")");
    }
    if ((attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        fail(files::error_number::PathFileAccess, "it is a folder");
    }
    // The attributes are those of the link itself, not of what it points to, so a symbolic link is
    // recognised before the shell would follow it.
    if ((attributes.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        fail(files::error_number::PathFileAccess, "it is a link");
    }
    // nFileSizeHigh holds the upper 32 bits of the size, so it must be zero before the low half
    // means anything. Exactly 65536 bytes still passes.
    if (attributes.nFileSizeHigh != 0 || attributes.nFileSizeLow > kMaxShortcutBytes) {
        fail(files::error_number::PathFileAccess, "it is too long for a shortcut");
    }
    // Declared before shellLink so that it is destroyed after it: the interfaces must be released
    // before CoUninitialize.
    const ComApartment com;
    ShellLink shellLink;
    makeShellLink(shellLink);
    const HRESULT result = shellLink.file->Load(wide(path).c_str(), STGM_READ);
    if (FAILED(result)) {
        fail(files::error_number::PathFileAccess,
             "it is no shortcut (" + hresultText(result) + ")");
    }
    std::array<char, INFOTIPSIZE> description{};
    if (FAILED(shellLink.link->GetDescription(description.data(),
                                              static_cast<int>(description.size())))) {
        // An empty text, not nullopt: the shortcut exists, only its description could not be had.
        return std::string();
    }
    return std::string(description.data());
}

void ShellLinkFolder::replace(const std::string& name, const Shortcut& shortcut) {
    if (m_location.empty()) {
        fail(files::error_number::PathNotFound, "the shell names no Start menu folder");
    }
    const std::string target = m_location + "\\" + name;
    // One staged name, so that a run killed half-way leaves one file, which the next replaces.
    const std::string staged = m_location + "\\" + files::staged_name::prefixFor(name) + "newlnk";
    // Both paths are resolved before COM starts or a file is made, so a path that cannot be held
    // throws with nothing to tidy up.
    const std::string program = absolute(shortcut.target);
    const std::string folder = absolute(shortcut.workingFolder);

    const ComApartment com;
    ShellLink shellLink;
    makeShellLink(shellLink);
    // Each step runs only if the one before succeeded, so result keeps the first failure for the
    // message below.
    HRESULT result = shellLink.link->SetPath(program.c_str());
    if (SUCCEEDED(result)) {
        result = shellLink.link->SetWorkingDirectory(folder.c_str());
    }
    if (SUCCEEDED(result)) {
        result = shellLink.link->SetDescription(shortcut.description.c_str());
    }
    if (SUCCEEDED(result)) {
        // Index 0 is the first icon in the program's own file.
        result = shellLink.link->SetIconLocation(program.c_str(), 0);
    }
    if (SUCCEEDED(result)) {
        result = shellLink.link->SetShowCmd(SW_SHOWNORMAL);
    }
    if (SUCCEEDED(result)) {
        result = shellLink.file->Save(wide(staged).c_str(), TRUE);
    }
    if (FAILED(result)) {
        // Removes whatever Save may have left under the staged name; the target has not been
        // touched yet.
        DeleteFileA(staged.c_str());
        const int number = result == E_ACCESSDENIED ? files::error_number::PermissionDenied
                                                    : files::error_number::PathFileAccess;
        fail(number, "the shell could not save it (" + hresultText(result) + ")");
    }
    // Staged and target names lie in the same folder, so this is a rename within one volume and
    // not a copy.
    if (MoveFileExA(staged.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        // Taken before DeleteFileA, which may set the last error itself.
        const DWORD error = GetLastError();
        DeleteFileA(staged.c_str());
        fail(error == ERROR_ACCESS_DENIED ? files::error_number::PermissionDenied
                                          : files::error_number::PathFileAccess,
             "it cannot be put in place (error " + std::to_string(error) + ")");
    }
}

}  // namespace installer::win32
