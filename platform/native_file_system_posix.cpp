// NativeFileSystem on POSIX systems: open/read/write/rename with errno mapped to the
// run-time error numbers. Whether a path is missing its folder or its file is decided by the
// path lookup, not by errno.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/native_file_system.h"
#include "platform/native_lookup.h"
#include "platform/program_path.h"
#include "platform/runtime_error.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

using native_lookup::existingFile;
using native_lookup::failLookup;
using native_lookup::newFolder;
using native_lookup::quoted;
using native_lookup::targetFile;

int numberForErrno(int error, int whenMissing) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            return error_number::PermissionDenied;
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
            return error_number::DiskFull;
        case EISDIR:
        case EBUSY:
        case EEXIST:
        case ENOTEMPTY:
            return error_number::PathFileAccess;
        case ENOTDIR:
            return error_number::PathNotFound;
        case ENOENT:
            return whenMissing;
        case ENAMETOOLONG:
            return error_number::BadFileName;
        default:
            return error_number::DeviceIo;
    }
}

[[noreturn]] void fail(int error, int whenMissing, const std::string& what) {
    throw RuntimeError(numberForErrno(error, whenMissing),
                       what + " (" + std::strerror(error) + ")");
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

FileDescriptor openForReading(const fs::path& native, const std::string& path) {
    FileDescriptor fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        fail(errno, error_number::FileNotFound, "cannot open " + quoted(path));
    }
    return fd;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A new, empty temporary file in the folder of `target`, hidden by a leading dot.
struct TemporaryFile {
    fs::path native;
    FileDescriptor fd;
};

TemporaryFile createBeside(const fs::path& target, const std::string& path) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        fail(errno, error_number::PathNotFound, "cannot write beside " + quoted(path));
    }
    return TemporaryFile{fs::path(pattern), FileDescriptor(fd)};
}

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Fills a new temporary file beside `target` by calling `fill(fd)`, sets its permission bits,
// flushes it to the disk and closes it. On any failure the temporary file is removed.
template <typename Fill>
StagedFile stage(const fs::path& target, const std::string& path, mode_t mode, Fill fill) {
    TemporaryFile temp = createBeside(target, path);
    try {
        fill(temp.fd.get());
        if (::fchmod(temp.fd.get(), mode) != 0 || ::fsync(temp.fd.get()) != 0 ||
            temp.fd.close() != 0) {
            throw errno;
        }
    } catch (int error) {
        ::unlink(temp.native.c_str());
        fail(error, error_number::PathNotFound, "cannot write " + quoted(path));
    } catch (...) {
        ::unlink(temp.native.c_str());
        throw;
    }
    return StagedFile{temp.native};
}

// Permission bits for a new version of `target`: those it has now, or the default for new files.
mode_t modeFor(const fs::path& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        return info.st_mode & 07777;
    }
    return 0666 & ~currentUmask();
}

void copyContent(int from, int to, const std::string& sourcePath) {
    std::array<char, 1 << 18> buffer{};
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno, error_number::FileNotFound, "cannot read " + quoted(sourcePath));
        }
        if (got == 0) {
            return;
        }
        writeAll(to, buffer.data(), static_cast<std::size_t>(got));
    }
}

StagedFile stageCopyOfNative(const fs::path& sourceNative, const std::string& sourcePath,
                             const fs::path& target, const std::string& targetPath) {
    FileDescriptor source = openForReading(sourceNative, sourcePath);
    struct stat info {};
    if (::fstat(source.get(), &info) != 0) {
        fail(errno, error_number::FileNotFound, "cannot read " + quoted(sourcePath));
    }
    return stage(target, targetPath, info.st_mode & 07777,
                 [&](int fd) { copyContent(source.get(), fd, sourcePath); });
}

// Makes a rename in `folder` survive a crash.
void syncFolder(const fs::path& file) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::string NativeFileSystem::readFile(const std::string& path) {
    const fs::path native = existingFile(path);
    FileDescriptor fd = openForReading(native, path);
    std::string content;
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno, error_number::FileNotFound, "cannot read " + quoted(path));
        }
        if (got == 0) {
            return content;
        }
        content.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

void NativeFileSystem::checkReadable(const std::string& path) {
    openForReading(existingFile(path), path);
}

void NativeFileSystem::makeFolder(const std::string& path) {
    const fs::path folder = newFolder(path);
    if (::mkdir(folder.c_str(), 0777) != 0) {
        fail(errno, error_number::PathNotFound, "cannot create the folder " + quoted(path));
    }
}

StagedFile NativeFileSystem::stageCopy(const std::string& source, const std::string& target) {
    const fs::path sourceNative = existingFile(source);
    return stageCopyOfNative(sourceNative, source, targetFile(target), target);
}

StagedFile NativeFileSystem::stageBytes(const std::string& target, std::string_view bytes) {
    const fs::path native = targetFile(target);
    return stage(native, target, modeFor(native),
                 [&](int fd) { writeAll(fd, bytes.data(), bytes.size()); });
}

std::optional<StagedFile> NativeFileSystem::keepCurrentVersion(const std::string& target) {
    const fs::path native = targetFile(target);
    struct stat info {};
    if (::lstat(native.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // A second name for the current file costs nothing and survives the rename over it.
    // Where the file system has no hard links, a full copy does the same job.
    TemporaryFile name = createBeside(native, target);
    name.fd.close();
    ::unlink(name.native.c_str());
    if (::link(native.c_str(), name.native.c_str()) == 0) {
        return StagedFile{name.native};
    }
    return stageCopyOfNative(native, target, native, target);
}

void NativeFileSystem::moveOver(const StagedFile& staged, const std::string& target) {
    const fs::path native = targetFile(target);
    if (::rename(staged.native.c_str(), native.c_str()) != 0) {
        fail(errno, error_number::PathNotFound, "cannot replace " + quoted(target));
    }
    syncFolder(native);
}

void NativeFileSystem::removeFile(const std::string& target) {
    const fs::path native = targetFile(target);
    if (::unlink(native.c_str()) != 0 && errno != ENOENT) {
        fail(errno, error_number::FileNotFound, "cannot remove " + quoted(target));
    }
}

void NativeFileSystem::discard(const StagedFile& staged) noexcept {
    ::unlink(staged.native.c_str());
}

}  // namespace platform
