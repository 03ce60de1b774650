#pragma once

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/native_file_system.h"
#include "files/runtime_error.h"

namespace files::test_support {

// The real file system, except that chosen calls fail with a chosen error number, as a full
// disk, a locked file or a file the player may not write would make them fail. Tests run as
// root, where permission bits stop nothing, so faults are injected here.
class FaultyFileSystem final : public FileSystem {
  public:
    enum class Operation {
        KindOf,
        ReadFile,
        StageCopy,
        StageBytes,
        Flush,
        KeepCurrentVersion,
        MoveOver,
        RewriteInPlace,
        RemoveFile,
        // Never fail, as the real calls never throw; killOn() and, for FlushFolders,
        // failFolderFlushes() apply.
        FlushFolders,
        Discard,
        Lock
    };

    // The exit status of a process stopped by killOn().
    static constexpr int kKilledExitStatus = 137;

    // The `nth` call (counting from 1) of `operation` from now on throws `errorNumber`,
    // after doing nothing.
    void failOn(Operation operation, int nth, int errorNumber) {
        m_faults[operation] = Fault{m_calls[operation] + nth, errorNumber};
    }
    // The `nth` call of `operation` from now on ends the process at once, before doing anything,
    // as if it were killed: no destructor, no clean-up. For tests that run the change in a child
    // process and look at what it left behind.
    void killOn(Operation operation, int nth) {
        m_faults[operation] = Fault{m_calls[operation] + nth, 0, true};
    }
    // The `nth` counted call of any operation from now on ends the process at once, as killOn().
    void killAtCall(int nth) { m_killAtCall = static_cast<int>(m_operations.size()) + nth; }
    // The `nth` call of `operation` from now on, and every call that would change the files after
    // it, does nothing, as if the process had been killed there: what it left stays as it is,
    // while the caller goes on against a file system that changes nothing more (calls that can
    // fail throw, the others return). For systems without fork(), where killOn() would end the
    // test itself.
    void cutOffOn(Operation operation, int nth) {
        m_faults[operation] = Fault{m_calls[operation] + nth, 0, false, true};
    }
    // Whether a call cut off by cutOffOn() was reached.
    bool cutOff() const { return m_cutOff; }
    int callsOf(Operation operation) const {
        const auto it = m_calls.find(operation);
        return it == m_calls.end() ? 0 : it->second;
    }
    // Every call, in order, as "Operation target", for tests of the order of the steps.
    const std::vector<std::string>& log() const { return m_log; }
    // The operation of every counted call, in order.
    const std::vector<Operation>& operations() const { return m_operations; }

