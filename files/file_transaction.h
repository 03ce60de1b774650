#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"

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
// power) can be finished or undone later: the journal names every target with its new and
// kept version while the targets are being replaced, and recover() reads it. The journal and
// every file it names are on the disk under their names before any target is replaced, and the
// renames are made to last before the commit returns, so that a commit that returned survives
// a power cut at any later moment, also on a file system that writes each folder's changes to
// the disk in any order.
class FileTransaction final {
    class Commit;  // one commit's files, in file_transaction.cpp

  public:
    // `journal`: the program path of the journal file, or empty for none.
    explicit FileTransaction(FileSystem& files, std::string journal = {})
        : m_files(files), m_journal(std::move(journal)) {}

    // Queues a copy of `source` over `target`.
    void copy(std::string source, std::string target);
    // Queues replacing the content of `target` with `bytes`.
    void write(std::string target, std::string bytes);

    // Carries out everything queued, in order, all or nothing. Throws RuntimeError.
    void commit();

    // What is left of a commit once every target holds its new version, made to last:
    // deleting the journal and the kept versions. Done by finish(), or by the destructor; until
    // then the journal is in place, so a crash in between is ended by recover() like any other.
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

    // Like commit(), but returns as soon as every target holds its new version and its rename
    // lasts, with the deletions left to be done: the player does not wait for them. Whoever
    // holds the lock keeps it until the clean-up is finished.
    [[nodiscard]] CleanUp commitLeavingCleanUp();

    // How recover() ended.
    enum class Outcome {
        NoJournal,       // the last commit ended: nothing to do
        Ended,           // an interrupted commit was finished or undone; the journal is gone
        CleanUpPending,  // every target holds its new version, but the kept versions or the
                         // journal could not all be deleted, or the folders not flushed: the
                         // journal stays for the next call
        UndoPending,     // a target could not be given its old version back: everything stays
                         // for the next call, and no other change may be made before it
        SetAside,        // the journal names files that no commit of this program writes, or
                         // cannot be read: nothing was touched, and the journal was renamed
    };
    struct Recovery {
        Outcome outcome = Outcome::NoJournal;
        std::string setAsideAs;  // for SetAside: the journal's new program path
    };

    // Ends a commit that was interrupted, as its journal records it: when every target had
    // been replaced, the kept versions are deleted; otherwise every target gets back what it
    // held before. The journal is acted on only if it names nothing but `knownTargets` (program
    // paths, exactly as the commit named them) and, beside each, the staged names that this
    // program gives their new and kept versions (staged_name.h); only in the folders the commit
    // wrote in (a folder replaced since, or a link put in its place, is not gone through); and
    // only while each new or kept version still there is the file the commit made or kept.
    // Nothing is deleted that the commit did not make: an undo deletes or replaces a target only
    // while it holds the commit's own new version. A file put there since is renamed with
    // kUndoneSuffix before the kept version is moved back, and left alone where there is none.
    // Every step may be cut short by a killed process: a later call then ends what this one began.
    // With no journal in place, a journal still under a staged name of its own (a power cut kept
    // a target's rename and lost the journal's) is put in place and ended, if it is valid and a
    // target holds the new version it names; any other is left for the sweep of leftovers.
    // `folder`: what the journal's targets are relative to, when the caller works elsewhere (the
    // installer, from outside the game's Mods folder); empty otherwise.
    static Recovery recover(FileSystem& files, const std::string& journal,
                            const std::vector<std::string>& knownTargets,
                            const std::string& folder = {}) noexcept;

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
    struct Step {
        std::string target;
        std::optional<std::string> source;  // a copy when set, otherwise `bytes`
        std::string bytes;
    };

    FileSystem& m_files;
    std::string m_journal;
    std::vector<Step> m_steps;
};

}  // namespace files
