#include "platform/file_transaction.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace platform {
namespace {

// The journal: a header, then for each target its program path, the native path of its new
// version and that of its kept old version (empty when the target did not exist), each field
// ended by a NUL, which no path can hold.
constexpr std::string_view kJournalHeader = "kordex file transaction 1";

struct JournalEntry {
    std::string target;
    StagedFile newVersion;
    std::optional<StagedFile> keptVersion;
};

std::string bytesOf(const std::filesystem::path& native) {
    const std::u8string text = native.u8string();
    return {text.begin(), text.end()};
}

std::filesystem::path pathOf(std::string_view bytes) {
    return {std::u8string(bytes.begin(), bytes.end())};
}

void appendField(std::string& journal, std::string_view field) {
    journal.append(field);
    journal.push_back('\0');
}

std::string encodeJournal(const std::vector<JournalEntry>& entries) {
    std::string journal;
    appendField(journal, kJournalHeader);
    for (const JournalEntry& entry : entries) {
        appendField(journal, entry.target);
        appendField(journal, bytesOf(entry.newVersion.native));
        appendField(journal, entry.keptVersion ? bytesOf(entry.keptVersion->native) : "");
    }
    return journal;
}

// The entries of a journal, or nothing when it is not one.
std::optional<std::vector<JournalEntry>> decodeJournal(std::string_view journal) {
    std::vector<std::string_view> fields;
    while (!journal.empty()) {
        const std::size_t end = journal.find('\0');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        fields.push_back(journal.substr(0, end));
        journal.remove_prefix(end + 1);
    }
    if (fields.empty() || fields.front() != kJournalHeader || (fields.size() - 1) % 3 != 0) {
        return std::nullopt;
    }
    std::vector<JournalEntry> entries;
    for (std::size_t i = 1; i < fields.size(); i += 3) {
        if (fields[i].empty() || fields[i + 1].empty()) {
            return std::nullopt;
        }
        JournalEntry entry{std::string(fields[i]), StagedFile{pathOf(fields[i + 1])}, std::nullopt};
        if (!fields[i + 2].empty()) {
            entry.keptVersion = StagedFile{pathOf(fields[i + 2])};
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

void removeJournal(FileSystem& files, const std::string& journal) noexcept {
    try {
        files.removeFile(journal);
    } catch (...) {
        // A journal left behind is read again at the next recovery, which then has nothing to do.
    }
}

}  // namespace

void FileTransaction::copy(std::string source, std::string target) {
    m_steps.push_back(Step{std::move(target), std::move(source), {}});
}

void FileTransaction::write(std::string target, std::string bytes) {
    m_steps.push_back(Step{std::move(target), std::nullopt, std::move(bytes)});
}

// One commit's files: for each step its new version once written and its target's old version
// once kept, and how far the commit got.
class FileTransaction::Commit final {
  public:
    Commit(FileSystem& files, const std::string& journal, std::vector<Step> steps)
        : m_files(files), m_journal(journal), m_steps(std::move(steps)) {}

    // Writes every new version and the journal beside their targets, keeps every target's
    // current version, and flushes what was written. Touches no target.
    void prepare() {
        for (const Step& step : m_steps) {
            m_newVersions.push_back(step.source ? m_files.stageCopy(*step.source, step.target)
                                                : m_files.stageBytes(step.target, step.bytes));
        }
        for (const Step& step : m_steps) {
            m_keptVersions.push_back(m_files.keepCurrentVersion(step.target));
        }
        std::vector<StagedFile> toFlush = m_newVersions;
        if (!m_journal.empty()) {
            std::vector<JournalEntry> entries;
            entries.reserve(m_steps.size());
            for (std::size_t i = 0; i < m_steps.size(); ++i) {
                entries.push_back(
                    JournalEntry{m_steps[i].target, m_newVersions[i], m_keptVersions[i]});
            }
            m_stagedJournal = m_files.stageBytes(m_journal, encodeJournal(entries));
            toFlush.push_back(*m_stagedJournal);
        }
        m_files.flush(toFlush);
    }

    // Puts the journal in place, then each new version over its target.
    void replace() {
        if (m_stagedJournal) {
            // Its rename comes before those of the targets in the file system's own log, so no
            // target's rename can reach the disk without it.
            m_files.moveOver(*m_stagedJournal, m_journal);
            m_stagedJournal.reset();
            m_journalInPlace = true;
        }
        for (; m_replaced < m_steps.size(); ++m_replaced) {
            m_files.moveOver(m_newVersions[m_replaced], m_steps[m_replaced].target);
        }
    }

    // After replace(): makes the renames last, then deletes the journal and the kept versions.
    void finish() noexcept {
        std::vector<std::string> targets = targetsOf(m_steps.size());
        if (m_journalInPlace) {
            targets.push_back(m_journal);
        }
        m_files.flushFolders(targets);
        if (m_journalInPlace) {
            removeJournal(m_files, m_journal);
        }
        for (const std::optional<StagedFile>& kept : m_keptVersions) {
            if (kept) {
                m_files.discard(*kept);
            }
        }
    }

    // After a failure: every replaced target gets its kept version back, newest first, and
    // whatever was written for the commit is deleted. Where a target cannot be put back and
    // there is a journal, everything stays for recover() to try again; without a journal, the
    // kept version stays on the disk beside its target.
    void undo() noexcept {
        const bool restored = putBackReplaced();
        if (!restored && m_journalInPlace) {
            return;
        }
        for (std::size_t i = m_replaced; i < m_newVersions.size(); ++i) {
            m_files.discard(m_newVersions[i]);
        }
        for (std::size_t i = m_replaced; i < m_keptVersions.size(); ++i) {
            if (m_keptVersions[i]) {
                m_files.discard(*m_keptVersions[i]);
            }
        }
        if (m_stagedJournal) {
            m_files.discard(*m_stagedJournal);
        }
        if (m_replaced > 0) {
            m_files.flushFolders(targetsOf(m_replaced));
        }
        if (m_journalInPlace) {
            removeJournal(m_files, m_journal);
        }
    }

  private:
    bool putBackReplaced() noexcept {
        bool restored = true;
        for (std::size_t i = m_replaced; i-- > 0;) {
            try {
                if (m_keptVersions[i]) {
                    m_files.moveOver(*m_keptVersions[i], m_steps[i].target);
                    m_keptVersions[i].reset();
                } else {
                    m_files.removeFile(m_steps[i].target);
                }
            } catch (...) {
                restored = false;
            }
        }
        return restored;
    }

    std::vector<std::string> targetsOf(std::size_t count) const {
        std::vector<std::string> targets;
        targets.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            targets.push_back(m_steps[i].target);
        }
        return targets;
    }

    FileSystem& m_files;
    const std::string& m_journal;
    std::vector<Step> m_steps;
    std::vector<StagedFile> m_newVersions;
    std::vector<std::optional<StagedFile>> m_keptVersions;  // nothing where the target is new
    std::optional<StagedFile> m_stagedJournal;
    bool m_journalInPlace = false;
    std::size_t m_replaced = 0;  // targets replaced so far, in order
};

void FileTransaction::commit() {
    Commit commit(m_files, m_journal, std::exchange(m_steps, {}));
    try {
        commit.prepare();
        commit.replace();
    } catch (...) {
        commit.undo();
        throw;
    }
    commit.finish();
}

namespace {

// A commit that had replaced every target: only the kept versions are left to delete.
void finishRecovered(FileSystem& files, const std::vector<JournalEntry>& entries) noexcept {
    for (const JournalEntry& entry : entries) {
        if (entry.keptVersion) {
            files.discard(*entry.keptVersion);
        }
    }
}

// A commit cut short while replacing: every target gets back what it held before. Returns
// whether that worked for all of them.
bool undoRecovered(FileSystem& files, const std::vector<JournalEntry>& entries) noexcept {
    bool restored = true;
    std::vector<std::string> targets;
    targets.reserve(entries.size());
    for (std::size_t i = entries.size(); i-- > 0;) {  // newest first
        const JournalEntry& entry = entries[i];
        targets.push_back(entry.target);
        if (files.isStaged(entry.newVersion)) {
            // Never replaced: the target still holds its old version.
            files.discard(entry.newVersion);
            if (entry.keptVersion) {
                files.discard(*entry.keptVersion);
            }
            continue;
        }
        try {
            if (!entry.keptVersion) {
                files.removeFile(entry.target);
            } else if (files.isStaged(*entry.keptVersion)) {
                files.moveOver(*entry.keptVersion, entry.target);
            }
            // A kept version that is gone has been moved back already.
        } catch (...) {
            restored = false;
        }
    }
    files.flushFolders(targets);
    return restored;
}

}  // namespace

bool FileTransaction::recover(FileSystem& files, const std::string& journal) noexcept {
    std::optional<std::vector<JournalEntry>> entries;
    try {
        entries = decodeJournal(files.readFile(journal, 1 << 20));  // 1 MiB: far more than it holds
    } catch (...) {
        return false;  // no journal: the last commit ended
    }
    if (!entries) {
        // Not a journal this program wrote; it names nothing that could be undone.
        removeJournal(files, journal);
        return true;
    }
    const bool allReplaced =
        std::none_of(entries->begin(), entries->end(),
                     [&](const JournalEntry& entry) { return files.isStaged(entry.newVersion); });
    if (allReplaced) {
        finishRecovered(files, *entries);
    } else if (!undoRecovered(files, *entries)) {
        return true;  // the journal stays for the next attempt
    }
    removeJournal(files, journal);
    return true;
}

}  // namespace platform
