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

void FileTransaction::commit() {
    std::vector<Step> steps = std::exchange(m_steps, {});
    std::vector<std::string> targets;
    targets.reserve(steps.size());
    for (const Step& step : steps) {
        targets.push_back(step.target);
    }
    std::vector<StagedFile> newVersions;
    newVersions.reserve(steps.size());
    std::vector<std::optional<StagedFile>> keptVersions;  // nothing where the target is new
    keptVersions.reserve(steps.size());
    std::optional<StagedFile> stagedJournal;
    bool journalInPlace = false;
    std::size_t replaced = 0;

    try {
        for (const Step& step : steps) {
            newVersions.push_back(step.source ? m_files.stageCopy(*step.source, step.target)
                                              : m_files.stageBytes(step.target, step.bytes));
        }
        for (const Step& step : steps) {
            keptVersions.push_back(m_files.keepCurrentVersion(step.target));
        }
        std::vector<StagedFile> toFlush = newVersions;
        if (!m_journal.empty()) {
            std::vector<JournalEntry> entries;
            for (std::size_t i = 0; i < steps.size(); ++i) {
                entries.push_back(JournalEntry{steps[i].target, newVersions[i], keptVersions[i]});
            }
            stagedJournal = m_files.stageBytes(m_journal, encodeJournal(entries));
            toFlush.push_back(*stagedJournal);
        }
        m_files.flush(toFlush);
        if (stagedJournal) {
            // Its rename comes before those of the targets in the file system's own log, so no
            // target's rename can reach the disk without it.
            m_files.moveOver(*stagedJournal, m_journal);
            stagedJournal.reset();
            journalInPlace = true;
        }
        for (; replaced < steps.size(); ++replaced) {
            m_files.moveOver(newVersions[replaced], steps[replaced].target);
        }
    } catch (...) {
        // Newest first, every replaced target gets its kept version back.
        bool restored = true;
        for (std::size_t i = replaced; i-- > 0;) {
            try {
                if (keptVersions[i]) {
                    m_files.moveOver(*keptVersions[i], steps[i].target);
                    keptVersions[i].reset();
                } else {
                    m_files.removeFile(steps[i].target);
                }
            } catch (...) {
                restored = false;
            }
        }
        if (!restored && journalInPlace) {
            // Everything stays as it is, for recover() to try again.
            throw;
        }
        // Without a journal, a kept version that could not be moved back stays on the disk
        // beside its target.
        for (std::size_t i = replaced; i < newVersions.size(); ++i) {
            m_files.discard(newVersions[i]);
        }
        for (std::size_t i = replaced; i < keptVersions.size(); ++i) {
            if (keptVersions[i]) {
                m_files.discard(*keptVersions[i]);
            }
        }
        if (stagedJournal) {
            m_files.discard(*stagedJournal);
        }
        if (replaced > 0) {
            m_files.flushFolders(targets);
        }
        if (journalInPlace) {
            removeJournal(m_files, m_journal);
        }
        throw;
    }

    if (journalInPlace) {
        targets.push_back(m_journal);
    }
    m_files.flushFolders(targets);
    if (journalInPlace) {
        removeJournal(m_files, m_journal);
    }
    for (const std::optional<StagedFile>& kept : keptVersions) {
        if (kept) {
            m_files.discard(*kept);
        }
    }
}

bool FileTransaction::recover(FileSystem& files, const std::string& journal) noexcept {
    std::optional<std::vector<JournalEntry>> entries;
    try {
        entries = decodeJournal(files.readFile(journal));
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
    bool ended = true;
    if (allReplaced) {
        // The commit was complete but for deleting the kept versions.
        for (const JournalEntry& entry : *entries) {
            if (entry.keptVersion) {
                files.discard(*entry.keptVersion);
            }
        }
    } else {
        std::vector<std::string> targets;
        for (auto entry = entries->rbegin(); entry != entries->rend(); ++entry) {
            targets.push_back(entry->target);
            if (files.isStaged(entry->newVersion)) {
                // Never replaced: the target still holds its old version.
                files.discard(entry->newVersion);
                if (entry->keptVersion) {
                    files.discard(*entry->keptVersion);
                }
                continue;
            }
            try {
                if (!entry->keptVersion) {
                    files.removeFile(entry->target);
                } else if (files.isStaged(*entry->keptVersion)) {
                    files.moveOver(*entry->keptVersion, entry->target);
                }
                // A kept version that is gone has been moved back already.
            } catch (...) {
                ended = false;
            }
        }
        files.flushFolders(targets);
    }
    if (ended) {
        removeJournal(files, journal);
    }
    return true;
}

}  // namespace platform
