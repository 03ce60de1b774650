#pragma once

// Files that a player's game folder may hold where the programs expect a small text file:
// things that are no regular file, and regular files far larger than any the programs write.
// For tests that the programs never hang, abort or run out of memory on them.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace files::test_support {

// What stands where a regular file is expected.
enum class SpecialFile {
    Fifo,              // a named pipe without a writer: open() and read() would wait for one
    NullDevice,        // a device node like /dev/null (made only where the tests may: as root)
    SymlinkToDevZero,  // a symbolic link to /dev/zero, which never ends
    Socket,            // a Unix socket
    Folder,            // a folder
};

const char* nameOf(SpecialFile kind);

// Replaces whatever `file` is by `kind`. Returns false when this system or user cannot make
// it (a device node needs root); throws std::runtime_error on other failures.
bool makeSpecialFile(const std::filesystem::path& file, SpecialFile kind);

// Replaces `file` by `size` bytes of `fill` followed by `tail`. Zero bytes are left as a hole
// (the file is sparse and takes almost no room on the disk); other bytes are written out.
void makeLargeFile(const std::filesystem::path& file, std::size_t size, char fill,
                   std::string_view tail);

// Makes folders one inside another in the working folder until the path from it to the deepest
// is longer than `length` bytes, which may be more than the system takes in one call
// (PATH_MAX). Then `layOut` runs with the deepest as the working folder, to make what the test
// needs there by short names, and the working folder is put back. Returns the path of the
// deepest folder from the working folder, with slashes. std::filesystem::remove_all() removes
// them all.
std::string makeDeepFolders(std::size_t length, const std::function<void()>& layOut);

// Makes the calling process subject to the permission bits of files, as a player's programs
// are: a process of root's gives up the capabilities that pass them by. It cannot be undone,
// so it is for a child process (resultOfChild). False when the process could not give them up.
bool honourPermissionBits();

// The process's peak resident memory so far, in KiB.
long peakMemoryKiB();

}  // namespace files::test_support
