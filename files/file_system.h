#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/native_path.h"
#include "files/runtime_error.h"

namespace files {

// A folder opened once by a file system that acts relative to open folders: the calls on a
// staged file act in the folder it was made (or found) in, whatever a path to it leads to
// since. Only the file system that made it knows what it holds.
class OpenFolder {
  public:
    OpenFolder() = default;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    OpenFolder(OpenFolder&&) = delete;
    OpenFolder& operator=(OpenFolder&&) = delete;
    virtual ~OpenFolder() = default;
};

// A complete new version of a file, written beside its target and not yet in place; or the kept
// old version of a target.
struct StagedFile {
    NativePath native;
    // The folder it lies in, opened once; null where the file system acts by path.
    std::shared_ptr<const OpenFolder> folder;
};

// Which file or folder an entry is, whatever it is named: the same for every name of one file
// (a hard link, a link to a folder) and different for any other file existing at the same time.
// The device and inode on POSIX systems; the volume serial number and file index on Windows.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    bool operator==(const FileIdentity&) const = default;
};

// What a commit records of a file it wrote or kept, to know it again later: which file it is,
// and its size and the time of its last write, which a write in place changes (a rename does
// not). The time is in the system's own units: nanoseconds on POSIX systems, 100 ns on Windows.
struct FileFacts {
    FileIdentity identity;
    std::uint64_t size = 0;
    std::uint64_t written = 0;

    bool operator==(const FileFacts&) const = default;
};

// One copy to stage: `source` into a new file beside `target` (FileSystem::stageCopies).
struct FileCopy {
    std::string source;
    std::string target;
};

// Held while one program changes the switcher's files; see FileSystem::lock().
class FileLock {
  public:
    FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock(FileLock&&) = delete;
    FileLock& operator=(FileLock&&) = delete;
    // Releases the lock.
    virtual ~FileLock() = default;
};

// Held while a sequence of changes looks up each folder once; see
// FileSystem::lookUpFoldersOnce().
class FolderLookups {
  public:
    FolderLookups() = default;
    FolderLookups(const FolderLookups&) = delete;
    FolderLookups& operator=(const FolderLookups&) = delete;
    FolderLookups(FolderLookups&&) = delete;
    FolderLookups& operator=(FolderLookups&&) = delete;
    // From now on every folder is looked up afresh again.
    virtual ~FolderLookups() = default;
};

// What staging a file throws when no file may be made in its target's folder: the player may
// not write there (the folder's rights or permission bits), or the file system is read-only.
// Its number is PermissionDenied; its message names the target and the system's reason.
class FolderNotWritable final : public RuntimeError {
  public:
    explicit FolderNotWritable(const RuntimeError& error) : RuntimeError(error) {}
};

// What FileSystem::flush() throws when the content of a staged file could not be made to reach
// the disk: the error of the first such file, and its place in the list flushed. The files
// before it reached the disk.
class FlushFailure final : public RuntimeError {
  public:
    FlushFailure(const RuntimeError& error, std::size_t file) : RuntimeError(error), m_file(file) {}

    std::size_t file() const noexcept { return m_file; }

  private:
    std::size_t m_file;
};

// Held while a folder is held open; see FileSystem::holdFolder().
class HeldFolder {
  public:
    HeldFolder() = default;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    HeldFolder(HeldFolder&&) = delete;
    HeldFolder& operator=(HeldFolder&&) = delete;
    // Lets the folder go.
    virtual ~HeldFolder() = default;
};

// What FileSystem::holdFolder() does with a symbolic link (or a junction) in the folder's own
// place: follows it, as the player's own layout may have one (a game on another disk), or
// refuses it, for a folder whose files must be the game's own.
enum class FolderLink { Follow, Refuse };

// What the file layer throws, with PathFileAccess, where a link would lead it out of the
// folders it was given: a link in the place of a folder held with FolderLink::Refuse, or a
// copy's source that leads to a file outside its game folder (FileSystem::stageCopy()).
class LinkRefusal final : public RuntimeError {
  public:
    explicit LinkRefusal(const std::string& detail)
        : RuntimeError(error_number::PathFileAccess, detail) {}
};

