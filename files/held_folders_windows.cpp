// FileSystem::holdFolder() on Windows: a folder opened once and held open without sharing its
// deletion, so that nobody can rename it, delete it or put a junction in its place while it is
// held, and every path through it keeps leading to it. Also where a copy's source may lie.
#include "files/held_folders_windows.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_system.h"
#include "files/native_file_system.h"
#include "files/native_lookup.h"
#include "files/native_text.h"
#include "files/program_path.h"
#include "files/runtime_error.h"

namespace files {
namespace {

bool equalIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Whether the path `inner` is `outer` or lies in it, without regard to case.
bool liesIn(std::wstring_view inner, std::wstring_view outer) {
    if (outer.empty() || inner.size() < outer.size() ||
        !equalIgnoringCase(inner.substr(0, outer.size()), outer)) {
        return false;
    }
    return inner.size() == outer.size() || isSeparator(outer.back()) ||
           isSeparator(inner[outer.size()]);
}

// The path the system knows an open file or folder by, every link and junction on the way
// resolved ("\\?\C:\Games\Mods"); nothing when it cannot tell.
std::optional<std::wstring> finalPathOf(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length =
            ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return std::nullopt;
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
    return std::nullopt;
}

// A final path as the player knows it, for messages: without the "\\?\" in front.
std::string shownFinalPath(const std::wstring& path) {
    std::wstring_view shown = path;
    if (shown.substr(0, 8) == L"\\\\?\\UNC\\") {
        return "\\" + programTextOf(NativePath(std::wstring(shown.substr(7))));
    }
    if (shown.substr(0, 4) == L"\\\\?\\") {
        shown.remove_prefix(4);
    }
    return programTextOf(NativePath(std::wstring(shown)));
}

constexpr DWORD kShareWithEveryone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A folder opened to be asked where it lies; INVALID_HANDLE_VALUE when it cannot be.
HANDLE openFolderToAsk(const NativePath& folder) {
    return ::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, kShareWithEveryone, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::optional<std::wstring> finalPathOfFolder(const NativePath& folder) {
    const HANDLE handle = openFolderToAsk(folder);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::optional<std::wstring> path = finalPathOf(handle);
    ::CloseHandle(handle);
    return path;
}

}  // namespace

// The folders held, outermost first.
class HeldFolders final {
  public:
    struct Folder {
        NativePath native;
        HANDLE handle = INVALID_HANDLE_VALUE;
    };

    // The outermost folder held that `native` lies in (or is), or null.
    const Folder* outermostHolding(const NativePath& native) const {
        const auto it = std::find_if(m_folders.begin(), m_folders.end(), [&](const Folder& folder) {
            return liesIn(native.native(), folder.native.native());
        });
        return it == m_folders.end() ? nullptr : &*it;
    }

    void add(Folder folder) { m_folders.push_back(std::move(folder)); }
    void remove(HANDLE handle) {
        m_folders.erase(
            std::remove_if(m_folders.begin(), m_folders.end(),
                           [&](const Folder& folder) { return folder.handle == handle; }),
            m_folders.end());
    }