    // Every read of a file, whole or in pieces, goes through here: one ReadFile operation.
    void readChunks(const std::string& path, const ChunkConsumer& consume) override {
        count(Operation::ReadFile, "readFile " + path);
        m_real.readChunks(path, consume);
    }
    // A comparison reads both files: one ReadFile operation.
    bool sameContent(const std::string& first, const std::string& second) override {
        count(Operation::ReadFile, "sameContent " + first + " " + second);
        return m_real.sameContent(first, second);
    }
    void checkReadable(const std::string& path) override { m_real.checkReadable(path); }
    void makeFolder(const std::string& path) override {
        refuseOnceCutOff();
        if (m_folderMakingError != 0) {
            throw RuntimeError(m_folderMakingError, "cannot create the folder \"" + path + "\"");
        }
        m_real.makeFolder(path);
    }
    EntryKind kindOf(const std::string& path) override {
        count(Operation::KindOf, "kindOf " + path);
        return m_real.kindOf(path);
    }
    StagedFile stageCopy(const std::string& source, const std::string& target) override {
        count(Operation::StageCopy, "stageCopy " + target);
        return m_real.stageCopy(source, target);
    }
    // Counted as StageCopy, as the copy it is.
    StagedFile stageCopyOfPlainFile(const std::string& source, const std::string& target) override {
        count(Operation::StageCopy, "stageCopy " + target);
        return m_real.stageCopyOfPlainFile(source, target);
    }
    StagedFile stageBytes(const std::string& target, std::string_view bytes) override {
        count(Operation::StageBytes, "stageBytes " + target);
        return m_real.stageBytes(target, bytes);
    }
    void flush(const std::vector<StagedFile>& staged) override {
        count(Operation::Flush, "flush " + std::to_string(staged.size()) + " files");
        if (m_flushedFileFault && *m_flushedFileFault < staged.size()) {
            // The files before it reach the disk; that one, and those after it, do not.
            const std::size_t failing = *std::exchange(m_flushedFileFault, std::nullopt);
            if (!m_skipFlushes) {
                m_real.flush({staged.begin(), staged.begin() + static_cast<long>(failing)});
            }
            throw FlushFailure(
                RuntimeError(m_flushedFileError,
                             "injected fault: flush of " + staged[failing].native.string()),
                failing);
        }
        if (!m_skipFlushes) {
            m_real.flush(staged);
        }
    }
    // One Flush operation, as flush(); where folders are failed (failFolderFlushes()), it
    // throws DeviceIo once the files are flushed.
    void flushWithFolders(const std::vector<StagedFile>& staged,
                          const std::vector<std::string>& targets) override {
        flush(staged);
        m_log.back() += " and their folders";
        if (m_failFolderFlushes) {
            throw RuntimeError(error_number::DeviceIo, "injected fault: flush of the folders");
        }
        if (!m_skipFlushes) {
            m_real.flushWithFolders({}, targets);
        }
    }
    bool rewriteInPlace(const std::string& path, std::string_view bytes) override {
        count(Operation::RewriteInPlace, "rewriteInPlace " + path);
        return m_real.rewriteInPlace(path, bytes);
    }
    std::optional<FileFacts> factsOfFile(const std::string& path,
                                         FileIdentity* folder = nullptr) override {
        return m_real.factsOfFile(path, folder);
    }
    std::optional<StagedFile> keepCurrentVersion(const StagedFile& newVersion,
                                                 const std::string& target) override {
        count(Operation::KeepCurrentVersion, "keepCurrentVersion " + target);
        return m_real.keepCurrentVersion(newVersion, target);
    }
    void moveOver(const StagedFile& staged, const std::string& target) override {
        count(Operation::MoveOver, "moveOver " + target);
        m_real.moveOver(staged, target);
    }
    bool flushFolders(const std::vector<std::string>& targets) noexcept override {
        if (!countNeverFailing(Operation::FlushFolders, "flushFolders")) {
            return false;
        }
        if (m_failFolderFlushes) {
            return false;
        }
        return m_skipFlushes || m_real.flushFolders(targets);
    }
    bool isStaged(const StagedFile& staged) noexcept override { return m_real.isStaged(staged); }
    void removeFile(const std::string& target) override {
        count(Operation::RemoveFile, "removeFile " + target);
        m_real.removeFile(target);
    }
    void discard(const StagedFile& staged) noexcept override {
        if (countNeverFailing(Operation::Discard, "discard " + staged.native.filename().string())) {
            m_real.discard(staged);
        }
    }
    void discardLeftovers(const std::string& target) noexcept override {
        if (!m_cutOff) {
            m_real.discardLeftovers(target);
        }
    }
    std::vector<std::string> stagedNamesOf(const std::string& target) noexcept override {
        return m_real.stagedNamesOf(target);
    }
    StagedFile stagedFileNamed(const std::string& target, std::string_view name) override {
        return m_real.stagedFileNamed(target, name);
    }
    StagedFile siblingOf(const StagedFile& staged, std::string_view name) override {
        return m_real.siblingOf(staged, name);
    }
    void moveAside(const StagedFile& file, std::string_view suffix) override {
        refuseOnceCutOff();
        m_real.moveAside(file, suffix);
    }
    FileIdentity folderIdentityOf(const StagedFile& staged) override {
        return m_real.folderIdentityOf(staged);
    }
    std::optional<FileFacts> factsOf(const StagedFile& staged) noexcept override {
        return m_real.factsOf(staged);
    }
    std::string setAside(const std::string& path, std::string_view suffix) override {
        refuseOnceCutOff();
        return m_real.setAside(path, suffix);
    }
    std::unique_ptr<FolderLookups> lookUpFoldersOnce() override {
        return m_real.lookUpFoldersOnce();
    }
    std::unique_ptr<HeldFolder> holdFolder(const std::string& path, FolderLink link) override {
        return m_real.holdFolder(path, link);
    }
    std::unique_ptr<FileLock> lock(const std::string& path) override {
        count(Operation::Lock, "lock " + path);
        return m_real.lock(path);
    }