// What a path names. A symbolic link (or another special entry: a device, a pipe, a socket) is
// Other, whatever it points to, so that nothing outside the game's own files is reached
// through it.
enum class EntryKind { Missing, File, Folder, Other };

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
    // Whether two existing regular files hold the same bytes. Their sizes are compared first,
    // so files of different sizes are not read; otherwise both are read side by side, one piece
    // of each in memory, up to the first difference. Throws RuntimeError as readChunks() does.
    virtual bool sameContent(const std::string& first, const std::string& second) = 0;
    // Opens an existing regular file for reading and closes it again; never creates it.
    virtual void checkReadable(const std::string& path) = 0;
    // Creates one folder; its parent must exist, and the folder must not.
    virtual void makeFolder(const std::string& path) = 0;
    // What `path` names, found without regard to case and without opening it: Missing when
    // it, or a folder named in it, does not exist. Throws when that cannot be told, as when
    // several entries differ only by case (PathFileAccess).
    virtual EntryKind kindOf(const std::string& path) = 0;

    // Writes a copy of `source` (with its permission bits) into a new file beside `target`.
    // The content may not be on the disk until flush(). The source is read only if the file it
    // leads to (through any link on the way) lies inside its game folder: the outermost folder
    // held (holdFolder()) that its path leads through, or else the working directory, which is
    // the switcher's Mods folder. A source that leads elsewhere, as a link to a private file
    // would, fails with LinkRefusal before a byte of it is read. Where the file lies is asked of
    // the file opened, so that nothing swapped in since the look-up is read.
    virtual StagedFile stageCopy(const std::string& source, const std::string& target) = 0;
    // stageCopy() of a source that must be a plain file under its own name: a symbolic link
    // there (or any other entry that is no regular file) fails with PathFileAccess, and is
    // never followed. Whether it is a plain file is told by the one opening that reads it, so
    // a link swapped in after a look at the name is refused too.
    virtual StagedFile stageCopyOfPlainFile(const std::string& source,
                                            const std::string& target) = 0;
    // Stages every copy as stageCopy() does, the results in the same order. When one fails, the
    // copies this call staged are deleted and the error of the first that failed is thrown, as
    // if they were staged one after another. A file system may copy several at the same time.
    virtual std::vector<StagedFile> stageCopies(const std::vector<FileCopy>& copies);
    // Writes `bytes` into a new file beside `target`. The content may not be on the disk until
    // flush().
    virtual StagedFile stageBytes(const std::string& target, std::string_view bytes) = 0;
    // Makes the content of staged files reach the disk. The writing of all of them is started
    // before waiting for any, so several files cost about as much as one. Throws FlushFailure,
    // naming the first file that did not reach the disk, or RuntimeError when it cannot tell.
    virtual void flush(const std::vector<StagedFile>& staged) = 0;
    // As flush(), and in the same round makes every change so far of the folders of `targets`
    // (files or missing files, as flushFolders() takes them) reach the disk: the names made,
    // renamed and removed there, the staged files' own included. Throws FlushFailure as
    // flush() does, or RuntimeError (DeviceIo) when a folder could not be flushed.
    virtual void flushWithFolders(const std::vector<StagedFile>& staged,
                                  const std::vector<std::string>& targets);
    // Writes `bytes` over the start of the existing regular file `path`, in place, and returns
    // once they are on the disk: for a file made at its full size once (its blocks written), so
    // that only data reaches the disk, no folder entry and no size. Returns false, having
    // written nothing, when no file is there or it is unfit to be written in place: not a plain
    // file under its own name (a link, a folder, a device), one with more names than this one
    // (the others would see the write), a read-only one, or one shorter than `bytes`. Throws
    // RuntimeError when the write or the flush fails: then the file may hold its old bytes, the
    // new ones, or any mix of the two.
    virtual bool rewriteInPlace(const std::string& path, std::string_view bytes) = 0;
    // What the regular file `path` is now, looked at without following a link: nothing when no
    // regular file has its name (it is missing, or a link). With `folder`, also the identity
    // of the folder it lies in (as folderIdentityOf() tells it). Throws RuntimeError when its
    // folder cannot be found (PathNotFound) or a folder has its name (PathFileAccess).
    virtual std::optional<FileFacts> factsOfFile(const std::string& path,
                                                 FileIdentity* folder = nullptr);
    // Keeps the current version of `target` under a new name beside `newVersion`, its staged new
    // version, so that it can be moved back: in the folder `newVersion` was staged in, as it was
    // opened for it, the target being the file of the target's name there; no name on the way
    // is looked up again. Nothing when there is no such file. The kept version is on the disk
    // already.
    virtual std::optional<StagedFile> keepCurrentVersion(const StagedFile& newVersion,
                                                         const std::string& target) = 0;
    // Puts a staged file in place of `target` in one step, replacing what was there.
    virtual void moveOver(const StagedFile& staged, const std::string& target) = 0;
    // Makes the renames into the folders of `targets` last through a power cut; each folder is
    // flushed once. Returns false when a folder could not be flushed (the renames are made, but
    // may not last through a power cut).
    virtual bool flushFolders(const std::vector<std::string>& targets) noexcept = 0;
    // Whether a staged file is still there, that is, has not been moved over its target.
    virtual bool isStaged(const StagedFile& staged) noexcept = 0;
    // Removes `target`; used to undo a replacement of a file that did not exist before.
    virtual void removeFile(const std::string& target) = 0;
    // Deletes a staged file that will not be used; never fails.
    virtual void discard(const StagedFile& staged) noexcept = 0;
    // Deletes the staged and kept versions of `target` that a process left beside it when it
    // was killed before it could delete them: the regular files whose names are staged names of
    // the target's (staged_name.h), nothing else. Only for when no change to `target` is under
    // way, that is, under lock(). Never fails.
    virtual void discardLeftovers(const std::string& target) noexcept = 0;

    // The names of the regular files beside `target` whose names are staged names of the
    // target's (staged_name.h), in no particular order: the files a discardLeftovers() of
    // `target` would delete. None when its folder cannot be found or listed.
    virtual std::vector<std::string> stagedNamesOf(const std::string& target) noexcept = 0;

    // The file named `name` (a file name, no folder) in the folder of `target`, for a staged or
    // kept version that a journal names, or for the target itself. The folder is opened once,
    // as the commit found it; whether it is still the folder the journal was written for is
    // for the caller to check (folderIdentityOf). Throws RuntimeError when that folder cannot
    // be found.
    virtual StagedFile stagedFileNamed(const std::string& target, std::string_view name) = 0;

    // The file named `name` (a file name, no folder) in the folder `staged` lies in, as it was
    // opened for it: no name on the way is looked up again.
    virtual StagedFile siblingOf(const StagedFile& staged, std::string_view name) = 0;
    // Renames `file` to its name + `suffix` in its own folder, or, where that name is taken, to
    // its name + `suffix` + "-2", "-3" and so on; never replaces a file. Throws RuntimeError.
    virtual void moveAside(const StagedFile& file, std::string_view suffix) = 0;

    // The identity of the folder a staged file lies in: the folder it was made in, even if a
    // name on the way to it has since been changed. Throws RuntimeError.
    virtual FileIdentity folderIdentityOf(const StagedFile& staged) = 0;
    // What a staged file is now, looked at without following a link: nothing when no regular
    // file has its name.
    virtual std::optional<FileFacts> factsOf(const StagedFile& staged) noexcept = 0;

    // Renames the existing file `path` to `path` + `suffix`, or, where that name is taken, to
    // `path` + `suffix` + "-2", "-3" and so on; never replaces a file. Returns the program path
    // it now has. Throws RuntimeError.
    virtual std::string setAside(const std::string& path, std::string_view suffix) = 0;

    // Until the result is destroyed, each folder that a path names is looked up once, the first
    // time, and taken as found from then on: only the last name of a path is looked up again.
    // For a sequence of changes under lock() that makes, removes or renames no folder, from one
    // thread.
    virtual std::unique_ptr<FolderLookups> lookUpFoldersOnce() = 0;

    // Opens the folder `path` once and holds it until the result is destroyed. Inside a folder
    // held already, only the names after it are looked up, and the folder is opened relative to
    // it. With FolderLink::Refuse, a symbolic link or a junction in the folder's own place fails
    // with LinkRefusal, whatever it leads to; the folders on the way are followed as usual. A
    // missing folder fails with PathNotFound. While it is held, every path whose folders lead
    // through it (as the program writes them) is looked up from it and acted on in it, so that
    // a name on the way swapped for a link since leads nowhere else: on POSIX systems each call
    // is made relative to the folder opened; on Windows the folder is held open without
    // letting anyone rename or delete it. Held folders are also looked up once, as under
    // lookUpFoldersOnce(). For one sequence of changes, from one thread.
    virtual std::unique_ptr<HeldFolder> holdFolder(const std::string& path, FolderLink link) = 0;

    // Takes the lock that orders the programs' changes to the files of one folder: an advisory
    // lock on the file `path` (made, empty, when missing; never deleted), held until the result
    // is destroyed and released by the system when the process ends. Waits a few seconds for
    // another process that holds it, then throws RuntimeError (PathFileAccess).
    virtual std::unique_ptr<FileLock> lock(const std::string& path) = 0;
};

// Replaces the content of `target` with `bytes` atomically: the old content or the new, never
// a mix, also when the write fails half-way. Once it returns, the new content lasts through a
// power cut; where the target's folder cannot be flushed it throws RuntimeError (DeviceIo),
// the target holding the new content that may not last.
void replaceFile(FileSystem& files, const std::string& target, std::string_view bytes);

// Copies `source` over `target` atomically.
void copyFile(FileSystem& files, const std::string& source, const std::string& target);

}  // namespace files
