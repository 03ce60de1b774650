/*
 * Declares the implementation of FileSystem that works on the machine's real disk, with relative
 * paths taken from the working directory. Folder lookups and held folders are state shared between
 * calls: a lookup scope fills `m_foundFolders`, path resolution consults it, and holding a folder
 * adds to both. Some overrides exist only outside Windows, where calls otherwise reach the base
 * class.
 */
#pragma once

#include <memory>

#include "files/file_system.h"
#include "files/program_path.h"

namespace files {

// Incomplete here on purpose: a shared_ptr takes its deleter when the object is made, so this
// header needs neither definition.
class HeldFolders;
class WaitingThreads;

// The file system of the machine, relative to the process's working directory.
class NativeFileSystem final : public FileSystem {
  public:
    NativeFileSystem();

    void readChunks(const std::string& path, const ChunkConsumer& consume) override;
    bool sameContent(const std::string& first, const std::string& second) override;
    void checkReadable(const std::string& path) override;
    void makeFolder(const std::string& path) override;
    EntryKind kindOf(const std::string& path) override;
    StagedFile stageCopy(const std::string& source, const std::string& target) override;
    StagedFile stageCopyOfPlainFile(const std::string& source, const std::string& target) override;
    std::vector<StagedFile> stageCopies(const std::vector<FileCopy>& copies) override;
    StagedFile stageBytes(const std::string& target, std::string_view bytes) override;
    void flush(const std::vector<StagedFile>& staged) override;
#ifndef _WIN32
    void flushWithFolders(const std::vector<StagedFile>& staged,
                          const std::vector<std::string>& targets) override;
#endif
    // Unlike a staged file renamed over its target, a write in place that is cut short can leave a
    // mix of old and new bytes, so whoever reads the file back must be able to tell that it is not
    // whole.
    bool rewriteInPlace(const std::string& path, std::string_view bytes) override;
#ifndef _WIN32
    std::optional<FileFacts> factsOfFile(const std::string& path,
                                         FileIdentity* folder = nullptr) override;
#endif
    std::optional<StagedFile> keepCurrentVersion(const StagedFile& newVersion,
                                                 const std::string& target) override;
    void moveOver(const StagedFile& staged, const std::string& target) override;
    // The targets are already replaced when this is called, so a failure is reported by the result
    // instead of thrown.
    bool flushFolders(const std::vector<std::string>& targets) noexcept override;
    bool isStaged(const StagedFile& staged) noexcept override;
    void removeFile(const std::string& target) override;
    void discard(const StagedFile& staged) noexcept override;
    void discardLeftovers(const std::string& target) noexcept override;
    std::vector<std::string> stagedNamesOf(const std::string& target) noexcept override;
    StagedFile stagedFileNamed(const std::string& target, std::string_view name) override;
    StagedFile siblingOf(const StagedFile& staged, std::string_view name) override;
    void moveAside(const StagedFile& file, std::string_view suffix) override;
    FileIdentity folderIdentityOf(const StagedFile& staged) override;
    std::optional<FileFacts> factsOf(const StagedFile& staged) noexcept override;
    std::string setAside(const std::string& path, std::string_view suffix) override;
    // The returned object sets how long the found folders are remembered; keep it alive across the
    // calls that should share them.
    std::unique_ptr<FolderLookups> lookUpFoldersOnce() override;
    // On Windows this opens its own lookup scope and hands it to the returned object, which also
    // shares ownership of the list in `m_heldFolders` and takes its folder off it when destroyed.
    // With FolderLink::Refuse, a folder that is a link throws LinkRefusal.
    std::unique_ptr<HeldFolder> holdFolder(const std::string& path, FolderLink link) override;
    std::unique_ptr<FileLock> lock(const std::string& path) override;

  private:
    // The folders found so far, while lookUpFoldersOnce() holds; null otherwise.
    std::unique_ptr<FoundFolders> m_foundFolders;
    // The folders held (holdFolder()), outermost first; empty while none is.
    std::shared_ptr<HeldFolders> m_heldFolders;
    // The threads that wait for the disk, on POSIX systems (waiting_threads.h).
    std::shared_ptr<WaitingThreads> m_waitingThreads;
};

}  // namespace files
