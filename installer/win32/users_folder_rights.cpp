#include "installer/win32/users_folder_rights.h"

#include <string>

#include "files/native_text.h"
#include "files/runtime_error.h"
#include "files/windows_api.h"

// After windows_api.h: the access-control declarations.
#include <aclapi.h>
#include <sddl.h>

namespace installer::win32 {
namespace {

static_assert(kUsersFolderAccess == (FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE |
                                     DELETE | FILE_DELETE_CHILD));

constexpr DWORD kInherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

[[noreturn]] void fail(DWORD error, const std::string& what, const std::string& folder) {
    const int number = error == ERROR_ACCESS_DENIED || error == ERROR_PRIVILEGE_NOT_HELD
                           ? files::error_number::PermissionDenied
                       : error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                           ? files::error_number::PathNotFound
                           : files::error_number::PathFileAccess;
    throw files::RuntimeError(number, "cannot " + what + " \"" + folder + "\" (" +
                                          files::describeErrorNumber(number) + ", code " +
                                          std::to_string(error) + ")");
}

class Handle final {
  public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    Handle(Handle&& other) noexcept : m_handle(other.m_handle) {
        other.m_handle = INVALID_HANDLE_VALUE;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&&) = delete;
    ~Handle() {
        if (m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
        }
    }
    HANDLE get() const { return m_handle; }

  private:
    HANDLE m_handle;
};

template <typename Memory>
class LocalMemory final {
  public:
    LocalMemory() = default;
    LocalMemory(const LocalMemory&) = delete;
    LocalMemory& operator=(const LocalMemory&) = delete;
    ~LocalMemory() {
        if (m_memory != nullptr) {
            LocalFree(m_memory);
        }
    }
    Memory get() const { return m_memory; }
    Memory* out() { return &m_memory; }

  private:
    Memory m_memory = nullptr;
};

[[noreturn]] void refuseLink(const std::string& folder) {
    throw files::RuntimeError(files::error_number::PathFileAccess,
                              "\"" + folder +
                                  "\" is a link to another place: setup changes the rights of the "
                                  "game's own folders only");
}

// The folder itself, opened once for `access` without following a link; anything else in its
// place is refused. The name is looked at first too: Wine opens the folder that a link leads
// to even when asked not to, but shows the link by its name.
Handle openFolder(const std::string& folder, DWORD access) {
    const files::NativePath native = files::nativePathOf(folder);
    const DWORD named = GetFileAttributesW(native.c_str());
    if (named != INVALID_FILE_ATTRIBUTES && (named & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        refuseLink(folder);
    }
    Handle handle(CreateFileW(
        native.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (handle.get() == INVALID_HANDLE_VALUE) {
        fail(GetLastError(), "open the folder", folder);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle.get(), &info) == FALSE) {
        fail(GetLastError(), "look at the folder", folder);
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        refuseLink(folder);
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        throw files::RuntimeError(files::error_number::PathFileAccess,
                                  "\"" + folder + "\" is not a folder");
    }
    return handle;
}

// The local users group.
struct UsersSid {
    UsersSid() {
        DWORD size = sizeof(bytes);
        if (CreateWellKnownSid(WinBuiltinUsersSid, nullptr, bytes, &size) == FALSE) {
            fail(GetLastError(), "name the users group for", "the game's folders");
        }
    }
    PSID sid() { return static_cast<PSID>(bytes); }

    alignas(DWORD) unsigned char bytes[SECURITY_MAX_SID_SIZE]{};  // NOLINT: the system's layout
};

}  // namespace

void UsersFolderRights::letUsersChangeFiles(const std::string& folder) {
    const Handle handle = openFolder(folder, READ_CONTROL | WRITE_DAC);
    PACL current = nullptr;
    LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
    if (const DWORD error = GetSecurityInfo(handle.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                            nullptr, nullptr, &current, nullptr, descriptor.out());
        error != ERROR_SUCCESS) {
        fail(error, "read the rights of", folder);
    }
    UsersSid users;
    EXPLICIT_ACCESS_W entry{};
    entry.grfAccessPermissions = kUsersFolderAccess;
    entry.grfAccessMode = GRANT_ACCESS;
    entry.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    entry.Trustee.ptstrName = static_cast<LPWSTR>(users.sid());
    LocalMemory<PACL> changed;
    if (const DWORD error = SetEntriesInAclW(1, &entry, current, changed.out());
        error != ERROR_SUCCESS) {
        fail(error, "add the users group to the rights of", folder);
    }
    if (const DWORD error = SetSecurityInfo(handle.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                            nullptr, nullptr, changed.get(), nullptr);
        error != ERROR_SUCCESS) {
        fail(error, "change the rights of", folder);
    }
}

std::uint32_t inheritedUsersAccess(const std::string& folder) {
    const Handle handle = openFolder(folder, READ_CONTROL);
    PACL list = nullptr;
    LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
    if (const DWORD error = GetSecurityInfo(handle.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                            nullptr, nullptr, &list, nullptr, descriptor.out());
        error != ERROR_SUCCESS) {
        fail(error, "read the rights of", folder);
    }
    UsersSid users;
    std::uint32_t access = 0;
    for (DWORD i = 0; list != nullptr && i < list->AceCount; ++i) {
        void* ace = nullptr;
        if (GetAce(list, i, &ace) == FALSE) {
            continue;
        }
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE ||
            (header->AceFlags & kInherited) != kInherited) {
            continue;
        }
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if (EqualSid(static_cast<PSID>(&allowed->SidStart), users.sid()) != FALSE) {
            access |= allowed->Mask;
        }
    }
    return access;
}

}  // namespace installer::win32
