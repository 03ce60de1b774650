// NativeFileSystem on POSIX systems: open/read/write/rename with errno mapped to the
// run-time error numbers. Whether a path is missing its folder or its file is decided by the
// path lookup, not by errno.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>  // renameat2
#include <exception>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "files/native_file_system.h"
#include "files/native_lookup.h"
#include "files/program_path.h"
#include "files/runtime_error.h"
#include "files/staged_name.h"
#include "files/waiting_threads.h"

namespace fs = std::filesystem;

namespace files {
namespace {

// A regular file's identity, size and time of its last write, as fstatat() told them.
FileFacts factsFrom(const struct stat& info) {
    return FileFacts{
        {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
        static_cast<std::uint64_t>(info.st_size),
        static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1'000'000'000U +
            static_cast<std::uint64_t>(info.st_mtim.tv_nsec)};
}

using native_lookup::existingFile;
using native_lookup::newFolder;
using native_lookup::numberForErrno;
using native_lookup::quoted;
using native_lookup::targetFile;

// Throws the failure `error` (an errno value) of what was done to `path`: "<what> "<path>"
// (<the system's text>)". The path is shown as the player knows it (shownPath), which looks
// folders up: the caller passes errno by value, so that look-up cannot change it first.
[[noreturn]] void fail(int error, int whenMissing, std::string_view what, const std::string& path) {
    throw RuntimeError(numberForErrno(error, whenMissing),
                       std::string(what) + " " + quoted(path) + " (" +
                           std::generic_category().message(error) + ")");
}

class FileDescriptor final {
  public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int get() const { return m_fd; }
    // Closes now and reports the result, since a failed close can mean lost data.
    int close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

  private:
    int m_fd;
};

// A folder opened once: every call on a file staged in it acts relative to it (openat(),
// renameat(), unlinkat()), so a name on the way to it that is changed since, or swapped for a
// link, leads nowhere else.
class PosixFolder final : public OpenFolder {
  public:
    explicit PosixFolder(FileDescriptor fd) : m_fd(std::move(fd)) {}
    int fd() const { return m_fd.get(); }

  private:
    FileDescriptor m_fd;
};

}  // namespace

// The folders held open (FileSystem::holdFolder()), outermost first, and where a call on a
// native path acts while they are held.
class HeldFolders final {
  public:
    struct Folder {
        fs::path native;
        std::shared_ptr<const PosixFolder> opened;
    };

    // Where a call on `native` acts: relative to the innermost folder held that it lies in (or
    // is), or else as it is, relative to the working directory.
    struct Place {
        int folder = AT_FDCWD;
        fs::path name;
    };

    Place placeOf(const fs::path& native) const {
        const auto inner = std::find_if(
            m_folders.rbegin(), m_folders.rend(),
            [&](const Folder& folder) { return relativeTo(native, folder.native).has_value(); });
        if (inner != m_folders.rend()) {
            return {inner->opened->fd(), *relativeTo(native, inner->native)};
        }
        return {AT_FDCWD, native};
    }
    // The folder held that `native` names itself, or null.
    const Folder* heldAs(const fs::path& native) const {
        const auto it = std::find_if(m_folders.begin(), m_folders.end(),
                                     [&](const Folder& folder) { return folder.native == native; });
        return it == m_folders.end() ? nullptr : &*it;
    }
    // The outermost folder held that `native` lies in, or null: a copy's game folder.
    const Folder* outermostHolding(const fs::path& native) const {
        const auto it = std::find_if(m_folders.begin(), m_folders.end(), [&](const Folder& folder) {
            return relativeTo(native, folder.native).has_value();
        });
        return it == m_folders.end() ? nullptr : &*it;
    }

    void add(Folder folder) { m_folders.push_back(std::move(folder)); }
    void remove(const PosixFolder* opened) {
        m_folders.erase(
            std::remove_if(m_folders.begin(), m_folders.end(),
                           [&](const Folder& folder) { return folder.opened.get() == opened; }),
            m_folders.end());
    }

  private:
    // `native` relative to `folder` ("." for the folder itself), when it lies in it.
    static std::optional<fs::path> relativeTo(const fs::path& native, const fs::path& folder) {
        auto name = native.begin();
        for (const fs::path& part : folder) {
            if (part.empty()) {
                continue;  // a trailing separator
            }
            if (name == native.end() || *name != part) {
                return std::nullopt;
            }
            ++name;
        }
        fs::path rest;
        for (; name != native.end(); ++name) {
            rest /= *name;
        }
        return rest.empty() ? fs::path(".") : rest;
    }

