#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "files/file_system.h"

namespace files::test_support {

// One file or folder of a ModelTree.
struct ModelNode {
    bool isFolder = false;
    std::string content;                           // a file's bytes
    std::uint64_t written = 0;                     // how often they were written: its time
    std::map<std::string, std::uint64_t> entries;  // a folder's entries: name, node
};

// A tree of folders and regular files in memory, each node under a number of its own that no
// other node of the tree ever gets (its identity, as an inode number). A file may have several
// names (hard links). Paths are program paths ("cons\stat.inf"), relative to the root, and
// are looked up as the real file systems look them up: each name exactly as written, or else
// the one entry whose name differs from it only by case.
class ModelTree final {
  public:
    static constexpr std::uint64_t kRoot = 1;

    ModelTree();

    // Writes a file with `bytes`, making the folders on the way as needed; each name exactly
    // as written, so that names that differ only by case can be made.
    void writeFile(std::string_view path, std::string_view bytes);
    // Makes a folder and the folders on the way, as needed, each name exactly as written.
    void makeFolder(std::string_view path);
    // The bytes of a file, "<missing>" when there is none, "<folder>" for a folder.
    std::string readFile(std::string_view path) const;
    // The names in a folder, sorted; none when it does not exist.
    std::vector<std::string> namesIn(std::string_view folder) const;
    // The path of every file reachable from the root (under each of its names), sorted.
    std::vector<std::string> filePaths() const;
    // Every folder and file reachable from the root, with their identities and content, as
    // one text: two trees with the same key hold the same.
    std::string key() const;

    // How a path is found.
    struct Lookup {
        enum class Status { Found, LastMissing, FolderMissing, Ambiguous };
        Status status = Status::Found;
        std::uint64_t folder = kRoot;  // the folder of the last name, unless FolderMissing
        std::string name;              // the last name as found, or as written when missing
        std::uint64_t node = 0;        // for Found
        std::string failedName;        // for FolderMissing and Ambiguous: as written
    };
    Lookup find(std::string_view path) const;
    // The entry of `folder` that `name` names: exactly, or the one that differs only by case.
    // Nothing when there is none; throws RuntimeError (PathFileAccess) when several differ
    // only by case.
    std::optional<std::string> entryNamed(std::uint64_t folder, std::string_view name) const;
    // The program path of a folder, or empty for the root; empty too for a folder that is no
    // longer reachable.
    std::string pathOf(std::uint64_t folder) const;

    const ModelNode& node(std::uint64_t id) const { return m_nodes.at(id); }
    ModelNode& node(std::uint64_t id) { return m_nodes.at(id); }
    bool holds(std::uint64_t id) const { return m_nodes.contains(id); }
    const std::map<std::uint64_t, ModelNode>& nodes() const { return m_nodes; }
    // Adds a node under the next identity and returns that identity.
    std::uint64_t add(ModelNode node);
    // Adds a node under an identity this tree has handed out elsewhere (a copy's).
    void put(std::uint64_t id, ModelNode node);
    std::uint64_t nextIdentity() const { return m_nextIdentity; }
    void reserveIdentitiesBelow(std::uint64_t next);
    // Forgets every node that no name leads to any more.
    void dropUnreachable();

  private:
    std::uint64_t folderFor(std::string_view path, bool makeLast);

    std::map<std::uint64_t, ModelNode> m_nodes;
    std::uint64_t m_nextIdentity = kRoot + 1;
};

// Which of the changes not yet made to last may have reached the disk when the power is cut.
//
// Content: the bytes of a file written by stageCopy() or stageBytes() are on the disk only once
// flush() has been called for it; before that, the file is on the disk empty or with all of its
// bytes (the interface writes bytes into new files only, so a torn write leaves a file that,
// like an empty one, holds neither the old content nor the new).
//
// Folder entries (a file or folder made, a hard link, a rename, a removal): each is a change
// of one folder, and all the changes of a folder are on the disk once flushFolders() has been
// called for a file in it. A rename of a file within its folder is one change: it reached the
// disk whole or not at all. What happens to the changes not yet made to last is what tells the
// two rules apart.
enum class Durability {
    // The entry changes reach the disk in the order they were made, across every folder, as a
    // journaling file system (ext4, XFS, NTFS) commits them: the disk holds the changes up to
    // some point, and flushing a folder makes every change made before its last one last too.
    InOrder,
    // The least POSIX promises: the changes of each folder that was not flushed since reach
    // the disk in any subset (applied in the order they were made), whatever reached the disk
    // in any other folder.
    AnyOrder,
};

// A FileSystem in memory, with a record of what would last through a power cut: what a
// reader sees (files()) and, for every moment, each disk a power cut could leave
// (forEachCrashState()) under a rule of durability. Every call has the semantics of the
// interface and fails with the numbers the native file systems give. Calls may come from
// several threads; each is done as one step.
class ModelFileSystem final : public FileSystem {
  public:
    // Starts from `disk`, all of which has reached the disk.
    explicit ModelFileSystem(const ModelTree& disk, Durability durability = Durability::InOrder);
    ~ModelFileSystem() override;
    ModelFileSystem(const ModelFileSystem&) = delete;
    ModelFileSystem& operator=(const ModelFileSystem&) = delete;
    ModelFileSystem(ModelFileSystem&&) = delete;
    ModelFileSystem& operator=(ModelFileSystem&&) = delete;

