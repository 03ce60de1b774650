#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "files/redo_record.h"

namespace files {

// Replaces several files as one change: afterwards either every target holds its new content,
// or every target holds exactly what it held before and the error is rethrown.
//
// All new versions are first written beside their targets, so a missing source, a missing
// folder or a full disk is found before any target is touched. Each target's current version
// is kept under a second name, every new version is flushed to the disk together, and only
// then are the targets replaced, one rename each; if a rename fails, the targets already
// replaced get their kept versions back.
//
// With a journal file, a commit that never ends (the process is killed, the machine loses
// power) is finished later: the journal names every target with its new and kept version, and
// recover() reads it. The journal and every file it names reach the disk, names and content,
// in one round of flushes before any target is replaced; from then on the commit is made,
// whatever happens, since recover() carries it forward. So a commit that returned survives a
// power cut at any later moment, also on a file system that writes each folder's changes to
// the disk in any order, although its renames are made to last only by the clean-up.
class FileTransaction final {
    class Commit;  // one commit's files, in file_transaction.cpp

  public:
    // `journal`: the program path of the journal file, or empty for none. `record`: the program
    // path of the redo record's file, beside the journal, or empty for none (see
    // commitLeavingCleanUp()).
    explicit FileTransaction(FileSystem& files, std::string journal = {}, std::string record = {})
        : m_files(files), m_journal(std::move(journal)), m_record(std::move(record)) {}

    // Queues a copy of `source` over `target`.
    void copy(std::string source, std::string target);
    // Queues replacing the content of `target` with `bytes`.
    void write(std::string target, std::string bytes);

    // Carries out everything queued, in order, all or nothing. Throws RuntimeError.
    void commit();

    // What is left of a commit once every target holds its new version: making the renames
    // last (flushing the folders), then deleting the journal and the kept versions. Done by
    // finish(), or by the destructor; until then the journal is in place (or, after a power
    // cut, still under its staged name), so a crash in between is ended by recover().
    class CleanUp final {
      public:
        CleanUp(CleanUp&& other) noexcept;
        CleanUp& operator=(CleanUp&&) = delete;
        CleanUp(const CleanUp&) = delete;
        CleanUp& operator=(const CleanUp&) = delete;
        ~CleanUp();
        void finish() noexcept;

      private:
        friend class FileTransaction;
        explicit CleanUp(std::unique_ptr<Commit> commit);
        std::unique_ptr<Commit> m_commit;
    };

    // Like commit(), but returns as soon as the commit is made, with the rest to be done; it
    // lasts through a power cut from then on. Whoever holds the lock keeps it until the
    // clean-up is finished.
    //
    // With a record file, the commit first writes a redo record (redo_record.h): every target
    // with what it was and its new content, held in the record, or, for a long copy, its
    // source by identity, size and time. The record is written in place into a file made once
    // at its full size, and flushed, so that the player waits for one flush of data; then the
    // commit returns, and the clean-up replaces the targets (each new version staged beside
    // its target, all flushed, renamed, the folders flushed) and marks the record ended. Until
    // then recover() makes the change from the record. A change the record cannot hold (a long
    // copy whose source is itself replaced, a source that is no plain file), or a record file
    // that can be neither written nor made, goes by the journal: then this returns once every
    // target holds its new version, after one round of flushes.
    [[nodiscard]] CleanUp commitLeavingCleanUp();

    // commitLeavingCleanUp(), and with a record, every target replaced before it returns, as
    // the clean-up would replace them: for a caller that would wait for the clean-up anyway. A
    // failure found before any target is replaced (a new version that cannot be written, a
    // first target that cannot be replaced) leaves every target as it was and is thrown, the
    // record made one that recovery ends at once. A failure after leaves the change to the next
    // recover(). What is left to clean up is marking the record ended.
    [[nodiscard]] CleanUp commitReplacingTargets();