    std::vector<Folder> m_folders;
};

namespace {

using Place = HeldFolders::Place;

// open(2) with no file to create, so without the optional mode argument, relative to the folder
// held that `native` lies in.
int openExisting(const HeldFolders& held, const fs::path& native, int flags) {
    const Place place = held.placeOf(native);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX
    return ::openat(place.folder, place.name.c_str(), flags);
}

// stat(2), or lstat(2) with `follow` false, of `native` where it is held.
int statOf(const HeldFolders& held, const fs::path& native, struct stat& info, bool follow = true) {
    const Place place = held.placeOf(native);
    return ::fstatat(place.folder, place.name.c_str(), &info, follow ? 0 : AT_SYMLINK_NOFOLLOW);
}

// What a file that is not a regular file is, for messages.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    return "not a regular file";
}

[[noreturn]] void refuseToRead(const std::string& path, mode_t mode) {
    throw RuntimeError(error_number::PathFileAccess,
                       "cannot read " + quoted(path) + ": it is " + kindOf(mode));
}

// `fd`, just opened for reading with O_NONBLOCK, once it is known to be a regular file (which
// then reads as usual again); `opened` receives what it is.
FileDescriptor readableOrRefused(FileDescriptor fd, const std::string& path, struct stat* opened) {
    if (fd.get() < 0) {
        fail(errno, error_number::FileNotFound, "cannot open", path);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        fail(errno, error_number::FileNotFound, "cannot read", path);
    }
    if (!S_ISREG(info.st_mode)) {
        refuseToRead(path, info.st_mode);
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX
    if (::fcntl(fd.get(), F_SETFL, 0) != 0) {
        fail(errno, error_number::FileNotFound, "cannot read", path);
    }
    if (opened != nullptr) {
        *opened = info;
    }
    return fd;
}

// Opens an existing regular file for reading. Anything else is refused: a FIFO would keep
// open() or read() waiting for a writer that may never come, and a device such as /dev/zero
// never ends. Where the name already shows it, nothing is opened; the open descriptor is
// checked again, so that a file swapped in between changes nothing. O_NONBLOCK keeps open()
// from waiting for a FIFO's writer and O_NOCTTY keeps a terminal from becoming the process's;
// for the regular file that is left, reads block as usual again. `looked` is what stat() of the
// name gave a moment ago, if the caller has it; `opened` receives the open file's own. With
// `followLink` false, a symbolic link under the name is refused, never followed (O_NOFOLLOW).
FileDescriptor openForReading(const HeldFolders& held, const fs::path& native,
                              const std::string& path, const struct stat* looked = nullptr,
                              struct stat* opened = nullptr, bool followLink = true) {
    struct stat info {};
    if ((looked == nullptr || !followLink) && statOf(held, native, info, followLink) == 0) {
        looked = &info;
    }
    if (looked != nullptr && !S_ISREG(looked->st_mode)) {
        refuseToRead(path, looked->st_mode);
    }
    FileDescriptor fd(
        openExisting(held, native,
                     O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW)));
    if (fd.get() < 0 && errno == ELOOP && !followLink) {
        refuseToRead(path, S_IFLNK);
    }
    return readableOrRefused(std::move(fd), path, opened);
}

// The process's file mode mask, read once: it can only be read by setting it, which must not
// happen while other threads create files.
mode_t currentUmask() {
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    return mask;
}

fs::path folderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Opens the folder of `target` (`path` in messages) once, for the files staged in it. A link
// on the way, as the game's own layout may have (a mod folder on another disk), is followed
// here, once; a journal records which folder that was. A folder held is the one held.
std::shared_ptr<const PosixFolder> openFolderOf(const HeldFolders& held, const fs::path& target,
                                                const std::string& path) {
    if (const HeldFolders::Folder* folder = held.heldAs(folderOf(target))) {
        return folder->opened;
    }
    FileDescriptor fd(openExisting(held, folderOf(target), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        fail(errno, error_number::PathNotFound, "cannot open the folder of", path);
    }
    return std::make_shared<const PosixFolder>(std::move(fd));
}

// Where the calls on a staged file act: its open folder and its name in it.
struct StagedPlace {
    int folder;
    std::string name;
};

// The open folder of a staged file this file system made: every OpenFolder it hands out is a
// PosixFolder.
int folderFd(const StagedFile& staged) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): only PosixFolders here
    return static_cast<const PosixFolder&>(*staged.folder).fd();
}

StagedPlace placeOf(const StagedFile& staged) {
    if (staged.folder) {
        return {folderFd(staged), staged.native.filename().string()};
    }
    return {AT_FDCWD, staged.native.string()};
}

// Deletes a staged file; errno tells why not.
int unlinkStaged(const StagedFile& staged) noexcept {
    try {
        const StagedPlace place = placeOf(staged);
        return ::unlinkat(place.folder, place.name.c_str(), 0);
    } catch (...) {
        errno = ENOMEM;
        return -1;
    }
}

// The name `target` has in its folder.
std::string nameIn(const fs::path& target) {
    return target.filename().string();
}

// A seed for the letters of staged names: from the system's random source, or, where it fails,
// from the clock and the process (a name that is taken already is only tried again).
std::uint32_t randomSeed() noexcept {
    try {
        return std::random_device{}();
    } catch (...) {
        return static_cast<std::uint32_t>(
                   std::chrono::steady_clock::now().time_since_epoch().count()) ^
               static_cast<std::uint32_t>(::getpid());
    }
}

// A staged name of `target`'s (staged_name.h) with fresh random letters.
std::string freshStagedName(const fs::path& target) {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{randomSeed()};
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::string name = staged_name::prefixFor(nameIn(target));
    for (std::size_t i = 0; i < staged_name::kUniqueLength; ++i) {
        name += kLetters[pick(generator)];
    }
    return name;
}

// As mkostemp() does: a name some file has already is tried again with other letters.
constexpr int kNameAttempts = 100;

// A second name for `target` in its open folder, so that the file outlives a rename over
// `target`. A link is linked itself, never followed. Nothing when the file system has no hard
// links or the folder cannot be written (errno tells).
std::optional<fs::path> linkBeside(const PosixFolder& folder, const fs::path& target) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = freshStagedName(target);
        if (::linkat(folder.fd(), nameIn(target).c_str(), folder.fd(), name.c_str(), 0) == 0) {
            return folderOf(target) / name;
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// A new, empty temporary file in the folder of `target`, hidden by a leading dot, and that
// folder, opened once.
struct TemporaryFile {
    StagedFile staged;
    FileDescriptor fd;

    int folder() const { return folderFd(staged); }
    std::string name() const { return staged.native.filename().string(); }
};

// The same in `folder`, the open folder of `target`.
TemporaryFile createIn(std::shared_ptr<const PosixFolder> folder, const fs::path& target,
                       const std::string& path) {
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        const std::string name = freshStagedName(target);
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX
        const int fd = ::openat(folder->fd(), name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            return TemporaryFile{StagedFile{folderOf(target) / name, std::move(folder)},
                                 FileDescriptor(fd)};
        }
        error = errno;
    }
    try {
        fail(error, error_number::PathNotFound, "cannot write beside", path);
    } catch (const RuntimeError& failure) {
        if (error == EACCES || error == EPERM || error == EROFS) {
            throw FolderNotWritable(failure);
        }
        throw;
    }
}

// Writes all of `bytes`; throws the errno of a failed write.
void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Asks the kernel to start writing a file's dirty pages now, without waiting, so that the
// writing of several files overlaps before each is waited for.
void startWritingBack(int fd) {
#ifdef __linux__
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

// A file of this size or more starts its writing to the disk as soon as it is written, while the
// next file is written, and is copied on a thread of its own beside other such files; smaller
// ones start together in flush(), where the disk takes them in one go.
constexpr off_t kBigFile = off_t{1} << 18;

// Fills a new temporary file beside `target`, in its open folder `folder`, by calling
// `fill(fd)`, which returns how many bytes it wrote, sets its permission bits and closes it;
// flush() later makes the content reach the disk. On any failure the temporary file is removed.
template <typename Fill>
StagedFile stage(std::shared_ptr<const PosixFolder> folder, const fs::path& target,
                 const std::string& path, mode_t mode, Fill fill) {
    TemporaryFile temp = createIn(std::move(folder), target, path);
    try {
        if (fill(temp.fd.get()) >= kBigFile) {
            startWritingBack(temp.fd.get());
        }
        if (::fchmod(temp.fd.get(), mode) != 0 || temp.fd.close() != 0) {
            throw errno;
        }
    } catch (int error) {
        ::unlinkat(temp.folder(), temp.name().c_str(), 0);
        fail(error, error_number::PathNotFound, "cannot write", path);
    } catch (...) {
        ::unlinkat(temp.folder(), temp.name().c_str(), 0);
        throw;
    }
    return std::move(temp.staged);
}

// The same beside `target`, its folder opened here (the one held, where it is held).
template <typename Fill>
StagedFile stage(const HeldFolders& held, const fs::path& target, const std::string& path,
                 mode_t mode, Fill fill) {
    return stage(openFolderOf(held, target, path), target, path, mode, fill);
}

// Permission bits for a new version of `target`: those it has now, so that replacing a file
// never changes who may read or write it, or `otherwise` for a new file.
mode_t modeFor(const HeldFolders& held, const fs::path& target, mode_t otherwise) {
    struct stat info {};
    if (statOf(held, target, info) == 0 && S_ISREG(info.st_mode)) {
        return info.st_mode & 07777;
    }
    return otherwise;
}

// Copies inside the kernel, with no buffer of ours: true when all of `from` is copied (adding
// the bytes to `total`), false when nothing could be copied this way (another file system, or
// a kernel without it). Throws the errno of a failure after the first piece.
bool copyInKernel(int from, int to, off_t& total) {
#ifdef __linux__
    bool copiedAny = false;
    for (;;) {
        const ssize_t copied =
            ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
        if (copied < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (!copiedAny && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                               errno == EOPNOTSUPP || errno == EPERM)) {
                return false;
            }
            throw errno;
        }
        if (copied == 0) {
            return true;
        }
        copiedAny = true;
        total += copied;
    }
#else
    (void)from;
    (void)to;
    (void)total;
    return false;
#endif
}

// Copies all of `from` into `to`; returns how many bytes that was.
off_t copyContent(int from, int to, const std::string& sourcePath) {
    off_t total = 0;
    if (copyInKernel(from, to, total)) {
        return total;
    }
    // On the heap: a copy may run on a thread with a small stack.
    std::vector<char> buffer(std::size_t{1} << 18);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno, error_number::FileNotFound, "cannot read", sourcePath);
        }
        if (got == 0) {
            return total;
        }
        writeAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        total += got;
    }
}