    void readChunks(const std::string& path, const ChunkConsumer& consume) override;
    bool sameContent(const std::string& first, const std::string& second) override;
    void checkReadable(const std::string& path) override;
    void makeFolder(const std::string& path) override;
    EntryKind kindOf(const std::string& path) override;
    StagedFile stageCopy(const std::string& source, const std::string& target) override;
    // The model has no links: every file is a plain file, and every folder its own.
    StagedFile stageCopyOfPlainFile(const std::string& source, const std::string& target) override;
    StagedFile stageBytes(const std::string& target, std::string_view bytes) override;
    void flush(const std::vector<StagedFile>& staged) override;
    // A write in place is two changes of the file's content, each of which may or may not
    // reach the disk before the flush that ends the call: its first half (a torn write, the
    // rest of the old bytes behind it) and the whole. A cut after the write and before the flush
    // leaves the old bytes, the torn ones or the new ones.
    bool rewriteInPlace(const std::string& path, std::string_view bytes) override;
    std::optional<StagedFile> keepCurrentVersion(const StagedFile& newVersion,
                                                 const std::string& target) override;
    void moveOver(const StagedFile& staged, const std::string& target) override;
    bool flushFolders(const std::vector<std::string>& targets) noexcept override;
    bool isStaged(const StagedFile& staged) noexcept override;
    void removeFile(const std::string& target) override;
    void discard(const StagedFile& staged) noexcept override;
    void discardLeftovers(const std::string& target) noexcept override;
    std::vector<std::string> stagedNamesOf(const std::string& target) noexcept override;
    StagedFile stagedFileNamed(const std::string& target, std::string_view name) override;
    FileIdentity folderIdentityOf(const StagedFile& staged) override;
    std::optional<FileFacts> factsOf(const StagedFile& staged) noexcept override;
    StagedFile siblingOf(const StagedFile& staged, std::string_view name) override;
    void moveAside(const StagedFile& file, std::string_view suffix) override;
    std::string setAside(const std::string& path, std::string_view suffix) override;
    std::unique_ptr<FolderLookups> lookUpFoldersOnce() override;
    std::unique_ptr<HeldFolder> holdFolder(const std::string& path, FolderLink link) override;
    std::unique_ptr<FileLock> lock(const std::string& path) override;

    // What a reader sees now.
    ModelTree files() const;
    // The calls so far that changed the files or what lasts of them (reads change nothing).
    std::size_t changingCalls() const;
    // Called after each call that changed the files or what lasts of them, with the call
    // ("moveOver bf1942\init.con"), while no other call can run. It may call the const
    // functions below, and no other.
    void setObserver(std::function<void(std::string_view call)> observer);

    // The changes that have not been made to last, in the order they were made: what each
    // crash state tells of which of them reached the disk.
    std::vector<std::string> pendingChanges() const;
    // How many different crash states the rule allows now: how many choices of the pending
    // changes that reached the disk (at most the largest std::uint64_t).
    std::uint64_t crashChoices() const;
    // Hands `visit` the disk a power cut now would leave, and which pending changes reached it,
    // for each choice the rule allows when there are at most `limit`; otherwise for `limit`
    // of them (at least the ones where the changes up to each point reached the disk, with and
    // without the pending content, then choices drawn from `random`).
    void forEachCrashState(
        std::size_t limit, std::mt19937& random,
        const std::function<void(const ModelTree& disk, const std::string& reached)>& visit) const;

    // From now on flushFolders() called on any other thread than this one waits, before it
    // does anything, until releaseFolderFlushes(): for a test that looks at the moment a switch
    // answers while its clean-up, on a thread of its own, has not flushed the folders yet.
    void holdFolderFlushes();
    void releaseFolderFlushes();

  private:
    // One change of the files: an entry of a folder or the content of a file.
    struct Change {
        bool isContent = false;
        std::uint64_t folder = 0;   // entry: the folder changed
        std::string removed;        // entry: the name that goes, if any
        std::string added;          // entry: the name that comes, if any ...
        std::uint64_t node = 0;     // ... for this node; content: the file
        std::string content;        // content: the bytes written
        std::uint64_t written = 0;  // content: the file's time of that write
        bool lasts = false;         // made to last: on the disk whatever happens now
        std::string text;           // what it is, for messages
    };

    // Where the calls on a staged file act: its folder, and its name there.
    struct Place {
        std::uint64_t folder = 0;
        std::string name;
    };

    Place placeOf(const StagedFile& staged) const;
    StagedFile stagedFile(std::uint64_t folder, const std::string& name) const;
    // The folder and the name a path to an existing regular file leads to; throws as the
    // native file systems do.
    ModelTree::Lookup existingFile(const std::string& path) const;
    // The folder and the name of a file to write: the folder must exist, the name be no folder.
    ModelTree::Lookup targetFile(const std::string& path) const;
    std::string freshStagedName(std::uint64_t folder, std::string_view targetName);
    StagedFile stageContent(const ModelTree::Lookup& target, std::string_view bytes);

    void changeEntry(std::uint64_t folder, std::string removed, std::string added,
                     std::uint64_t node);
    void writeContent(std::uint64_t node, std::string content);
    void changed(std::string_view call);
    ModelTree diskAfter(const std::vector<std::size_t>& pending,
                        const std::vector<bool>& reached) const;

    mutable std::recursive_mutex m_mutex;
    Durability m_durability;
    ModelTree m_start;  // what the disk held at first
    ModelTree m_now;    // what a reader sees
    std::vector<Change> m_changes;
    std::size_t m_changingCalls = 0;
    std::uint64_t m_stagedNames = 0;
    std::function<void(std::string_view)> m_observer;

    std::mutex m_holdMutex;
    std::condition_variable m_holdReleased;
    std::optional<std::thread::id> m_folderFlushHolder;  // the thread whose flushes go on
};

}  // namespace files::test_support