    // How recover() ended.
    enum class Outcome {
        NoJournal,       // the last commit ended: nothing to do
        Ended,           // an interrupted commit was finished or undone; the journal is gone
        CleanUpPending,  // every target holds its new version, but the kept versions or the
                         // journal could not all be deleted, or the folders not flushed: the
                         // journal stays for the next call
        UndoPending,     // a target could not be given its old version back, or its new one
                         // where the commit is carried forward: everything stays for the next
                         // call, and no other change may be made before it
        SetAside,        // the journal names files that no commit of this program writes, or
                         // cannot be read: nothing was touched, and the journal was renamed
    };
    struct Recovery {
        Outcome outcome = Outcome::NoJournal;
        std::string setAsideAs;  // for SetAside: the journal's new program path
        // The record of the last change, once it has ended (before this recovery or by it):
        // what each copy's target became (redo_record::Entry::made).
        std::optional<redo_record::Record> lastChange;
    };

    // Whether `target` still holds the copy of `source` that the change `lastChange` made:
    // both are the files they were when it ended, unchanged since, so that they hold the same
    // bytes without being read. False when that cannot be told.
    static bool holdsCopyMadeBy(FileSystem& files, const redo_record::Record& lastChange,
                                const std::string& target, const std::string& source) noexcept;

    // Ends a commit that was interrupted, as its journal records it: a journal of this version
    // is carried forward, every new version still staged moved over its target; one of the
    // earlier format (left by an earlier version, or by a commit that failed and was being
    // undone) is finished when every target had been replaced, and otherwise undone, every
    // target given back what it held before. The journal is acted on only if it names nothing
    // but `knownTargets` (program paths, exactly as the commit named them) and, beside each,
    // the staged names that this program gives their new and kept versions (staged_name.h);
    // only in the folders the commit wrote in (a folder replaced since, or a link put in its
    // place, is not gone through); and only while each new or kept version still there is the
    // file the commit made or kept. Nothing is deleted that the commit did not make: a target
    // that holds neither its old version nor the commit's new one (a file put there since) is
    // renamed with kUndoneSuffix before another version is moved over it, and left alone where
    // an undo has none to bring back. Every step may be cut short by a killed process: a later
    // call then ends what this one began. With no journal in place, a journal still under a
    // staged name of its own (a power cut lost its rename into place) is put in place and
    // ended, if it is valid and either a target holds the new version it names or, for one to
    // carry forward, every file it names is there whole; any other is left for the sweep of
    // leftovers.
    // With no journal, a pending redo record in `record` (a program path, or empty for none) is
    // made again: each target that still is what the commit found is replaced, one that holds
    // its new content already is left, and any other is renamed with kUndoneSuffix first; then
    // the record is marked ended. A record that is not whole (a power cut during its write) or
    // names anything but `knownTargets` is no change to make. One whose copy cannot be made
    // again, since its source changed, is set aside as a journal is, with no target touched.
    // `folder`: what the journal's targets are relative to, when the caller works elsewhere (the
    // installer, from outside the game's Mods folder); empty otherwise.
    static Recovery recover(FileSystem& files, const std::string& journal,
                            const std::vector<std::string>& knownTargets,
                            const std::string& folder = {},
                            const std::string& record = {}) noexcept;

    // What a file found in place of an undone target's new version is renamed with:
    // "cons\stat.inf" becomes "cons\stat.inf.undone" (or ".undone-2", ...).
    static constexpr std::string_view kUndoneSuffix = ".undone";

    // What a journal set aside is renamed with: "cons\switch.jnl" becomes
    // "cons\switch.jnl.unknown".
    static constexpr std::string_view kSetAsideSuffix = ".unknown";

    // Whether a journal of `journal`'s has been set aside and is still there: then the new and
    // kept versions it names, which may be the only copy of a target's old content, are no
    // leftovers to delete. Throws RuntimeError when that cannot be told.
    static bool journalSetAside(FileSystem& files, const std::string& journal);

  private:
    // recover() of the journal alone.
    static Recovery recoverJournal(FileSystem& files, const std::string& journal,
                                   const std::vector<std::string>& knownTargets,
                                   const std::string& folder) noexcept;

    struct Step {
        std::string target;
        std::optional<std::string> source;  // a copy when set, otherwise `bytes`
        std::string bytes;
    };

    FileSystem& m_files;
    std::string m_journal;
    std::string m_record;
    std::vector<Step> m_steps;
};

}  // namespace files
