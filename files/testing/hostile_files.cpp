/*
 * Sets up files and conditions that are hard on code that reads files: special files, very large
 * files, paths of great length, permission bits that count even for root, and a reading of peak
 * memory. Most helpers throw through failed(), which adds the text of errno. makeSpecialFile() and
 * honourPermissionBits() also return false where the system refuses something that depends on
 * privileges, so callers must look at the result.
 */
#include "files/testing/hostile_files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace files::test_support {
namespace {

[[noreturn]] void failed(const std::string& what, const fs::path& file) {
    throw std::runtime_error(what + " " + file.string() + ": " +
                             std::generic_category().message(errno));
}

void makeSocket(const fs::path& file) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = file.string();
    // A name as long as sun_path is refused too, which leaves room for the terminating null that
    // the zeroed address supplies.
    if (name.size() >= sizeof(address.sun_path)) {
        throw std::runtime_error("socket path too long: " + name);
    }
    std::copy(name.begin(), name.end(), std::begin(address.sun_path));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) {
        failed("cannot make a socket for", file);
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets interface
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::close(fd);
    if (bound != 0) {
        failed("cannot bind a socket to", file);
    }
}

// write() may take fewer bytes than offered, so the rest is offered again until none is left.
void writeAll(int fd, std::string_view bytes, const fs::path& file) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            failed("cannot write", file);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

const char* nameOf(SpecialFile kind) {
    switch (kind) {
        case SpecialFile::Fifo:
            return "Fifo";
        case SpecialFile::NullDevice:
            return "NullDevice";
        case SpecialFile::SymlinkToDevZero:
            return "SymlinkToDevZero";
        case SpecialFile::Socket:
            return "Socket";
        case SpecialFile::Folder:
            return "Folder";
    }
    return "?";
}

// Whatever stands at `file` goes first, a folder with all its contents included. A device node
// usually needs root, so its failure is returned as false, while the other kinds throw.
bool makeSpecialFile(const fs::path& file, SpecialFile kind) {
    fs::remove_all(file);
    switch (kind) {
        case SpecialFile::Fifo:
            if (::mkfifo(file.c_str(), 0644) != 0) {
                failed("cannot make a FIFO", file);
            }
            return true;
        case SpecialFile::NullDevice:
            // The numbers of /dev/null on Linux.
            return ::mknod(file.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        case SpecialFile::SymlinkToDevZero:
            fs::create_symlink("/dev/zero", file);
            return true;
        case SpecialFile::Socket:
            makeSocket(file);
            return true;
        case SpecialFile::Folder:
            fs::create_directory(file);
            return true;
    }
    return false;
}

void makeLargeFile(const fs::path& file, std::size_t size, char fill, std::string_view tail) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        failed("cannot create", file);
    }
    try {
        // Extending by ftruncate() makes zeros without writing them, so a huge file costs little
        // time or disk space where the file system supports holes. The offset does not move with
        // the size, hence the seek that puts `tail` after the zeros.
        if (fill == '\0') {
            if (::ftruncate(fd, static_cast<off_t>(size)) != 0 || ::lseek(fd, 0, SEEK_END) < 0) {
                failed("cannot extend", file);
            }
        } else {
            // Written from one block of 1 MiB, so memory use stays small whatever the size: 2.5
            // MiB goes out as 1, 1 and 0.5.
            const std::string block(std::size_t{1} << 20, fill);
            for (std::size_t left = size; left > 0;) {
                const std::size_t now = std::min(left, block.size());
                writeAll(fd, std::string_view(block).substr(0, now), file);
                left -= now;
            }
        }
        writeAll(fd, tail, file);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // Some file systems report a failed write only on closing, so this result counts as well.
    if (::close(fd) != 0) {
        failed("cannot close", file);
    }
}

// Goes down one folder at a time with relative names, because a path over the system's limit
// cannot be passed in one call. layOut() runs with the deepest folder as the working directory,
// which belongs to the whole process, so other threads must not rely on relative paths meanwhile.
std::string makeDeepFolders(std::size_t length, const std::function<void()>& layOut) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX
    const int start = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (start < 0) {
        failed("cannot open", ".");
    }
    const std::string name(200, 'd');
    std::string path;
    try {
        // Stops once the path is longer than `length`: for 500 it grows 200, 401, 602, which makes
        // three folders. Folders left by an earlier run are used again.
        while (path.size() <= length) {
            if ((::mkdir(name.c_str(), 0755) != 0 && errno != EEXIST) ||
                ::chdir(name.c_str()) != 0) {
                failed("cannot make a folder in", path);
            }
            if (!path.empty()) {
                path += '/';
            }
            path += name;
        }
        layOut();
    } catch (...) {
        (void)::fchdir(start);
        ::close(start);
        throw;
    }
    // The descriptor opened at the start leads back without needing any path.
    const bool back = ::fchdir(start) == 0;
    ::close(start);
    if (!back) {
        failed("cannot go back to", ".");
    }
    return path;
}

bool honourPermissionBits() {
#ifdef __linux__
    // Version 3 spreads the capabilities over two 32-bit words; both of these must lie in the
    // first for data[0] to be the right one.
    static_assert(CAP_DAC_OVERRIDE < 32 && CAP_DAC_READ_SEARCH < 32);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system call has no wrapper
    if (::syscall(SYS_capget, &header, data.data()) != 0) {
        return false;
    }
    const unsigned passBits = (1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH);
    // Cleared in the permitted set as well, so the thread cannot raise them again; the effective
    // set may not hold what the permitted set lacks.
    data[0].effective &= ~passBits;
    data[0].permitted &= ~passBits;
    data[0].inheritable &= ~passBits;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system call has no wrapper
    return ::syscall(SYS_capset, &header, data.data()) == 0;
#else
    return ::geteuid() != 0;
#endif
}

long peakMemoryKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // A high-water mark for the whole life of the process: it does not fall when memory is freed,
    // so compare readings taken before and after.
    return usage.ru_maxrss;  // NOLINT(cppcoreguidelines-pro-type-union-access): glibc's field
}

}  // namespace files::test_support