// The path the system knows the open file or folder `fd` by, with every link on the way
// resolved (/proc/self/fd); nothing where it cannot tell.
std::optional<std::string> realPathOf(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size() || path.front() != '/') {
        return std::nullopt;
    }
    path.resize(static_cast<std::size_t>(length));
    return path;
}

bool liesInside(const std::string& file, const std::string& folder) {
    if (folder == "/") {
        return true;
    }
    return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 &&
           file[folder.size()] == '/';
}

// Throws LinkRefusal unless the open file `source`, the copy's source `native` (`path` in
// messages), lies inside its game folder: the outermost folder held that `native` lies in, or
// else the working directory. Both places are asked of what is open, never of a name.
void refuseOutsideGameFolder(const HeldFolders& held, const fs::path& native, int source,
                             const std::string& path) {
    std::optional<std::string> folder;
    if (const HeldFolders::Folder* game = held.outermostHolding(native)) {
        folder = realPathOf(game->opened->fd());
    } else {
        const FileDescriptor here(openExisting(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (here.get() >= 0) {
            folder = realPathOf(here.get());
        }
    }
    const std::optional<std::string> file = realPathOf(source);
    if (!folder || !file) {
        throw LinkRefusal("cannot read " + quoted(path) +
                          ": the system cannot tell whether it lies inside the game folder");
    }
    if (!liesInside(*file, *folder)) {
        throw LinkRefusal("cannot read " + quoted(path) + ": it leads to \"" + *file +
                          "\", outside the game folder \"" + *folder + "\"");
    }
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

// `looked`: what stat() of the source gave a moment ago, if the caller has it.
StagedFile stageCopyOfNative(const HeldFolders& held, SourceRule rule, const fs::path& sourceNative,
                             const std::string& sourcePath, const fs::path& target,
                             const std::string& targetPath, const struct stat* looked = nullptr) {
    struct stat info {};
    // A name that is no link a moment ago is opened without following one, so a link swapped
    // in since is refused rather than read unchecked.
    struct stat named {};
    const bool isLink = rule == SourceRule::InsideGameFolder &&
                        statOf(held, sourceNative, named, false) == 0 && S_ISLNK(named.st_mode);
    FileDescriptor source =
        openForReading(held, sourceNative, sourcePath, isLink ? nullptr : looked, &info,
                       rule == SourceRule::Any || isLink);
    if (rule == SourceRule::PlainFileInsideGameFolder || isLink) {
        refuseOutsideGameFolder(held, sourceNative, source.get(), sourcePath);
    }
    return stage(held, target, targetPath, modeFor(held, target, info.st_mode & 07777),
                 [&](int fd) { return copyContent(source.get(), fd, sourcePath); });
}

// The name a staged file will have in place, for messages: ".init.con.kordex-Ab12Cd" is
// init.con.
std::string targetNameOf(const StagedFile& staged) {
    std::string name = staged.native.filename().string();
    const std::size_t marker = name.rfind(staged_name::kMarker);
    if (name.size() > 1 && name.front() == '.' && marker != std::string::npos && marker > 0) {
        name = name.substr(1, marker - 1);
    }
    return (folderOf(staged.native) / name).string();
}

int flushData(int fd) {
#ifdef __linux__
    return ::fdatasync(fd);
#else
    return ::fsync(fd);
#endif
}

}  // namespace

NativeFileSystem::NativeFileSystem()
    : m_heldFolders(std::make_shared<HeldFolders>()),
      m_waitingThreads(std::make_shared<WaitingThreads>()) {}

namespace {

// Hands what is left of the open file `fd` to `consume`, as FileSystem::readChunks().
void readAll(const FileDescriptor& fd, const std::string& path,
             const FileSystem::ChunkConsumer& consume) {
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno, error_number::FileNotFound, "cannot read", path);
        }
        if (got == 0 || !consume(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
            return;
        }
    }
}

}  // namespace