  private:
    std::vector<Folder> m_folders;
};

namespace held_folders {

bool isUnderItsOwnName(HANDLE handle, const NativePath& native) {
    const std::optional<std::wstring> opened = finalPathOf(handle);
    const NativePath parent = native.has_parent_path() ? native.parent_path() : NativePath(L".");
    const std::optional<std::wstring> folder = finalPathOfFolder(parent);
    if (!opened || !folder || folder->empty()) {
        return false;
    }
    std::wstring expected = *folder;
    if (!isSeparator(expected.back())) {
        expected += L'\\';
    }
    expected += native.filename().native();
    return equalIgnoringCase(*opened, expected);
}

void refuseOutsideGameFolder(const HeldFolders* held, HANDLE source, const NativePath& native,
                             const std::string& path) {
    const HeldFolders::Folder* game = held != nullptr ? held->outermostHolding(native) : nullptr;
    const std::optional<std::wstring> folder =
        game != nullptr ? finalPathOf(game->handle) : finalPathOfFolder(NativePath(L"."));
    const std::optional<std::wstring> file = finalPathOf(source);
    if (!folder || !file) {
        throw LinkRefusal("cannot read " + native_lookup::quoted(path) +
                          ": the system cannot tell whether it lies inside the game folder");
    }
    if (!liesIn(*file, *folder) || file->size() == folder->size()) {
        throw LinkRefusal("cannot read " + native_lookup::quoted(path) + ": it leads to \"" +
                          shownFinalPath(*file) + "\", outside the game folder \"" +
                          shownFinalPath(*folder) + "\"");
    }
}

}  // namespace held_folders

namespace {

// Holds one folder of HeldFolders open, and the folders looked up once while it does.
class WindowsHeldFolder final : public HeldFolder {
  public:
    WindowsHeldFolder(std::shared_ptr<HeldFolders> held, HANDLE handle,
                      std::unique_ptr<FolderLookups> lookups)
        : m_held(std::move(held)), m_handle(handle), m_lookups(std::move(lookups)) {}
    WindowsHeldFolder(const WindowsHeldFolder&) = delete;
    WindowsHeldFolder& operator=(const WindowsHeldFolder&) = delete;
    WindowsHeldFolder(WindowsHeldFolder&&) = delete;
    WindowsHeldFolder& operator=(WindowsHeldFolder&&) = delete;
    ~WindowsHeldFolder() override {
        m_held->remove(m_handle);
        ::CloseHandle(m_handle);
    }

  private:
    std::shared_ptr<HeldFolders> m_held;
    HANDLE m_handle;
    std::unique_ptr<FolderLookups> m_lookups;
};

// The text that names the folder `path` in the paths inside it: without separators at its end.
std::string_view folderText(std::string_view path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) {
        path.remove_suffix(1);
    }
    return path;
}

[[noreturn]] void failToOpen(DWORD error, const std::string& path) {
    const int number =
        error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY
            ? error_number::PathNotFound
        : error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION
            ? error_number::PermissionDenied
            : error_number::PathFileAccess;
    throw RuntimeError(number, "cannot open the folder " + native_lookup::quoted(path) + " (code " +
                                   std::to_string(error) + ")");
}

}  // namespace

std::unique_ptr<HeldFolder> NativeFileSystem::holdFolder(const std::string& path, FolderLink link) {
    std::unique_ptr<FolderLookups> lookups = lookUpFoldersOnce();
    const ResolvedPath resolved = resolveProgramPath(path, m_foundFolders.get());
    if (resolved.status == ResolvedPath::Status::LastMissing) {
        throw RuntimeError(error_number::PathNotFound,
                           native_lookup::quoted(path) + " does not exist");
    }
    if (resolved.status != ResolvedPath::Status::Found) {
        native_lookup::failLookup(resolved, path);
    }
    // Not shared for deletion: while it is open, nobody can rename or delete the folder, or
    // put anything else in its place. Only a handle with access to the content holds others to
    // its sharing, hence FILE_LIST_DIRECTORY.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS |
                        (link == FolderLink::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE handle =
        ::CreateFileW(resolved.native.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failToOpen(::GetLastError(), path);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool isFolder = ::GetFileInformationByHandle(handle, &info) &&
                          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool isLink = link == FolderLink::Refuse && isFolder &&
                        ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
                         !held_folders::isUnderItsOwnName(handle, resolved.native));
    if (!isFolder || isLink) {
        ::CloseHandle(handle);
        if (isLink) {
            throw LinkRefusal(native_lookup::quoted(path) + " is a link to another place");
        }
        throw RuntimeError(error_number::PathNotFound,
                           native_lookup::quoted(path) + " is not a folder");
    }
    if (!m_heldFolders) {
        m_heldFolders = std::make_shared<HeldFolders>();
    }
    m_heldFolders->add({resolved.native, handle});
    m_foundFolders->remember(folderText(path), resolved.native);
    return std::make_unique<WindowsHeldFolder>(m_heldFolders, handle, std::move(lookups));
}

}  // namespace files
