/*
 * Loads a shortcut file through the shell and hands back its target, working folder and
 * description, independently of the class that writes shortcuts. COM is started and the interfaces
 * are released within the one call, so the caller needs no set-up. The result is complete or
 * absent: one failing step gives nullopt, with no word on which step it was.
 */
#pragma once

#include <array>
#include <optional>
#include <string>

#include "files/windows_api.h"

// After windows_api.h: the COM and shell declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

namespace installer::win32::test_support {

// What a shell link holds, as the shell reads it back.
struct ShellLinkFields {
    std::string target;
    std::string workingFolder;
    std::string description;
};

// Reads the shell link `path` through IShellLinkA and IPersistFile; nothing when it is none.
inline std::optional<ShellLinkFields> readShellLink(const std::string& path) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::optional<ShellLinkFields> fields;
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    // The && matters: link is used in the second call only after the first has set it.
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
        // The buffer includes the NUL, since -1 was passed as the length, and is handed on as a C
        // string.
        std::wstring widePath(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath.data(), length);
        std::array<char, 1024> target{};
        std::array<char, 1024> folder{};
        std::array<char, INFOTIPSIZE> description{};
        if (SUCCEEDED(file->Load(widePath.c_str(), STGM_READ)) &&
            SUCCEEDED(link->GetPath(target.data(), static_cast<int>(target.size()), nullptr,
                                    SLGP_RAWPATH)) &&
            SUCCEEDED(link->GetWorkingDirectory(folder.data(), static_cast<int>(folder.size()))) &&
            SUCCEEDED(
                link->GetDescription(description.data(), static_cast<int>(description.size())))) {
            fields = ShellLinkFields{target.data(), folder.data(), description.data()};
        }
    }
    // Both interfaces must be released before CoUninitialize; either may still be null if creation
    // failed.
    if (file != nullptr) {
        file->Release();
    }
    if (link != nullptr) {
        link->Release();
    }
    if (SUCCEEDED(com)) {
        // Only a successful CoInitializeEx is balanced, S_FALSE included.
        CoUninitialize();
    }
    return fields;
}

}  // namespace installer::win32::test_support
