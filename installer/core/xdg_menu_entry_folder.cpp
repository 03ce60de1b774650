/*
 * Reads and replaces small files in one folder through POSIX calls. An absent entry reads as
 * nullopt, while other failures go through fail, which turns an errno value into a
 * files::RuntimeError. Replacing writes a temporary file in the same folder and renames it over
 * the target, so a reader finds either the old content or the new, not a half-written file.
 */
#include "installer/core/xdg_menu_entry_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "files/runtime_error.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
namespace error_number = files::error_number;

// Sorts errno values into the program's own error numbers. A value not listed, such as the EFBIG
// that read reports for an overlong file, becomes DeviceIo.
int numberFor(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return error_number::PermissionDenied;
        case ENOSPC:
        case EDQUOT:
            return error_number::DiskFull;
        case ENOENT:
        case ENOTDIR:
            return error_number::PathNotFound;
        case ELOOP:
        case EISDIR:
        case EEXIST:
            return error_number::PathFileAccess;
        default:
            return error_number::DeviceIo;
    }
}

[[noreturn]] void fail(int error, const std::string& what) {
    throw files::RuntimeError(numberFor(error),
                              what + " (" + std::generic_category().message(error) + ")");
}

// Owns one file descriptor and closes it on every way out, exceptions included. Copying is
// disabled because two owners would close the same number twice.
class Descriptor final {
  public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int get() const { return m_fd; }
    // Gives up the number before closing, so the destructor does not close it again even when this
    // call reports an error.
    int close() { return ::close(std::exchange(m_fd, -1)); }

  private:
    int m_fd;
};

// Passes no mode argument, so the flags must not include O_CREAT.
int openNoCreate(const fs::path& path, int flags) {
    return ::open(path.c_str(), flags);  // NOLINT(cppcoreguidelines-pro-type-vararg): POSIX
}

// Creates the folder and its missing parents, each readable by the player alone as the XDG
// rules ask for folders they create; an existing folder is left as it is.
void makeFolders(const fs::path& folder) {
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        // For /home/ann the first part is the root itself, which is skipped; then /home and
        // /home/ann are tried in turn, parents first.
        if (partial == partial.root_path()) {
            continue;
        }
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            fail(errno, "cannot create the folder " + partial.string());
        }
    }
    // EEXIST above is also what mkdir gives for a plain file, so the final path is checked here.
    // stat follows links, so a link to a folder is accepted.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        fail(errno, "cannot create the folder " + folder.string());
    }
    if (!S_ISDIR(info.st_mode)) {
        fail(ENOTDIR, "cannot create the folder " + folder.string());
    }
}

// One write may take only part of the bytes: if 100 of 300 are taken, the loop goes on with the
// remaining 200. An interrupted call is repeated with nothing dropped.
void writeAll(int fd, std::string_view bytes, const std::string& what) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno, what);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

std::optional<std::string> XdgMenuEntryFolder::read(const std::string& name, std::size_t maxBytes) {
    const fs::path path = m_folder / name;
    // O_NOFOLLOW: a link is not setup's entry. O_NONBLOCK: a pipe is not waited on.
    Descriptor fd(openNoCreate(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        // A missing folder counts as a missing entry. A link in the entry's place fails with ELOOP
        // on Linux, so it is thrown as an error and not reported as absent.
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        fail(errno, "cannot open " + path.string());
    }
    // Asks about the opened descriptor, not the path, so the answer holds for the very file that
    // is read below.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        fail(errno, "cannot read " + path.string());
    }
    if (!S_ISREG(info.st_mode)) {
        fail(EISDIR, path.string() + " is not a plain file");
    }
    std::string content;
    std::string buffer(4096, '\0');
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno, "cannot read " + path.string());
        }
        if (got == 0) {
            return content;
        }
        content.append(buffer, 0, static_cast<std::size_t>(got));
        // Checked after each block, so a file of exactly maxBytes passes and at most one 4096-byte
        // block beyond the limit is held in memory.
        if (content.size() > maxBytes) {
            fail(EFBIG, path.string() + " is longer than a menu entry");
        }
    }
}

void XdgMenuEntryFolder::replace(const std::string& name, std::string_view content) {
    makeFolders(m_folder);
    const fs::path target = m_folder / name;
    // mkostemp overwrites the six X characters in this string, so it afterwards holds the real
    // name that rename and unlink need.
    std::string temporary = (m_folder / ("." + name + ".XXXXXX")).string();
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        fail(errno, "cannot write in " + m_folder.string());
    }
    try {
        const std::string what = "cannot write " + target.string();
        writeAll(fd.get(), content, what);
        // mkostemp creates the file with mode 0600, hence the fchmod. The data is flushed before
        // the rename so that the final name does not reach the disk ahead of its content, and
        // close comes last because it too can report a failed write.
        if (::fchmod(fd.get(), 0644) != 0 || ::fsync(fd.get()) != 0 || fd.close() != 0) {
            fail(errno, what);
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            fail(errno, what);
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // The rename lasts once the folder is on the disk; a folder that cannot be flushed is
    // left to the system.
    Descriptor folder(openNoCreate(m_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) {
        ::fsync(folder.get());
    }
}

}  // namespace installer
