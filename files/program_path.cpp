#include "files/program_path.h"

#include <cctype>
#include <optional>
#include <system_error>
#include <vector>

#include "files/native_text.h"

#ifdef _WIN32
#include "files/windows_api.h"
#else
#include <filesystem>

namespace fs = std::filesystem;
#endif

namespace files {
namespace {

bool isSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    // On POSIX systems the programs' backslash and the native slash both separate.
    return c == '\\' || c == '/';
#endif
}

std::vector<std::string_view> splitComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            if (i > start) {
                parts.push_back(path.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return parts;
}

#ifdef _WIN32
// The first component of `rest`, removed from it; the separator after it stays.
std::string_view takeComponent(std::string_view& rest) {
    std::size_t end = 0;
    while (end < rest.size() && !isSeparator(rest[end])) {
        ++end;
    }
    const std::string_view component = rest.substr(0, end);
    rest.remove_prefix(end);
    return component;
}
#endif

#ifdef _WIN32

// What the look-up needs to know of an entry's type, named as std::filesystem::file_type's.
enum class EntryType { not_found, directory, symlink, regular };

// Whether `candidate` exists, and its type (NotFound when it could not be told). The file
// system itself finds a name in any case, so the candidate also gets the case of the stored
// name, so that a file replaced by a rename keeps the name it had. A name that cannot be
// looked at counts as missing: `error` is never set here.
bool entryExists(NativePath& candidate, EntryType& type, std::error_code& /*error*/) {
    type = EntryType::not_found;
    const std::wstring name = candidate.filename().wstring();
    if (!name.empty() && name.find_first_of(L"*?") == std::wstring::npos) {
        WIN32_FIND_DATAW entry{};
        const HANDLE search = ::FindFirstFileW(candidate.c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) {
            return false;
        }
        ::FindClose(search);
        candidate.replace_filename(NativePath(entry.cFileName));
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            type = EntryType::symlink;
        } else if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            type = EntryType::directory;
        } else {
            type = EntryType::regular;
        }
        return true;
    }
    // A name no search can take, or a root: asked directly.
    return ::GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Whether an entry of that type is a folder; a link (or a type not told) is asked again: a
// link to a folder carries the folder's attribute. `error` is never set here.
bool isFolder(const NativePath& candidate, EntryType type, std::error_code& /*error*/) {
    if (type == EntryType::directory) {
        return true;
    }
    if (type == EntryType::regular) {
        return false;
    }
    const DWORD attributes = ::GetFileAttributesW(candidate.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The entries of `folder` ("" for the working folder), by their names; none when it cannot be
// listed. `error` is never set here.
std::vector<FoundFolders::Entry> entriesIn(const NativePath& folder, std::error_code& /*error*/) {
    std::vector<FoundFolders::Entry> entries;
    const NativePath pattern = (folder.empty() ? NativePath(L".") : folder) / NativePath(L"*");
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return entries;
    }
    do {
        std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        std::string text = programTextOf(NativePath(name));
        entries.push_back({NativePath(std::move(name)), std::move(text)});
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return entries;
}

constexpr char kNativeSeparator = '\\';

#else

using EntryType = fs::file_type;

// Whether a failure to look at a name says that it is not there: no such name, or a file on
// the way that is no folder. Anything else (a name or path too long, no permission, a loop of
// links, an I/O error) leaves open whether it is.
bool saysMissing(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

// Whether `candidate` exists; `type` is what symlink_status() says it is (not_found when it
// could not be told). `error` receives why the system could not tell.
bool entryExists(fs::path& candidate, fs::file_type& type, std::error_code& error) {
    type = fs::file_type::not_found;
    std::error_code ec;
    const auto status = fs::symlink_status(candidate, ec);
    if (ec) {
        if (!saysMissing(ec)) {
            error = ec;
        }
        return false;
    }
    type = status.type();
    return type != fs::file_type::not_found;
}

// Whether an entry of that type is a folder; a link (or a type not told) is followed. `error`
// receives why the system could not tell; a link to nothing is no folder.
bool isFolder(const fs::path& candidate, fs::file_type type, std::error_code& error) {
    if (type == fs::file_type::directory) {
        return true;
    }
    if (type != fs::file_type::symlink && type != fs::file_type::not_found &&
        type != fs::file_type::unknown) {
        return false;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(candidate, ec);
    if (ec && !saysMissing(ec)) {
        error = ec;
    }
    return !ec && status.type() == fs::file_type::directory;
}

// The entries of `folder` ("" for the working folder), by their names. `error` receives why
// they could not all be read; a folder that is not there has none.
std::vector<FoundFolders::Entry> entriesIn(const fs::path& folder, std::error_code& error) {
    std::vector<FoundFolders::Entry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        fs::path name = it->path().filename();
        std::string text = programTextOf(name);
        entries.push_back({std::move(name), std::move(text)});
    }
    if (ec && !saysMissing(ec)) {
        error = ec;
    }
    return entries;
}

constexpr char kNativeSeparator = '/';

#endif

// What looking for a name finds: one entry, none, several that differ only by case, or nothing
// told, as the system could not look.
enum class Match { One, None, Several, Unknown };

// Looks for `name` in `folder` without regard to case; on One, `match` is the entry's path.
// With `found`, the folder is listed once and its entries taken from there afterwards. On
// Unknown, `error` says why the folder could not be listed.
Match findIgnoringCase(const NativePath& folder, std::string_view name, NativePath& match,
                       FoundFolders* found, std::error_code& error) {
    std::vector<FoundFolders::Entry> listed;
    if (found == nullptr) {
        listed = entriesIn(folder, error);
    }
    const std::vector<FoundFolders::Entry>& entries =
        found != nullptr ? found->entriesOf(folder, &error) : listed;
    if (error) {
        return Match::Unknown;
    }
    int matches = 0;
    for (const FoundFolders::Entry& entry : entries) {
        if (equalsIgnoringCase(entry.text, name)) {
            ++matches;
            match = folder / entry.name;
        }
    }
    if (matches == 0) {
        return Match::None;
    }
    return matches == 1 ? Match::One : Match::Several;
}

// The root a program path starts from, taken off the front of `rest`: on Windows a drive
// ("C:") or a share ("\\server\share"), then the native separator if the path goes on from
// the top. Empty for a path relative to the working folder.
std::string takeRoot(std::string_view& rest) {
    std::string root;
#ifdef _WIN32
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        // A drive: "C:\Games" from the drive's root folder, "C:Games" from its current folder.
        root.assign(rest.substr(0, 2));
        rest.remove_prefix(2);
    } else if (rest.size() >= 2 && isSeparator(rest[0]) && isSeparator(rest[1])) {
        // A network share, "\\server\share\Games": server and share make the root, as they
        // are not folders that can be listed.
        rest.remove_prefix(2);
        root = "\\\\" + std::string(takeComponent(rest));
        if (!rest.empty()) {
            rest.remove_prefix(1);
            root += "\\" + std::string(takeComponent(rest));
        }
    }
#endif
    if (!rest.empty() && isSeparator(rest.front())) {
        root += kNativeSeparator;
    }
    return root;
}

// The result for a path whose component `parts[at]` was not found (or is no folder, or could
// not be looked for, for the reason `error`): the native path is `candidate`, the path up to
// that component, then the rest as written.
ResolvedPath failedAt(ResolvedPath::Status status, NativePath candidate,
                      const std::vector<std::string_view>& parts, std::size_t at,
                      std::error_code error = {}) {
    ResolvedPath result;
    result.status = status;
    result.error = error;
    if (status != ResolvedPath::Status::LastMissing) {
        result.failedComponent.assign(parts[at]);
    }
    for (std::size_t j = at + 1; j < parts.size(); ++j) {
        candidate /= nativePathOf(parts[j]);
    }
    result.native = std::move(candidate);
    return result;
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca != cb && !(ca < 128 && cb < 128 && std::tolower(ca) == std::tolower(cb))) {
            return false;
        }
    }
    return true;
}

namespace {

// The text of a program path up to the end of its component `part` (a view into it).
std::string_view textUpTo(std::string_view programPath, std::string_view part) {
    return programPath.substr(
        0, static_cast<std::size_t>(part.data() - programPath.data()) + part.size());
}

// Looks for the entry `part` of the folder `current`: under its exact name first, which makes
// `candidate` (its path) and `type` what the system says of it, then without regard to case,
// which makes `candidate` the one entry found (its type not told). On Unknown, `error` says
// why the system could not tell whether it is there.
Match findEntry(const NativePath& current, std::string_view part, FoundFolders* found,
                NativePath& candidate, EntryType& type, std::error_code& error) {
    if (entryExists(candidate, type, error)) {
        return Match::One;
    }
    if (error) {
        return Match::Unknown;
    }
    NativePath match;
    const Match result = findIgnoringCase(current, part, match, found, error);
    if (result == Match::One) {
        candidate = std::move(match);
    }
    return result;
}

// Looks up `parts` from `from` up to `to`, one after another, starting in the folder
// `current`, which becomes the native path of the last one looked up. With `found`, each folder
// found on the way is remembered under the text of `programPath` that names it, and the folders
// are listed through it. Returns the result for a component not found or not looked for, or
// nothing.
std::optional<ResolvedPath> lookUpParts(NativePath& current, std::optional<bool>& lastIsFolder,
                                        const std::vector<std::string_view>& parts,
                                        std::size_t from, std::size_t to,
                                        std::string_view programPath, FoundFolders* found) {
    for (std::size_t i = from; i < to; ++i) {
        const std::string_view part = parts[i];
        const bool last = i + 1 == parts.size();
        if (part == ".") {
            lastIsFolder = true;
            continue;
        }
        if (part == "..") {
            current /= nativePathOf("..");
            lastIsFolder = true;
            continue;
        }
        NativePath candidate = current / nativePathOf(part);
        EntryType type = EntryType::not_found;
        std::error_code error;
        switch (findEntry(current, part, found, candidate, type, error)) {
            case Match::One:
                break;
            case Match::Several:
                return ResolvedPath{.status = ResolvedPath::Status::Ambiguous,
                                    .native = candidate,
                                    .failedComponent = std::string(part)};
            case Match::None:
                return failedAt(
                    last ? ResolvedPath::Status::LastMissing : ResolvedPath::Status::FolderMissing,
                    std::move(candidate), parts, i);
            case Match::Unknown:
                return failedAt(ResolvedPath::Status::LookUpFailed, std::move(candidate), parts, i,
                                error);
        }
        // Each entry's type comes with the look-up: a folder is stat()ed again only behind a link.
        // What a link as the last component leads to is left to whatever opens it.
        const bool folder = isFolder(candidate, type, error);
        if (!last && error) {
            return failedAt(ResolvedPath::Status::LookUpFailed, std::move(candidate), parts, i,
                            error);
        }
        if (!last && !folder) {
            return failedAt(ResolvedPath::Status::FolderMissing, std::move(candidate), parts, i);
        }
        if (!last && found != nullptr) {
            found->remember(textUpTo(programPath, part), candidate);
        }
        current = std::move(candidate);
        lastIsFolder = folder;
    }
    return std::nullopt;
}

// Looks up `parts` from `from` on (see lookUpParts).
ResolvedPath resolveParts(NativePath current, const std::vector<std::string_view>& parts,
                          std::size_t from, std::string_view programPath, FoundFolders* found) {
    // Whether the last component is a folder, once one has been looked up.
    std::optional<bool> lastIsFolder;
    if (std::optional<ResolvedPath> failed =
            lookUpParts(current, lastIsFolder, parts, from, parts.size(), programPath, found)) {
        return std::move(*failed);
    }
    ResolvedPath result;
    result.native = current.empty() ? nativePathOf(".") : current;
    // A path of its root alone ("C:\\", "\\\\.\\NUL") or of "." and ".." is asked directly.
    std::error_code unused;
    result.isFolder =
        lastIsFolder ? *lastIsFolder : isFolder(result.native, EntryType::not_found, unused);
    return result;
}

}  // namespace

const NativePath* FoundFolders::find(std::string_view folder) const {
    const auto it = m_folders.find(folder);
    return it == m_folders.end() ? nullptr : &it->second;
}

void FoundFolders::remember(std::string_view folder, const NativePath& native) {
    m_folders.emplace(std::string(folder), native);
}

const std::vector<FoundFolders::Entry>& FoundFolders::entriesOf(const NativePath& folder,
                                                                std::error_code* error) {
    auto it = m_listings.find(folder);
    if (it == m_listings.end()) {
        Listing listing;
        listing.entries = entriesIn(folder, listing.error);
        it = m_listings.emplace(folder, std::move(listing)).first;
    }
    if (error != nullptr) {
        *error = it->second.error;
    }
    return it->second.entries;
}

namespace {

// The first of `parts` to look up: the one after the deepest folder on the way that `found`
// holds, which becomes `current`.
std::size_t firstNotFound(std::string_view programPath, const std::vector<std::string_view>& parts,
                          FoundFolders* found, NativePath& current) {
    for (std::size_t i = parts.size(); found != nullptr && i-- > 1;) {
        if (const NativePath* folder = found->find(textUpTo(programPath, parts[i - 1]))) {
            current = *folder;
            return i;
        }
    }
    return 0;
}

}  // namespace

const std::vector<FoundFolders::Entry>* FoundFolders::listedEntriesOf(
    const NativePath& folder) const {
    const auto it = m_listings.find(folder);
    return it == m_listings.end() ? nullptr : &it->second.entries;
}

ResolvedPath resolveProgramPath(std::string_view programPath, FoundFolders* found) {
    std::string_view rest = programPath;
    NativePath current = nativePathOf(takeRoot(rest));
    const std::vector<std::string_view> parts = splitComponents(rest);
    const std::size_t from = firstNotFound(programPath, parts, found, current);
    return resolveParts(std::move(current), parts, from, programPath, found);
}

std::optional<NativePath> resolveFoldersOf(std::string_view programPath, FoundFolders* found) {
    std::string_view rest = programPath;
    NativePath current = nativePathOf(takeRoot(rest));
    const std::vector<std::string_view> parts = splitComponents(rest);
    if (parts.empty() || parts.back() == "." || parts.back() == "..") {
        return std::nullopt;
    }
    const std::size_t from = firstNotFound(programPath, parts, found, current);
    std::optional<bool> lastIsFolder;
    if (lookUpParts(current, lastIsFolder, parts, from, parts.size() - 1, programPath, found)) {
        return std::nullopt;
    }
    return current / nativePathOf(parts.back());
}

ResolvedPath resolveProgramPathOfMissingName(std::string_view programPath, FoundFolders* found) {
    std::string_view rest = programPath;
    NativePath current = nativePathOf(takeRoot(rest));
    const std::vector<std::string_view> parts = splitComponents(rest);
    if (parts.empty() || parts.back() == "." || parts.back() == "..") {
        return resolveProgramPath(programPath, found);
    }
    const std::size_t from = firstNotFound(programPath, parts, found, current);
    std::optional<bool> lastIsFolder;
    if (std::optional<ResolvedPath> failed =
            lookUpParts(current, lastIsFolder, parts, from, parts.size() - 1, programPath, found)) {
        return std::move(*failed);
    }
    NativePath match;
    std::error_code error;
    switch (findIgnoringCase(current, parts.back(), match, found, error)) {
        case Match::None:
            break;
        case Match::Unknown:
            return failedAt(ResolvedPath::Status::LookUpFailed,
                            current / nativePathOf(parts.back()), parts, parts.size() - 1, error);
        case Match::One:
        case Match::Several:
            return resolveProgramPath(programPath, found);
    }
    return failedAt(ResolvedPath::Status::LastMissing, current / nativePathOf(parts.back()), parts,
                    parts.size() - 1);
}

std::string shownPath(std::string_view programPath) {
    if (programPath.empty()) {
        return {};
    }
    NativePath native = resolveProgramPath(programPath).native;
    native.make_preferred();
    return programTextOf(native);
}

}  // namespace files
