#pragma once

// Files that a player's game folder may hold where the programs expect a small text file:
// things that are no regular file, and regular files far larger than any the programs write.
// For tests that the programs never hang, abort or run out of memory on them.

#include <cstddef>
#include <filesystem>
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

// The process's peak resident memory so far, in KiB.
long peakMemoryKiB();

}  // namespace files::test_support