    // Runs `hook` just before the `nth` counted call of any operation from now on does
    // anything, as another process changing the files at that moment would: a folder swapped
    // for a link between two calls, say.
    void beforeCall(int nth, std::function<void()> hook) {
        m_beforeCall = static_cast<int>(m_operations.size()) + nth;
        m_beforeCallHook = std::move(hook);
    }

    // Runs `hook` just before the `nth` call of `operation` from now on does anything: a file
    // swapped for a link between a look at it and its reading, say.
    void beforeCallOf(Operation operation, int nth, std::function<void()> hook) {
        m_beforeOperation = operation;
        m_beforeOperationCall = m_calls[operation] + nth;
        m_beforeOperationHook = std::move(hook);
    }

    // For tests that make thousands of changes and look only at what the files hold: from now
    // on nothing is flushed to the disk.
    void skipFlushes() { m_skipFlushes = true; }
    // From now on every flush of the folders fails, as on a disk that reports I/O errors.
    void failFolderFlushes() { m_failFolderFlushes = true; }
    // Every makeFolder() from now on throws `errorNumber` (0: none), after doing nothing. Not
    // an operation of its own, so that the operations counted stay as they are.
    void failFolderMaking(int errorNumber) { m_folderMakingError = errorNumber; }
    // The next flush of at least `file` + 1 files fails at its file `file` (counting from 0)
    // with `errorNumber`, as a disk that cannot write that one does: FlushFailure names it.
    void failFlushOfFile(std::size_t file, int errorNumber) {
        m_flushedFileFault = file;
        m_flushedFileError = errorNumber;
    }

  private:
    struct Fault {
        int atCall = 0;
        int errorNumber = 0;
        bool kills = false;
        bool cutsOff = false;
    };

    void refuseOnceCutOff() const {
        if (m_cutOff) {
            throw RuntimeError(error_number::PathFileAccess, "cut off: the process is gone");
        }
    }

    void count(Operation operation, std::string entry) {
        refuseOnceCutOff();
        const int call = ++m_calls[operation];
        m_log.push_back(std::move(entry));
        m_operations.push_back(operation);
        if (operation == m_beforeOperation && call == m_beforeOperationCall &&
            m_beforeOperationHook) {
            m_beforeOperationHook();
        }
        if (static_cast<int>(m_operations.size()) == m_beforeCall && m_beforeCallHook) {
            m_beforeCallHook();
        }
        if (static_cast<int>(m_operations.size()) == m_killAtCall) {
            std::_Exit(kKilledExitStatus);
        }
        const auto fault = m_faults.find(operation);
        if (fault != m_faults.end() && fault->second.atCall == call) {
            if (fault->second.kills) {
                std::_Exit(kKilledExitStatus);
            }
            if (fault->second.cutsOff) {
                m_cutOff = true;
                refuseOnceCutOff();
            }
            throw RuntimeError(fault->second.errorNumber, "injected fault: " + m_log.back());
        }
    }

    // For the calls that never throw: only a kill or a cut applies. Whether the call is to be
    // made.
    bool countNeverFailing(Operation operation, std::string entry) noexcept {
        if (m_cutOff) {
            return false;
        }
        try {
            count(operation, std::move(entry));
        } catch (...) {
            if (m_cutOff) {
                return false;
            }
            std::abort();  // a test asked for a failure that these calls cannot report
        }
        return true;
    }

    NativeFileSystem m_real;
    int m_beforeCall = 0;
    std::function<void()> m_beforeCallHook;
    Operation m_beforeOperation = Operation::KindOf;
    int m_beforeOperationCall = 0;
    std::function<void()> m_beforeOperationHook;
    std::map<Operation, int> m_calls;
    std::map<Operation, Fault> m_faults;
    std::vector<std::string> m_log;
    std::vector<Operation> m_operations;
    bool m_skipFlushes = false;
    bool m_failFolderFlushes = false;
    int m_folderMakingError = 0;
    std::optional<std::size_t> m_flushedFileFault;
    int m_flushedFileError = 0;
    int m_killAtCall = 0;
    bool m_cutOff = false;
};

}  // namespace files::test_support
