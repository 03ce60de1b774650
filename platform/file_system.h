#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A complete new version of a file, written beside its target and not yet in place.
struct StagedFile {
    std::filesystem::path native;
};

// The file operations the programs use. Paths are program paths ("cons\stat.inf"), resolved
// without regard to case. Every failure throws RuntimeError with its run-time error number:
// PathNotFound when a folder named in a path does not exist, FileNotFound when the file itself
// does not, and other numbers for other failures.
//
// Replacing a file is done in steps so that a target is never half-written, even by a power
// cut: stage the new content beside the target, flush it to the disk, move it over the target
// in one rename, then flush the target's folder so that the rename lasts. FileTransaction and
// replaceFile() build on these steps; tests substitute an implementation that fails on demand.
//
// Every file in the game folder is outside input, so files are only ever read as regular
// files: a folder, a device, a FIFO or a socket under the name (also through a symbolic link)
// fails with PathFileAccess at once, never waiting for data that may not come.
class FileSystem {
  public:
    // Takes the next piece of a file's content; returns whether to go on reading.
    using ChunkConsumer = std::function<bool(std::string_view chunk)>;

    virtual ~FileSystem() = default;

    // Hands the content of an existing regular file to `consume` in order, one piece at a time,
    // holding no more than one piece in memory, until the end of the file or until `consume`
    // returns false. No piece is empty.
    virtual void readChunks(const std::string& path, const ChunkConsumer& consume) = 0;
    // The whole content of an existing regular file, byte for byte, for files that are small
    // by nature. A file longer than `limit` bytes fails with PathFileAccess; no more than
    // `limit` bytes and one piece are read.
    std::string readFile(const std::string& path, std::size_t limit);
    // Opens an existing regular file for reading and closes it again; never creates it.
    virtual void checkReadable(const std::string& path) = 0;
    // Creates one folder; its parent must exist, and the folder must not.
    virtual void makeFolder(const std::string& path) = 0;

    // Writes a copy of `source` (with its permission bits) into a new file beside `target`.
    // The content may not be on the disk until flush().
    virtual StagedFile stageCopy(const std::string& source, const std::string& target) = 0;
    // Writes `bytes` into a new file beside `target`. The content may not be on the disk until
    // flush().
    virtual StagedFile stageBytes(const std::string& target, std::string_view bytes) = 0;
    // Makes the content of staged files reach the disk. The writing of all of them is started
    // before waiting for any, so several files cost about as much as one.
    virtual void flush(const std::vector<StagedFile>& staged) = 0;
    // Keeps the current version of `target` under a new name beside it, so that it can be moved
    // back; nothing when `target` does not exist. The kept version is on the disk already.
    virtual std::optional<StagedFile> keepCurrentVersion(const std::string& target) = 0;
    // Puts a staged file in place of `target` in one step, replacing what was there.
    virtual void moveOver(const StagedFile& staged, const std::string& target) = 0;
    // Makes the renames into the folders of `targets` last through a power cut; each folder is
    // flushed once. Best effort: a folder that cannot be flushed is skipped.
    virtual void flushFolders(const std::vector<std::string>& targets) noexcept = 0;
    // Whether a staged file is still there, that is, has not been moved over its target.
    virtual bool isStaged(const StagedFile& staged) noexcept = 0;
    // Removes `target`; used to undo a replacement of a file that did not exist before.
    virtual void removeFile(const std::string& target) = 0;
    // Deletes a staged file that will not be used; never fails.
    virtual void discard(const StagedFile& staged) noexcept = 0;
    // Deletes the staged and kept versions of `target` that a process left beside it when it
    // was killed before it could delete them. Only for when no change to `target` is under way.
    // Never fails.
    virtual void discardLeftovers(const std::string& target) noexcept = 0;
};

// Replaces the content of `target` with `bytes` atomically: the old content or the new, never
// a mix, also when the write fails half-way.
void replaceFile(FileSystem& files, const std::string& target, std::string_view bytes);

// Copies `source` over `target` atomically.
void copyFile(FileSystem& files, const std::string& source, const std::string& target);

}  // namespace platform
