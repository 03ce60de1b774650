#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace platform {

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
// kept version while the targets are being replaced, and recover() reads it.
class FileTransaction final {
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

    // Ends a commit that was interrupted, as its journal records it: when every target had
    // been replaced, the kept versions are deleted; otherwise every target gets back what it
    // held before. Nothing happens when there is no journal. Best effort: a step that fails
    // leaves the journal for the next call. Returns whether a journal was found.
    static bool recover(FileSystem& files, const std::string& journal) noexcept;

  private:
    class Commit;

    struct Step {
        std::string target;
        std::optional<std::string> source;  // a copy when set, otherwise `bytes`
        std::string bytes;
    };

    FileSystem& m_files;
    std::string m_journal;
    std::vector<Step> m_steps;
};

}  // namespace platform