void NativeFileSystem::readChunks(const std::string& path, const ChunkConsumer& consume) {
    const fs::path native = existingFile(path, m_foundFolders.get());
    readAll(openForReading(*m_heldFolders, native, path), path, consume);
}

namespace {

// Reads into `buffer` until it is full or the file ends; returns how much it holds.
std::size_t readUpTo(const FileDescriptor& fd, const std::string& path, std::span<char> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = ::read(fd.get(), buffer.data() + filled, buffer.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno, error_number::FileNotFound, "cannot read", path);
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

}  // namespace

bool NativeFileSystem::sameContent(const std::string& first, const std::string& second) {
    struct stat firstInfo {};
    struct stat secondInfo {};
    const FileDescriptor a = openForReading(
        *m_heldFolders, existingFile(first, m_foundFolders.get()), first, nullptr, &firstInfo);
    const FileDescriptor b = openForReading(
        *m_heldFolders, existingFile(second, m_foundFolders.get()), second, nullptr, &secondInfo);
    if (firstInfo.st_size != secondInfo.st_size) {
        return false;
    }
    if (firstInfo.st_dev == secondInfo.st_dev && firstInfo.st_ino == secondInfo.st_ino) {
        return true;  // one file under two names
    }
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    std::vector<char> buffers(2 * kPiece);
    const std::span<char> both(buffers);
    const std::span<char> fromFirst = both.first(kPiece);
    const std::span<char> fromSecond = both.subspan(kPiece);
    for (;;) {
        const std::size_t got = readUpTo(a, first, fromFirst);
        // A file that changes while it is read may end at another place: still a difference.
        if (readUpTo(b, second, fromSecond) != got ||
            !std::equal(fromFirst.begin(), fromFirst.begin() + static_cast<long>(got),
                        fromSecond.begin())) {
            return false;
        }
        if (got < kPiece) {
            return true;
        }
    }
}

void NativeFileSystem::checkReadable(const std::string& path) {
    openForReading(*m_heldFolders, existingFile(path, m_foundFolders.get()), path);
}

EntryKind NativeFileSystem::kindOf(const std::string& path) {
    return native_lookup::kindOf(path, m_foundFolders.get());
}

void NativeFileSystem::makeFolder(const std::string& path) {
    const Place place = m_heldFolders->placeOf(newFolder(path, m_foundFolders.get()));
    if (::mkdirat(place.folder, place.name.c_str(), 0777) != 0) {
        fail(errno, error_number::PathNotFound, "cannot create the folder", path);
    }
}

StagedFile NativeFileSystem::stageCopy(const std::string& source, const std::string& target) {
    const fs::path sourceNative = existingFile(source, m_foundFolders.get());
    return stageCopyOfNative(*m_heldFolders, SourceRule::InsideGameFolder, sourceNative, source,
                             targetFile(target, m_foundFolders.get()), target);
}

StagedFile NativeFileSystem::stageCopyOfPlainFile(const std::string& source,
                                                  const std::string& target) {
    const fs::path sourceNative = existingFile(source, m_foundFolders.get());
    return stageCopyOfNative(*m_heldFolders, SourceRule::PlainFileInsideGameFolder, sourceNative,
                             source, targetFile(target, m_foundFolders.get()), target);
}

namespace {

// Where each copy of a stageCopies() call comes from and goes to, looked up in order up to the
// first that cannot be, and how many of the sources are big.
struct CopyPlan {
    struct Copy {
        fs::path source;
        fs::path target;
        std::optional<struct stat> looked;  // stat() of the source, when it answered
    };
    std::vector<Copy> copies;
    std::size_t big = 0;
    std::exception_ptr lookUpFailure;  // of the copy after the last one planned
};

CopyPlan planCopies(const HeldFolders& held, const std::vector<FileCopy>& copies,
                    FoundFolders* found) {
    CopyPlan plan;
    plan.copies.reserve(copies.size());
    for (const FileCopy& copy : copies) {
        try {
            CopyPlan::Copy next{existingFile(copy.source, found), targetFile(copy.target, found),
                                std::nullopt};
            struct stat info {};
            if (statOf(held, next.source, info) == 0) {
                next.looked = info;
                plan.big += info.st_size >= kBigFile ? 1 : 0;
            }
            plan.copies.push_back(std::move(next));
        } catch (...) {
            plan.lookUpFailure = std::current_exception();
            break;
        }
    }
    return plan;
}

// The staged copies in order when none failed; otherwise deletes them and throws the first
// failure in order (`failures` by copy, then `lastFailure`).
std::vector<StagedFile> allOrNone(std::vector<std::optional<StagedFile>>& staged,
                                  const std::vector<std::exception_ptr>& failures,
                                  const std::exception_ptr& lastFailure) {
    const auto failed = std::find_if(failures.begin(), failures.end(),
                                     [](const std::exception_ptr& failure) { return !!failure; });
    const std::exception_ptr failure = failed != failures.end() ? *failed : lastFailure;
    std::vector<StagedFile> result;
    result.reserve(staged.size());
    for (std::optional<StagedFile>& file : staged) {
        if (file && failure) {
            unlinkStaged(*file);
        } else if (file) {
            result.push_back(std::move(*file));
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return result;
}

}  // namespace

std::vector<StagedFile> NativeFileSystem::stageCopies(const std::vector<FileCopy>& copies) {
    const CopyPlan plan = planCopies(*m_heldFolders, copies, m_foundFolders.get());
    const std::size_t count = plan.copies.size();
    std::vector<std::optional<StagedFile>> staged(count);
    std::vector<std::exception_ptr> failures(count);
    const auto stageOne = [&](std::size_t i) {
        try {
            const CopyPlan::Copy& copy = plan.copies[i];
            staged[i] = stageCopyOfNative(*m_heldFolders, SourceRule::InsideGameFolder, copy.source,
                                          copies[i].source, copy.target, copies[i].target,
                                          copy.looked ? &*copy.looked : nullptr);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    // Copied at the same time, big files keep the disk busy from the start; small ones are
    // quicker copied here than a thread is made.
    if (plan.big >= 2 && !plan.lookUpFailure) {
        m_waitingThreads->runAll(count, stageOne);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            stageOne(i);
            if (failures[i]) {
                break;  // as one after another: nothing after the first failure is copied
            }
        }
    }
    return allOrNone(staged, failures, plan.lookUpFailure);
}

StagedFile NativeFileSystem::stageBytes(const std::string& target, std::string_view bytes) {
    const fs::path native = targetFile(target, m_foundFolders.get());
    return stage(*m_heldFolders, native, target,
                 modeFor(*m_heldFolders, native, 0666 & ~currentUmask()), [&](int fd) {
                     writeAll(fd, bytes);
                     return static_cast<off_t>(bytes.size());
                 });
}

namespace {

// The FlushFailure of the file at `index` of `staged`, failed with `error`.
[[noreturn]] void failFlushOf(const std::vector<StagedFile>& staged, std::size_t index, int error) {
    try {
        fail(error, error_number::PathNotFound, "cannot write", targetNameOf(staged[index]));
    } catch (const RuntimeError& failure) {
        throw FlushFailure(failure, index);
    }
}

// The folders of `targets`, each once; a folder that cannot be found has no change to keep.
std::vector<fs::path> foldersOf(const std::vector<std::string>& targets, FoundFolders* found) {
    std::set<fs::path> folders;
    for (const std::string& target : targets) {
        try {
            folders.insert(folderOf(targetFile(target, found)));
        } catch (const RuntimeError&) {
            // nothing to flush there
        }
    }
    return {folders.begin(), folders.end()};
}

// Makes the content of `staged` and the entries of `folders` reach the disk, every wait in one
// round on `waiting`. Throws as FileSystem::flushWithFolders() does.
void flushFilesAndFolders(WaitingThreads& waiting, const HeldFolders& held,
                          const std::vector<StagedFile>& staged,
                          const std::vector<fs::path>& folders) {
    std::vector<FileDescriptor> opened;
    opened.reserve(staged.size());
    int openError = 0;  // of the file after the last one opened, which could not be
    for (const StagedFile& file : staged) {
        const StagedPlace place = placeOf(file);
        const int descriptor =
            ::openat(place.folder, place.name.c_str(),  // NOLINT(*-pro-type-vararg): POSIX
                     O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        FileDescriptor fd(descriptor);
        if (fd.get() < 0) {
            openError = errno;
            break;
        }
        startWritingBack(fd.get());
        opened.push_back(std::move(fd));
    }
    const std::size_t files = opened.size();
    std::vector<FileDescriptor> openedFolders;
    openedFolders.reserve(folders.size());
    for (const fs::path& folder : folders) {
        openedFolders.emplace_back(openExisting(held, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    // The files before one that could not be opened are flushed all the same, so that the
    // failure names the first file that is not on the disk. The folders' flushes wait for the
    // disk in the same round as the files'.
    std::vector<int> errors(files + folders.size(), 0);
    const auto flushOne = [&](std::size_t i) {
        if (i < files) {
            errors[i] = flushData(opened[i].get()) != 0 ? errno : 0;
            return;
        }
        const int fd = openedFolders[i - files].get();
        errors[i] = fd < 0 ? EBADF : (::fsync(fd) != 0 ? errno : 0);
    };
    waiting.runAll(errors.size(), flushOne);
    for (std::size_t i = 0; i < files; ++i) {
        if (errors[i] != 0) {
            failFlushOf(staged, i, errors[i]);
        }
    }
    if (files < staged.size()) {
        failFlushOf(staged, files, openError);
    }
    for (std::size_t i = files; i < errors.size(); ++i) {
        if (errors[i] != 0) {
            throw RuntimeError(error_number::DeviceIo,
                               "cannot flush the folder " + quoted(folders[i - files].string()) +
                                   " (" + std::generic_category().message(errors[i]) + ")");
        }
    }
}

// The open folder a staged file lies in, or, for one that carries none, its folder opened now.
std::shared_ptr<const PosixFolder> openFolderOf(const StagedFile& staged, const std::string& path) {
    if (staged.folder) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): only PosixFolders
        return std::static_pointer_cast<const PosixFolder>(staged.folder);
    }
    const HeldFolders none;  // a staged file of this file system always carries its folder
    return openFolderOf(none, staged.native, path);
}

// The name of the target that the staged file `staged` was made for, as it was spelled then.
std::string targetNameBeside(const StagedFile& staged, const std::string& target) {
    const std::string stagedName = staged.native.filename().string();
    const std::string_view name = staged_name::targetNameOf(stagedName);
    if (name.empty()) {
        throw RuntimeError(error_number::PathFileAccess,
                           quoted(target) + ": \"" + stagedName + "\" is no staged name");
    }
    return std::string(name);
}

// A copy of the regular file `native` (`path` in messages) in its open folder `folder`, with
// its permission bits, opened there without following a link.
StagedFile stageCopyIn(const std::shared_ptr<const PosixFolder>& folder, const fs::path& native,
                       const std::string& path) {
    struct stat info {};
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX
    const int fd = ::openat(folder->fd(), nameIn(native).c_str(),
                            O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    FileDescriptor source = readableOrRefused(FileDescriptor(fd), path, &info);
    return stage(folder, native, path, info.st_mode & 07777,
                 [&](int to) { return copyContent(source.get(), to, path); });
}

}  // namespace

std::optional<StagedFile> NativeFileSystem::keepCurrentVersion(const StagedFile& newVersion,
                                                               const std::string& target) {
    // In the folder the new version was staged in, as it was opened for it: a name on the way
    // that leads elsewhere since changes nothing.
    std::shared_ptr<const PosixFolder> folder = openFolderOf(newVersion, target);
    const fs::path native = folderOf(newVersion.native) / targetNameBeside(newVersion, target);
    // A second name for the current file costs nothing and survives the rename over it.
    // Where the file system has no hard links, a full copy does the same job.
    if (std::optional<fs::path> name = linkBeside(*folder, native)) {
        return StagedFile{std::move(*name), std::move(folder)};
    }
    if (errno == ENOENT) {
        return std::nullopt;  // there is no current version to keep
    }
    StagedFile copy = stageCopyIn(folder, native, target);
    try {
        flush({copy});
    } catch (...) {
        unlinkStaged(copy);
        throw;
    }
    return copy;
}

void NativeFileSystem::moveOver(const StagedFile& staged, const std::string& target) {
    // In the staged file's own folder, which is the target's: the folder's name is not
    // followed again.
    const fs::path native = targetFile(target, m_foundFolders.get());
    const StagedPlace place = placeOf(staged);
    const std::string to = staged.folder ? nameIn(native) : native.string();
    if (::renameat(place.folder, place.name.c_str(), place.folder, to.c_str()) != 0) {
        fail(errno, error_number::PathNotFound, "cannot replace", target);
    }
}

void NativeFileSystem::flush(const std::vector<StagedFile>& staged) {
    flushFilesAndFolders(*m_waitingThreads, *m_heldFolders, staged, {});
}

void NativeFileSystem::flushWithFolders(const std::vector<StagedFile>& staged,
                                        const std::vector<std::string>& targets) {
    flushFilesAndFolders(*m_waitingThreads, *m_heldFolders, staged,
                         foldersOf(targets, m_foundFolders.get()));
}

bool NativeFileSystem::rewriteInPlace(const std::string& path, std::string_view bytes) {
    fs::path native;
    try {
        native = targetFile(path, m_foundFolders.get());
    } catch (const RuntimeError&) {
        return false;  // no folder, or a folder under the name: no file to write in place
    }
    // Never through a link, never a FIFO's writer waited for, never a terminal taken.
    FileDescriptor fd(openExisting(*m_heldFolders, native,
                                   O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_nlink != 1 || info.st_size < static_cast<off_t>(bytes.size())) {
        return false;
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written =
            ::pwrite(fd.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            fail(written < 0 ? errno : EIO, error_number::FileNotFound, "cannot write", path);
        }
        done += static_cast<std::size_t>(written);
    }
    if (flushData(fd.get()) != 0) {
        fail(errno, error_number::FileNotFound, "cannot write", path);
    }
    return true;
}

std::optional<FileFacts> NativeFileSystem::factsOfFile(const std::string& path,
                                                       FileIdentity* folder) {
    const fs::path native = targetFile(path, m_foundFolders.get());
    struct stat info {};
    if (folder != nullptr) {
        // The folder as a staged file's is opened: following a link to it.
        if (statOf(*m_heldFolders, folderOf(native), info) != 0) {
            fail(errno, error_number::PathNotFound, "cannot look at the folder of", path);
        }
        *folder = {static_cast<std::uint64_t>(info.st_dev),
                   static_cast<std::uint64_t>(info.st_ino)};
    }
    if (statOf(*m_heldFolders, native, info, false) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        fail(errno, error_number::FileNotFound, "cannot look at", path);
    }
    if (!S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return factsFrom(info);
}

bool NativeFileSystem::flushFolders(const std::vector<std::string>& targets) noexcept {
    std::vector<fs::path> distinct;
    try {
        distinct = foldersOf(targets, m_foundFolders.get());
    } catch (...) {
        return false;  // no memory for the folders' names
    }
    std::vector<char> flushed(distinct.size(), 0);
    const auto flushFolder = [&](std::size_t i) {
        FileDescriptor fd(
            openExisting(*m_heldFolders, distinct[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        flushed[i] = static_cast<char>(fd.get() >= 0 && ::fsync(fd.get()) == 0);
    };
    m_waitingThreads->runAll(distinct.size(), flushFolder);
    return std::all_of(flushed.begin(), flushed.end(), [](char ok) { return ok != 0; });
}

bool NativeFileSystem::isStaged(const StagedFile& staged) noexcept {
    try {
        const StagedPlace place = placeOf(staged);
        struct stat info {};
        return ::fstatat(place.folder, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    } catch (...) {
        return true;  // not known to be gone
    }
}

void NativeFileSystem::removeFile(const std::string& target) {
    const Place place = m_heldFolders->placeOf(targetFile(target, m_foundFolders.get()));
    if (::unlinkat(place.folder, place.name.c_str(), 0) != 0 && errno != ENOENT) {
        fail(errno, error_number::FileNotFound, "cannot remove", target);
    }
}

void NativeFileSystem::discard(const StagedFile& staged) noexcept {
    unlinkStaged(staged);
}

namespace {

// The folder of `target` itself, opened once: nothing when it is a link (or no folder). The
// folders before it are looked up as usual.
std::optional<FileDescriptor> openOwnFolderOf(const HeldFolders& held, const fs::path& target) {
    const fs::path folder = folderOf(target);
    const fs::path parent = folder.has_parent_path() ? folder.parent_path() : fs::path(".");
    const FileDescriptor above(openExisting(held, parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (above.get() < 0) {
        return std::nullopt;
    }
    const std::string name =
        folder.has_parent_path() ? folder.filename().string() : folder.string();
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX
    FileDescriptor fd(::openat(above.get(), name.c_str(), kFlags));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    return fd;
}

}  // namespace

std::vector<std::string> NativeFileSystem::stagedNamesOf(const std::string& target) noexcept {
    std::vector<std::string> names;
    try {
        const fs::path native = targetFile(target, m_foundFolders.get());
        const std::string targetName = nameIn(native);
        const fs::path folder = folderOf(native);
        const std::shared_ptr<const PosixFolder> opened =
            openFolderOf(*m_heldFolders, native, target);
        // Only a staged file's own name is looked at again, in the folder opened: it must still
        // be a regular file.
        const auto takeIfStaged = [&](const fs::path& name) {
            struct stat info {};
            if (staged_name::isStagedNameOf(targetName, name.string()) &&
                ::fstatat(opened->fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(info.st_mode)) {
                names.push_back(name.string());
            }
        };
        if (m_foundFolders) {
            // The folder as it was listed first: no run of ours stages a file of this target
            // before it asks.
            for (const FoundFolders::Entry& entry : m_foundFolders->entriesOf(folder)) {
                takeIfStaged(entry.name);
            }
            return names;
        }
        std::error_code error;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            takeIfStaged(entry->path().filename());
        }
    } catch (...) {
        names.clear();  // a folder that cannot be found or read holds none
    }
    return names;
}

void NativeFileSystem::discardLeftovers(const std::string& target) noexcept {
    try {
        const fs::path native = targetFile(target, m_foundFolders.get());
        const std::string targetName = nameIn(native);
        const fs::path folder = folderOf(native);
        // Not through a link: what a killed run left is deleted only in a folder of the game's
        // own, never in one a link leads to, which may lie anywhere (and may have been put in
        // the folder's place a moment ago). A mod folder the player linked to another disk
        // keeps its leftovers, hidden files that harm nothing.
        // A folder held is the one held.
        std::shared_ptr<const PosixFolder> opened;
        if (const HeldFolders::Folder* held = m_heldFolders->heldAs(folder)) {
            opened = held->opened;
        } else if (std::optional<FileDescriptor> own = openOwnFolderOf(*m_heldFolders, native)) {
            opened = std::make_shared<const PosixFolder>(std::move(*own));
        } else {
            return;
        }
        // Only a leftover's own name is looked at again, in the folder opened: it must still be
        // a regular file.
        const auto discardIfLeftover = [&](const fs::path& name) {
            struct stat info {};
            if (staged_name::isStagedNameOf(targetName, name.string()) &&
                ::fstatat(opened->fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(info.st_mode)) {
                ::unlinkat(opened->fd(), name.c_str(), 0);
            }
        };
        if (m_foundFolders) {
            // The folder as it was listed first: no run of ours adds a leftover of this target.
            for (const FoundFolders::Entry& entry : m_foundFolders->entriesOf(folder)) {
                discardIfLeftover(entry.name);
            }
            return;
        }
        std::error_code error;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            discardIfLeftover(entry->path().filename());
        }
    } catch (...) {
        // A folder that cannot be found or read holds nothing to delete.
    }
}

StagedFile NativeFileSystem::stagedFileNamed(const std::string& target, std::string_view name) {
    const fs::path native = targetFile(target, m_foundFolders.get());
    return StagedFile{folderOf(native) / fs::path(std::string(name)),
                      openFolderOf(*m_heldFolders, native, target)};
}

FileIdentity NativeFileSystem::folderIdentityOf(const StagedFile& staged) {
    struct stat info {};
    const int folder = placeOf(staged).folder;
    if (folder == AT_FDCWD ? ::stat(folderOf(staged.native).c_str(), &info) != 0
                           : ::fstat(folder, &info) != 0) {
        fail(errno, error_number::PathNotFound, "cannot look at the folder of",
             staged.native.string());
    }
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<FileFacts> NativeFileSystem::factsOf(const StagedFile& staged) noexcept {
    try {
        const StagedPlace place = placeOf(staged);
        struct stat info {};
        if (::fstatat(place.folder, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode)) {
            return std::nullopt;
        }
        return factsFrom(info);
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

// Renames `from` to `to` unless `to` exists, each relative to its folder (AT_FDCWD for the
// working directory); false with errno EEXIST when it does.
bool renameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
#endif
    // A second name, then the first one removed: never replaces a file (nor renames a folder).
    if (::linkat(fromFolder, from, toFolder, to, 0) != 0) {
        return false;
    }
    ::unlinkat(fromFolder, from, 0);
    return true;
}

// Renames `name` in `folder` to `name` + `suffix` (+ "-2", ...); the ending it took, or nothing
// with errno set.
std::optional<std::string> renameAside(int folder, const std::string& name,
                                       std::string_view suffix) {
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string ending(suffix);
        if (attempt > 1) {
            ending += "-" + std::to_string(attempt);
        }
        if (renameWithoutReplacing(folder, name.c_str(), folder, (name + ending).c_str())) {
            return ending;
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string NativeFileSystem::setAside(const std::string& path, std::string_view suffix) {
    // Whatever is there, a folder or a FIFO too: it is only renamed, never opened.
    const ResolvedPath resolved = resolveProgramPath(path);
    if (resolved.status != ResolvedPath::Status::Found) {
        native_lookup::failLookup(resolved, path);
    }
    const Place place = m_heldFolders->placeOf(resolved.native);
    if (const std::optional<std::string> ending =
            renameAside(place.folder, place.name.string(), suffix)) {
        return path + *ending;
    }
    fail(errno, error_number::FileNotFound, "cannot rename", path);
}

StagedFile NativeFileSystem::siblingOf(const StagedFile& staged, std::string_view name) {
    return StagedFile{folderOf(staged.native) / fs::path(std::string(name)), staged.folder};
}

void NativeFileSystem::moveAside(const StagedFile& file, std::string_view suffix) {
    const StagedPlace place = placeOf(file);
    if (!renameAside(place.folder, place.name, suffix)) {
        fail(errno, error_number::FileNotFound, "cannot rename", file.native.string());
    }
}

namespace {

// Holds one folder of HeldFolders, and the folders looked up once while it does.
class PosixHeldFolder final : public HeldFolder {
  public:
    PosixHeldFolder(std::shared_ptr<HeldFolders> held, const PosixFolder* opened,
                    std::unique_ptr<FolderLookups> lookups)
        : m_held(std::move(held)), m_opened(opened), m_lookups(std::move(lookups)) {}
    PosixHeldFolder(const PosixHeldFolder&) = delete;
    PosixHeldFolder& operator=(const PosixHeldFolder&) = delete;
    PosixHeldFolder(PosixHeldFolder&&) = delete;
    PosixHeldFolder& operator=(PosixHeldFolder&&) = delete;
    ~PosixHeldFolder() override { m_held->remove(m_opened); }

  private:
    std::shared_ptr<HeldFolders> m_held;
    const PosixFolder* m_opened;
    std::unique_ptr<FolderLookups> m_lookups;
};

// The text that names the folder `path` in the paths inside it: without separators at its end.
std::string_view folderText(std::string_view path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) {
        path.remove_suffix(1);
    }
    return path;
}

[[noreturn]] void refuseLinkedFolder(const std::string& path) {
    throw LinkRefusal(quoted(path) + " is a link to another place");
}

}  // namespace

std::unique_ptr<HeldFolder> NativeFileSystem::holdFolder(const std::string& path, FolderLink link) {
    std::unique_ptr<FolderLookups> lookups = lookUpFoldersOnce();
    const ResolvedPath resolved = resolveProgramPath(path, m_foundFolders.get());
    if (resolved.status == ResolvedPath::Status::LastMissing) {
        throw RuntimeError(error_number::PathNotFound, quoted(path) + " does not exist");
    }
    if (resolved.status != ResolvedPath::Status::Found) {
        native_lookup::failLookup(resolved, path);
    }
    // Opened where it lies, relative to the folder held around it: a name on the way is not
    // looked up again.
    const Place place = m_heldFolders->placeOf(resolved.native);
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (link == FolderLink::Refuse) {
        struct stat info {};
        if (::fstatat(place.folder, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(info.st_mode)) {
            refuseLinkedFolder(path);
        }
        flags |= O_NOFOLLOW;
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX
    FileDescriptor fd(::openat(place.folder, place.name.c_str(), flags));
    if (fd.get() < 0) {
        if (errno == ELOOP && link == FolderLink::Refuse) {
            refuseLinkedFolder(path);  // a link swapped in since it was looked at
        }
        fail(errno, error_number::PathNotFound, "cannot open the folder", path);
    }
    auto opened = std::make_shared<const PosixFolder>(std::move(fd));
    const PosixFolder* openedFolder = opened.get();
    m_heldFolders->add({resolved.native, std::move(opened)});
    m_foundFolders->remember(folderText(path), resolved.native);
    return std::make_unique<PosixHeldFolder>(m_heldFolders, openedFolder, std::move(lookups));
}

namespace {

class PosixFileLock final : public FileLock {
  public:
    explicit PosixFileLock(FileDescriptor fd) : m_fd(std::move(fd)) {}

  private:
    FileDescriptor m_fd;  // closing it releases the lock
};

// An exclusive lock on the whole file, or false when another process holds one. Locks of
// this kind belong to the open file, not the process, and conflict with the record locks that
// other programs (Wine among them, for a Windows program's LockFileEx) take on the same file.
bool tryToLock(int fd) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
    const int command = F_OFD_SETLK;
#else
    const int command = F_SETLK;
#endif
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX
    if (::fcntl(fd, command, &whole) == 0) {
        return true;
    }
    if (errno == EACCES || errno == EAGAIN || errno == EINTR) {
        return false;
    }
    throw errno;
}

constexpr auto kLockWait = std::chrono::seconds(5);
constexpr auto kLockPause = std::chrono::milliseconds(1);

}  // namespace

std::unique_ptr<FileLock> NativeFileSystem::lock(const std::string& path) {
    const Place place = m_heldFolders->placeOf(targetFile(path, m_foundFolders.get()));
    // Never through a symbolic link, and never waiting on a FIFO someone put there.
    const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX
    FileDescriptor fd(::openat(place.folder, place.name.c_str(), flags, 0666));
    if (fd.get() < 0) {
        fail(errno, error_number::PathNotFound, "cannot open", path);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw RuntimeError(error_number::PathFileAccess, quoted(path) + " is not a file");
    }
    const auto giveUp = std::chrono::steady_clock::now() + kLockWait;
    try {
        while (!tryToLock(fd.get())) {
            if (std::chrono::steady_clock::now() >= giveUp) {
                throw RuntimeError(
                    error_number::PathFileAccess,
                    "another program is changing the files (" + quoted(path) + " is locked)");
            }
            std::this_thread::sleep_for(kLockPause);
        }
    } catch (int error) {
        fail(error, error_number::PathFileAccess, "cannot lock", path);
    }
    return std::make_unique<PosixFileLock>(std::move(fd));
}

}  // namespace files
