#include "files/file_transaction.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "files/hex_number.h"
#include "files/native_text.h"
#include "files/redo_record.h"
#include "files/runtime_error.h"
#include "files/staged_name.h"

namespace files {
namespace {

// The journal: a header, then six fields for each target, each ended by a NUL, which no path
// can hold:
//   its program path;
//   the file name of its new version, and that of its kept old version (empty when the target
//   did not exist); both lie beside the target;
//   the identity of the folder they lie in, "<volume>:<file>";
//   the new version's identity, size and time of its last write,
//   "<volume>:<file>:<size>:<written>";
//   the same of the kept version (empty with no kept one);
// the numbers in lower-case hexadecimal. A recovery acts only through the same folders, and
// renames only files that are still the ones the commit made or kept: a file put under a name
// since is another file, and one written in place since has another size or time.
//
// A journal of this header is written once every file it names is on the disk, and is carried
// forward by recovery: every new version still staged is moved over its target.
constexpr std::string_view kJournalHeader = "kordex file transaction 4";
// The same fields under the earlier header: a journal that is undone by recovery, every target
// given its kept version back unless every one had been replaced. Earlier versions wrote it
// before each commit's renames; a commit that fails after its journal is in place turns its
// journal into one of these before it puts the targets back.
constexpr std::string_view kUndoJournalHeader = "kordex file transaction 3";
constexpr std::size_t kFieldsPerEntry = 6;

// A journal of a few targets is well under a kilobyte; anything longer is not one of ours.
constexpr std::size_t kMostJournalBytes = std::size_t{64} * 1024;

struct JournalEntry {
    std::string target;
    StagedFile newVersion;
    std::optional<StagedFile> keptVersion;
    FileIdentity folder;
    FileFacts newFacts;
    std::optional<FileFacts> keptFacts;
};

// What a staged file is now, or a failure of the commit when it is gone or no regular file.
FileFacts factsNow(FileSystem& files, const StagedFile& staged) {
    if (const std::optional<FileFacts> facts = files.factsOf(staged)) {
        return *facts;
    }
    throw RuntimeError(error_number::PathFileAccess,
                       "\"" + programTextOf(staged.native) + "\" is no longer a file of its own");
}

std::string nameOf(const StagedFile& staged) {
    return programTextOf(staged.native.filename());
}

void appendField(std::string& journal, std::string_view field) {
    journal.append(field);
    journal.push_back('\0');
}

std::string encodeNumbers(std::initializer_list<std::uint64_t> numbers) {
    std::string text;
    for (const std::uint64_t number : numbers) {
        if (!text.empty()) {
            text.push_back(':');
        }
        text += hex_number::encode(number);
    }
    return text;
}

std::string encodeFacts(const FileFacts& facts) {
    return encodeNumbers({facts.identity.volume, facts.identity.file, facts.size, facts.written});
}

std::string encodeJournal(const std::vector<JournalEntry>& entries, std::string_view header) {
    std::string journal;
    appendField(journal, header);
    for (const JournalEntry& entry : entries) {
        appendField(journal, entry.target);
        appendField(journal, nameOf(entry.newVersion));
        appendField(journal, entry.keptVersion ? nameOf(*entry.keptVersion) : "");
        appendField(journal, encodeNumbers({entry.folder.volume, entry.folder.file}));
        appendField(journal, encodeFacts(entry.newFacts));
        appendField(journal, entry.keptFacts ? encodeFacts(*entry.keptFacts) : "");
    }
    return journal;
}

// The numbers of a field written by encodeNumbers(), exactly `count` of them; nothing for
// anything else.
std::optional<std::vector<std::uint64_t>> decodeNumbers(std::string_view field, std::size_t count) {
    std::vector<std::uint64_t> numbers;
    for (;;) {
        const std::size_t end = std::min(field.find(':'), field.size());
        const std::optional<std::uint64_t> number = hex_number::decode(field.substr(0, end));
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
        if (end == field.size()) {
            break;
        }
        field.remove_prefix(end + 1);
    }
    if (numbers.size() != count) {
        return std::nullopt;
    }
    return numbers;
}

// The last component of a program path: "init.con" for "bf1942\init.con".
std::string_view fileNameOf(std::string_view programPath) {
    const std::size_t separator = programPath.find_last_of("\\/");
    return separator == std::string_view::npos ? programPath : programPath.substr(separator + 1);
}

// A journal entry as written: the target, the names of its new and kept versions, and what the
// commit recorded of them.
struct JournalFields {
    std::string_view target;
    std::string_view newName;
    std::string_view keptName;
    FileIdentity folder;
    FileFacts newFacts;
    std::optional<FileFacts> keptFacts;
};

// A file's facts as encodeFacts() writes them; nothing for anything else.
std::optional<FileFacts> decodeFacts(std::string_view field) {
    const auto numbers = decodeNumbers(field, 4);
    if (!numbers) {
        return std::nullopt;
    }
    return FileFacts{{(*numbers)[0], (*numbers)[1]}, (*numbers)[2], (*numbers)[3]};
}

// The recorded facts of an entry's six fields; false for anything but what a commit writes.
bool decodeFacts(std::string_view folder, std::string_view made, std::string_view kept,
                 JournalFields& entry) {
    const auto folderNumbers = decodeNumbers(folder, 2);
    const std::optional<FileFacts> madeFacts = decodeFacts(made);
    if (!folderNumbers || !madeFacts || kept.empty() != entry.keptName.empty()) {
        return false;
    }
    entry.folder = {(*folderNumbers)[0], (*folderNumbers)[1]};
    entry.newFacts = *madeFacts;
    if (!kept.empty()) {
        entry.keptFacts = decodeFacts(kept);
        if (!entry.keptFacts) {
            return false;
        }
    }
    return true;
}

// How recovery ends a journal: by carrying the commit forward, or by undoing it.
enum class JournalKind { Forward, Undo };

// The entries of a journal that names only `knownTargets`, each at most once, with staged names
// of their own, and what kind it is; nothing for anything else.
std::optional<std::vector<JournalFields>> decodeJournal(
    std::string_view journal, const std::vector<std::string>& knownTargets,
    JournalKind* kind = nullptr) {
    std::vector<std::string_view> fields;
    while (!journal.empty()) {
        const std::size_t end = journal.find('\0');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        fields.push_back(journal.substr(0, end));
        journal.remove_prefix(end + 1);
    }
    if (fields.size() < 1 + kFieldsPerEntry ||
        (fields.front() != kJournalHeader && fields.front() != kUndoJournalHeader) ||
        (fields.size() - 1) % kFieldsPerEntry != 0) {
        return std::nullopt;
    }
    if (kind != nullptr) {
        *kind = fields.front() == kJournalHeader ? JournalKind::Forward : JournalKind::Undo;
    }
    std::vector<JournalFields> entries;
    for (std::size_t i = 1; i < fields.size(); i += kFieldsPerEntry) {
        JournalFields entry{fields[i], fields[i + 1], fields[i + 2], {}, {}, std::nullopt};
        if (!decodeFacts(fields[i + 3], fields[i + 4], fields[i + 5], entry)) {
            return std::nullopt;
        }
        const bool known =
            std::find(knownTargets.begin(), knownTargets.end(), entry.target) != knownTargets.end();
        const bool twice = std::any_of(entries.begin(), entries.end(), [&](const JournalFields& e) {
            return e.target == entry.target;
        });
        const std::string_view name = fileNameOf(entry.target);
        if (!known || twice || !staged_name::isStagedNameOf(name, entry.newName) ||
            (!entry.keptName.empty() && (!staged_name::isStagedNameOf(name, entry.keptName) ||
                                         entry.keptName == entry.newName))) {
            return std::nullopt;
        }
        entries.push_back(entry);
    }
    return entries;
}

[[noreturn]] void refuse(const std::string& target, std::string_view reason) {
    throw RuntimeError(error_number::PathFileAccess, "\"" + target + "\": " + std::string(reason));
}

// The files a valid journal names, in the folders it was written for (`folder`: what its
// targets are relative to, or empty). Throws RuntimeError where one cannot be found safely: a
// folder that is not the one the commit wrote in (replaced since, or a link put in its place),
// or a new or kept version still there that is not the file the commit made or kept.
std::vector<JournalEntry> locateEntries(FileSystem& files,
                                        const std::vector<JournalFields>& decoded,
                                        const std::string& folder) {
    std::vector<JournalEntry> entries;
    entries.reserve(decoded.size());
    for (const JournalFields& fields : decoded) {
        std::string target = folder.empty() ? std::string(fields.target)
                                            : folder + "\\" + std::string(fields.target);
        StagedFile newVersion = files.stagedFileNamed(target, fields.newName);
        if (files.folderIdentityOf(newVersion) != fields.folder) {
            refuse(target, "its folder is not the one the journal was written in");
        }
        if (files.isStaged(newVersion) && files.factsOf(newVersion) != fields.newFacts) {
            refuse(target, "its new version is not the one the journal names");
        }
        std::optional<StagedFile> keptVersion;
        if (!fields.keptName.empty()) {
            // In the folder opened for the new version: it is not looked up again.
            keptVersion = files.siblingOf(newVersion, fields.keptName);
            if (files.isStaged(*keptVersion) && files.factsOf(*keptVersion) != fields.keptFacts) {
                refuse(target, "its kept version is not the one the journal names");
            }
        }
        entries.push_back(JournalEntry{std::move(target), std::move(newVersion),
                                       std::move(keptVersion), fields.folder, fields.newFacts,
                                       fields.keptFacts});
    }
    return entries;
}

// Whether a target of a valid journal holds the new version the journal names, in the folder
// the journal was written for: the commit had begun replacing its targets.
bool replacingBegan(FileSystem& files, const std::vector<JournalFields>& decoded,
                    const std::string& folder) noexcept {
    for (const JournalFields& fields : decoded) {
        try {
            const std::string target = folder.empty() ? std::string(fields.target)
                                                      : folder + "\\" + std::string(fields.target);
            const StagedFile newVersion = files.stagedFileNamed(target, fields.newName);
            if (files.folderIdentityOf(newVersion) != fields.folder) {
                continue;
            }
            const std::optional<FileFacts> current =
                files.factsOf(files.siblingOf(newVersion, fileNameOf(target)));
            if (current && current->identity == fields.newFacts.identity) {
                return true;
            }
        } catch (const RuntimeError&) {
            // a folder that cannot be found holds no new version
        }
    }
    return false;
}

// Whether every file a valid journal names is there as the commit made or kept it, in the
// folders it was written for: the commit wrote them whole, and can be carried forward.
bool everyFileThere(FileSystem& files, const std::vector<JournalFields>& decoded,
                    const std::string& folder) {
    const std::vector<JournalEntry> entries = locateEntries(files, decoded, folder);
    return std::all_of(entries.begin(), entries.end(), [&](const JournalEntry& entry) {
        return files.isStaged(entry.newVersion) &&
               (!entry.keptVersion || files.isStaged(*entry.keptVersion));
    });
}

// What became of a journal that was flushed under its staged name but not put in place.
enum class StagedJournal { None, Placed, CannotBePlaced };

// A commit flushes its journal under a staged name beside it, with every file it names, and
// renames it into place just before its targets; a power cut can lose that rename (and, where
// the folders' changes reach the disk in any order, keep a target's). A staged journal is put
// in place, to be ended as any other, when it is valid and either a target holds the new
// version it names or, for one to carry forward, every file it names is there whole: the
// commit had written everything it needs. Any other staged journal is one whose commit never
// got that far (it may be torn, or name files that never reached the disk): it is left for the
// sweep of leftovers.
StagedJournal placeStagedJournal(FileSystem& files, const std::string& journal,
                                 const std::vector<std::string>& knownTargets,
                                 const std::string& folder) noexcept {
    std::vector<std::string> names = files.stagedNamesOf(journal);
    std::sort(names.begin(), names.end());  // the same order at every start
    const std::string journalFolder = journal.substr(0, journal.find_last_of("\\/") + 1);
    for (const std::string& name : names) {
        try {
            const std::string content = files.readFile(journalFolder + name, kMostJournalBytes);
            JournalKind kind = JournalKind::Undo;
            const auto decoded = decodeJournal(content, knownTargets, &kind);
            if (!decoded ||
                !(replacingBegan(files, *decoded, folder) ||
                  (kind == JournalKind::Forward && everyFileThere(files, *decoded, folder)))) {
                continue;
            }
        } catch (...) {
            continue;  // unreadable, or its files cannot be found: not one to end
        }
        try {
            files.moveOver(files.stagedFileNamed(journal, name), journal);
            return StagedJournal::Placed;
        } catch (...) {
            return StagedJournal::CannotBePlaced;
        }
    }
    return StagedJournal::None;
}

bool removeJournal(FileSystem& files, const std::string& journal) noexcept {
    try {
        files.removeFile(journal);
        return true;
    } catch (...) {
        // A journal left behind is read again at the next recovery, which then ends the change.
        return false;
    }
}

// ---- The redo record --------------------------------------------------------------------------

using redo_record::Entry;
using redo_record::Record;

// `path` relative to `folder` (empty: as it is).
std::string under(const std::string& folder, const std::string& path) {
    return folder.empty() ? path : folder + "\\" + path;
}

// The content of the record's file, up to its size: nothing when there is no such file.
// Throws RuntimeError when it cannot be read.
std::optional<std::string> readRecordFile(FileSystem& files, const std::string& path) {
    std::string content;
    try {
        files.readChunks(path, [&](std::string_view chunk) {
            content.append(chunk.substr(0, redo_record::kRecordFileSize - content.size()));
            return content.size() < redo_record::kRecordFileSize;
        });
    } catch (const RuntimeError& error) {
        if (error.number() == error_number::FileNotFound ||
            error.number() == error_number::PathNotFound) {
            return std::nullopt;
        }
        throw;
    }
    return content;
}

// Whether `target` holds the new content of `entry`, as far as can be told: the bytes held,
// or the same bytes as its source while that is the file the record names.
bool holdsNewContent(FileSystem& files, const Entry& entry, const std::string& target,
                     const std::string& source) {
    if (entry.bytes) {
        try {
            return files.readFile(target, entry.bytes->size()) == *entry.bytes;
        } catch (const RuntimeError&) {
            return false;  // longer, or no file to read
        }
    }
    try {
        return files.factsOfFile(source) == entry.sourceFacts && files.sameContent(target, source);
    } catch (const RuntimeError&) {
        return false;  // no file to compare: a target gone since holds nothing of it
    }
}

// The new version of an entry's target, staged beside it: a copy of its source while that is
// unchanged (with its permission bits, for a target that is new), or else the bytes held.
StagedFile stageEntry(FileSystem& files, const Entry& entry, const std::string& target,
                      const std::string& source) {
    if (entry.bytes && (entry.source.empty() || files.factsOfFile(source) != entry.sourceFacts)) {
        return files.stageBytes(target, *entry.bytes);
    }
    return files.stageCopy(source, target);
}

// How an entry's target is made to hold its new content.
enum class TargetAction { Replace, MoveAsideAndReplace, Done };

// Marks a record whose targets all hold their new content on the disk ended, with what each
// copy's target became where the change made it (applyRecord()) and its source is unchanged,
// so that the next change can tell it still holds that copy without reading it. Ended, or
// CleanUpPending where the record could not be written.
FileTransaction::Outcome markEnded(FileSystem& files, const std::string& recordFile, Record& record,
                                   const std::string& folder) noexcept {
    using Outcome = FileTransaction::Outcome;
    for (Entry& entry : record.entries) {
        // Only a copy of a source still unchanged holds the source's bytes for sure.
        try {
            if (entry.source.empty() ||
                files.factsOfFile(under(folder, entry.source)) != entry.sourceFacts) {
                entry.made.reset();
            }
        } catch (...) {
            entry.made.reset();  // not known: the next change compares the files
        }
    }
    record.state = redo_record::State::Ended;
    try {
        return files.rewriteInPlace(recordFile, redo_record::encode(record))
                   ? Outcome::Ended
                   : Outcome::CleanUpPending;
    } catch (...) {
        return Outcome::CleanUpPending;
    }
}

// The name of the target a staged file was made for, as the target was spelled in its folder.
std::string targetNameOf(const StagedFile& staged) {
    return std::string(staged_name::targetNameOf(nameOf(staged)));
}

// Makes every target of a pending record hold its new content, as the clean-up of a commit and
// a recovery do. Every new version is staged beside its target and flushed before the first
// target is touched, and only in the folder the record names: a staged file that the name of
// its target's folder led elsewhere since (a link put in its place) is deleted again and the
// change not made. From then on every call acts in the folder the staged file lies in. A target
// that still is what the commit found is replaced; one that holds its new content already is
// left; any other (a file the player put there since) is moved aside with kUndoneSuffix first.
// Returns Ended once every target holds its new content on the disk (the record is not marked
// yet), UndoPending where a target could not be replaced (everything stays for the next try),
// or SetAside where a folder is not the record's, or a copy's source is no longer the file the
// record names, so the copy cannot be made again: then no target is touched. Where it fails
// before any target is touched and `untouched` is given, the failure goes there. `folder`: what
// the record's paths are relative to, or empty.
class ChangeFromRecord final {
  public:
    ChangeFromRecord(FileSystem& files, Record& record, const std::string& folder)
        : m_files(files), m_record(record), m_folder(folder) {
        for (const Entry& entry : record.entries) {
            m_targets.push_back(under(folder, entry.target));
        }
    }
    ChangeFromRecord(const ChangeFromRecord&) = delete;
    ChangeFromRecord& operator=(const ChangeFromRecord&) = delete;
    ChangeFromRecord(ChangeFromRecord&&) = delete;
    ChangeFromRecord& operator=(ChangeFromRecord&&) = delete;
    ~ChangeFromRecord() { discardStaged(); }

    // What to do with each target; false where a copy cannot be made again. Throws
    // RuntimeError.
    bool plan() {
        for (std::size_t i = 0; i < m_record.entries.size(); ++i) {
            const Entry& entry = m_record.entries[i];
            const std::string source = sourceOf(entry);
            const std::optional<FileFacts> now = m_files.factsOfFile(m_targets[i]);
            TargetAction action = TargetAction::Replace;
            if (now != entry.old) {
                action = holdsNewContent(m_files, entry, m_targets[i], source) ? TargetAction::Done
                         : now ? TargetAction::MoveAsideAndReplace
                               : TargetAction::Replace;
            }
            if (action != TargetAction::Done && !entry.bytes &&
                m_files.factsOfFile(source) != entry.sourceFacts) {
                return false;
            }
            m_actions.push_back(action);
        }
        return true;
    }

    // Stages and flushes the new version of every target to replace; false, with nothing
    // staged, where a folder is not the one the record names. Throws RuntimeError.
    bool stage() {
        for (std::size_t i = 0; i < m_actions.size(); ++i) {
            m_staged.emplace_back();
            if (m_actions[i] == TargetAction::Done) {
                continue;
            }
            const Entry& entry = m_record.entries[i];
            m_staged.back() = stageEntry(m_files, entry, m_targets[i], sourceOf(entry));
            if (m_files.folderIdentityOf(*m_staged.back()) != entry.folder) {
                discardStaged();
                return false;
            }
            // The target as it is in that folder must be what it was a moment ago.
            const std::optional<FileFacts> now = m_files.factsOf(currentOf(*m_staged.back()));
            if ((m_actions[i] == TargetAction::Replace) != (now == entry.old || !now)) {
                throw RuntimeError(error_number::PathFileAccess,
                                   "\"" + m_targets[i] + "\" changed while it was replaced");
            }
        }
        std::vector<StagedFile> toFlush;
        for (const std::optional<StagedFile>& file : m_staged) {
            if (file) {
                toFlush.push_back(*file);
            }
        }
        m_files.flush(toFlush);
        // What each new version is, as made: a rename does not change it.
        for (const std::optional<StagedFile>& file : m_staged) {
            m_made.push_back(file ? m_files.factsOf(*file) : std::nullopt);
        }
        return true;
    }

    // Moves every staged version over its target, in the folder it was staged in, then makes
    // the renames last. Where a rename fails before any target is touched and `untouched` is
    // given, the failure goes there.
    FileTransaction::Outcome replace(std::exception_ptr* untouched) noexcept {
        bool touched = false;
        for (std::size_t i = 0; i < m_actions.size(); ++i) {
            if (!m_staged[i]) {
                continue;
            }
            try {
                if (m_actions[i] == TargetAction::MoveAsideAndReplace) {
                    m_files.moveAside(currentOf(*m_staged[i]), FileTransaction::kUndoneSuffix);
                    touched = true;
                }
                m_files.moveOver(*m_staged[i], m_targets[i]);
                touched = true;
                m_staged[i].reset();
                m_record.entries[i].made = m_made[i];
            } catch (...) {
                if (!touched && untouched != nullptr) {
                    *untouched = std::current_exception();
                }
                return FileTransaction::Outcome::UndoPending;
            }
        }
        // Where the renames may not last, the record stays pending.
        return m_files.flushFolders(m_targets) ? FileTransaction::Outcome::Ended
                                               : FileTransaction::Outcome::UndoPending;
    }

    void discardStaged() noexcept {
        for (std::optional<StagedFile>& file : m_staged) {
            if (file) {
                m_files.discard(*file);
                file.reset();
            }
        }
    }

  private:
    std::string sourceOf(const Entry& entry) const {
        return entry.source.empty() ? std::string() : under(m_folder, entry.source);
    }

    // The target of a staged version, in the folder it was staged in, under its name there.
    StagedFile currentOf(const StagedFile& staged) const {
        return m_files.siblingOf(staged, targetNameOf(staged));
    }

    FileSystem& m_files;
    Record& m_record;  // each entry told what its target became, once replaced
    const std::string& m_folder;
    std::vector<std::string> m_targets;
    std::vector<TargetAction> m_actions;
    std::vector<std::optional<StagedFile>> m_staged;  // nothing where a target is left as it is
    std::vector<std::optional<FileFacts>> m_made;
};

FileTransaction::Outcome applyRecord(FileSystem& files, Record& record, const std::string& folder,
                                     std::exception_ptr* untouched = nullptr) noexcept {
    try {
        ChangeFromRecord change(files, record, folder);
        try {
            if (!change.plan() || !change.stage()) {
                return FileTransaction::Outcome::SetAside;
            }
        } catch (...) {
            if (untouched != nullptr) {
                *untouched = std::current_exception();
            }
            return FileTransaction::Outcome::UndoPending;
        }
        return change.replace(untouched);
    } catch (...) {
        return FileTransaction::Outcome::UndoPending;  // no memory for the plan
    }
}

// applyRecord(), then markEnded() once every target holds its new content.
FileTransaction::Outcome makeChange(FileSystem& files, const std::string& recordFile,
                                    Record& record, const std::string& folder) noexcept {
    const FileTransaction::Outcome outcome = applyRecord(files, record, folder);
    if (outcome != FileTransaction::Outcome::Ended) {
        return outcome;
    }
    return markEnded(files, recordFile, record, folder);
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
    Commit(FileSystem& files, std::string journal, std::string record, std::vector<Step> steps)
        : m_files(files),
          m_journal(std::move(journal)),
          m_recordFile(std::move(record)),
          m_steps(std::move(steps)) {}

    // Writes the record of the change, or else every new version and the journal beside their
    // targets, keeping every target's current version, and flushes what was written. Touches
    // no target.
    void prepare() {
        if (!m_recordFile.empty() && writeRecord()) {
            return;
        }
        // Copies that follow one another are staged together, so that the file system may
        // make them at the same time.
        std::vector<FileCopy> copies;
        const auto stageCopies = [&] {
            if (!copies.empty()) {
                for (StagedFile& staged : m_files.stageCopies(copies)) {
                    m_newVersions.push_back(std::move(staged));
                }
                copies.clear();
            }
        };
        for (const Step& step : m_steps) {
            if (step.source) {
                copies.push_back(FileCopy{*step.source, step.target});
            } else {
                stageCopies();
                m_newVersions.push_back(m_files.stageBytes(step.target, step.bytes));
            }
        }
        stageCopies();
        for (const Step& step : m_steps) {
            m_keptVersions.push_back(
                m_files.keepCurrentVersion(m_newVersions[m_keptVersions.size()], step.target));
        }
        std::vector<StagedFile> toFlush = m_newVersions;
        if (!m_journal.empty()) {
            m_entries.reserve(m_steps.size());
            for (std::size_t i = 0; i < m_steps.size(); ++i) {
                const StagedFile& made = m_newVersions[i];
                const std::optional<StagedFile>& kept = m_keptVersions[i];
                m_entries.push_back(JournalEntry{
                    m_steps[i].target, made, kept, m_files.folderIdentityOf(made),
                    factsNow(m_files, made),
                    kept ? std::optional<FileFacts>(factsNow(m_files, *kept)) : std::nullopt});
            }
            m_stagedJournal =
                m_files.stageBytes(m_journal, encodeJournal(m_entries, kJournalHeader));
            toFlush.push_back(*m_stagedJournal);
            // The names of every new and kept version and of the journal are made to last with
            // their content, in the same round: from then on the commit is made, whatever
            // happens, since recovery carries forward a journal whose files are all there, and
            // a file system may write the changes of different folders in any order.
            std::vector<std::string> folders = targetsOf(m_steps.size());
            folders.push_back(m_journal);
            m_files.flushWithFolders(toFlush, folders);
            return;
        }
        m_files.flush(toFlush);
    }

    // Puts the journal in place, then each new version over its target. With a journal, a
    // power cut at any later moment leaves every target with its new version: whichever of
    // these renames reach the disk, recover() carries the commit forward, from the journal in
    // place or from the one still under its staged name.
    void replace() {
        if (m_record) {
            return;  // the clean-up replaces the targets, as a recovery would
        }
        if (m_stagedJournal) {
            m_files.moveOver(*m_stagedJournal, m_journal);
            m_stagedJournal.reset();
            m_journalInPlace = true;
        }
        for (; m_replaced < m_steps.size(); ++m_replaced) {
            m_files.moveOver(m_newVersions[m_replaced], m_steps[m_replaced].target);
        }
        if (!m_journalInPlace) {
            makeFoldersLast(targetsOf(m_steps.size()));  // nothing else would make it last
        }
    }

    // After replace(): makes the renames last, then deletes the journal and the kept versions.
    // Where a folder cannot be flushed, the journal and the kept versions stay, so that the next
    // recover() ends the change; every target holds its new version already.
    void finish() noexcept {
        if (m_record) {
            // Where a target cannot be replaced, the record stays pending: the next recovery
            // makes the change.
            Record record = *std::exchange(m_record, std::nullopt);
            if (m_targetsReplaced) {
                markEnded(m_files, m_recordFile, record, {});
            } else {
                makeChange(m_files, m_recordFile, record, {});
            }
            return;
        }
        if (m_journalInPlace) {
            std::vector<std::string> folders = targetsOf(m_steps.size());
            folders.push_back(m_journal);
            if (!m_files.flushFolders(folders) || !removeJournal(m_files, m_journal)) {
                return;
            }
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
        if (m_journalInPlace) {
            markForUndo();
        }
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
        if (m_replaced > 0 && !m_files.flushFolders(targetsOf(m_replaced)) && m_journalInPlace) {
            return;  // the targets' old versions may not last yet: the journal stays for recover()
        }
        if (m_journalInPlace) {
            removeJournal(m_files, m_journal);
        }
    }

    // After prepare() with a record: replaces every target, as the clean-up would. Where that
    // fails before a target is touched, the record is made one that recovery ends at once (as
    // far as that can be done) and the failure is thrown: nothing changed. Where it fails after,
    // the record stays: the change is made, and the next recovery ends it.
    void replaceFromRecord() {
        if (!m_record) {
            return;
        }
        std::exception_ptr untouched;
        if (applyRecord(m_files, *m_record, {}, &untouched) == Outcome::Ended) {
            m_targetsReplaced = true;
        } else if (untouched) {
            m_record.reset();
            cancelRecord();
            std::rethrow_exception(untouched);
        }
    }

  private:
    // Puts a record that recovery ends at once, naming nothing, over one that must not be made.
    void cancelRecord() noexcept {
        try {
            m_files.rewriteInPlace(m_recordFile,
                                   redo_record::encode(Record{redo_record::State::Ended, {}}));
        } catch (...) {
            // Then a power cut may make the change after all, as a whole.
        }
    }

    // Writes the record of the change in place into the record's file and flushes it: from then
    // on the change is made. False, with nothing written, where the record cannot hold the
    // change (a copy too long to hold, whose source is itself replaced, or is no plain file of
    // its own) or its file cannot be written or made: then the commit goes by its journal.
    // Throws where the record could not be written whole, after trying to leave one that
    // recovery ends at once in its place.
    bool writeRecord() {
        Record record;
        std::size_t made = 0;  // room for what an ended record adds
        for (const Step& step : m_steps) {
            Entry entry;
            entry.target = step.target;
            entry.old = m_files.factsOfFile(step.target, &entry.folder);
            if (!step.source) {
                entry.bytes = step.bytes;
            } else {
                entry.source = *step.source;
                entry.sourceFacts = m_files.factsOfFile(*step.source);
                if (!entry.sourceFacts) {
                    return false;  // missing, or a link: the journal's staging tells the rest
                }
                // A source that this change replaces too is held, and so cannot be long; any
                // other is named, and read only by the clean-up.
                if (std::any_of(m_steps.begin(), m_steps.end(),
                                [&](const Step& other) { return other.target == *step.source; })) {
                    if (entry.sourceFacts->size > redo_record::kMostBytesHeld) {
                        return false;  // the source's content is not kept by the record
                    }
                    entry.bytes = m_files.readFile(*step.source, redo_record::kMostBytesHeld);
                }
                made += kMostFactsBytes;
            }
            record.entries.push_back(std::move(entry));
        }
        std::string bytes = redo_record::encode(record);
        if (bytes.size() + made > redo_record::kRecordFileSize) {
            return false;
        }
        std::optional<FileFacts> file;
        try {
            file = m_files.factsOfFile(m_recordFile);
        } catch (const RuntimeError&) {
            return false;  // a folder under its name, or no folder for it
        }
        try {
            if (!file || file->size != redo_record::kRecordFileSize ||
                !m_files.rewriteInPlace(m_recordFile, bytes)) {
                if (!makeRecordFile(file.has_value(), bytes)) {
                    return false;
                }
            }
        } catch (...) {
            cancelRecord();
            throw;
        }
        m_record = std::move(record);
        return true;
    }

    // Makes the record's file, at its full size, with `bytes` at its start, and puts it in
    // place; a file of another size under its name (`taken`), which is none this program made,
    // is set aside first. False where that cannot be done.
    bool makeRecordFile(bool taken, std::string bytes) noexcept {
        std::optional<StagedFile> staged;
        try {
            bytes.resize(redo_record::kRecordFileSize, '\0');
            staged = m_files.stageBytes(m_recordFile, bytes);
            m_files.flushWithFolders({*staged}, {m_recordFile});
            if (taken) {
                m_files.setAside(m_recordFile, kSetAsideSuffix);
            }
            m_files.moveOver(*staged, m_recordFile);
            staged.reset();
            return m_files.flushFolders({m_recordFile});
        } catch (...) {
            if (staged) {
                m_files.discard(*staged);
            }
            return false;
        }
    }

    // The journal in place is one that recovery carries forward: before any target is put back,
    // it is replaced by one that recovery undoes, so that a power cut during the undo does not
    // make the change that failed. Where that cannot be done, a cut during the undo may make
    // the change after all, as a whole.
    void markForUndo() noexcept {
        try {
            const StagedFile staged =
                m_files.stageBytes(m_journal, encodeJournal(m_entries, kUndoJournalHeader));
            try {
                m_files.flushWithFolders({staged}, {m_journal});
                m_files.moveOver(staged, m_journal);
            } catch (...) {
                m_files.discard(staged);
                throw;
            }
            m_files.flushFolders({m_journal});
        } catch (...) {
            // undone all the same
        }
    }

    // Flushes the folders of `targets`, or fails the commit where one cannot be flushed: a
    // change that might not last through a power cut is not reported as made.
    void makeFoldersLast(const std::vector<std::string>& targets) {
        if (!m_files.flushFolders(targets)) {
            throw RuntimeError(error_number::DeviceIo,
                               "the changes to the folders of \"" + targets.front() +
                                   "\" and the others could not be made to last");
        }
    }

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

    // The most an ended record adds to an entry: what its target became.
    static constexpr std::size_t kMostFactsBytes = 4 * 16 + 3;

    FileSystem& m_files;
    std::string m_journal;  // its own copy: the clean-up may outlive the transaction
    std::string m_recordFile;
    std::optional<Record> m_record;  // once written: the change is made
    bool m_targetsReplaced = false;  // from the record, before the clean-up
    std::vector<Step> m_steps;
    std::vector<StagedFile> m_newVersions;
    std::vector<std::optional<StagedFile>> m_keptVersions;  // nothing where the target is new
    std::vector<JournalEntry> m_entries;                    // what the journal records
    std::optional<StagedFile> m_stagedJournal;
    bool m_journalInPlace = false;
    std::size_t m_replaced = 0;  // targets replaced so far, in order
};

void FileTransaction::commit() {
    commitReplacingTargets().finish();
}

FileTransaction::CleanUp FileTransaction::commitLeavingCleanUp() {
    auto commit =
        std::make_unique<Commit>(m_files, m_journal, m_record, std::exchange(m_steps, {}));
    try {
        commit->prepare();
        commit->replace();
    } catch (...) {
        commit->undo();
        throw;
    }
    return CleanUp(std::move(commit));
}

FileTransaction::CleanUp FileTransaction::commitReplacingTargets() {
    CleanUp cleanUp = commitLeavingCleanUp();
    cleanUp.m_commit->replaceFromRecord();
    return cleanUp;
}

FileTransaction::CleanUp::CleanUp(std::unique_ptr<Commit> commit) : m_commit(std::move(commit)) {}

FileTransaction::CleanUp::CleanUp(CleanUp&& other) noexcept = default;

FileTransaction::CleanUp::~CleanUp() {
    finish();
}

void FileTransaction::CleanUp::finish() noexcept {
    if (m_commit) {
        m_commit->finish();
        m_commit.reset();
    }
}

namespace {

using Outcome = FileTransaction::Outcome;

// The file now under the name of `entry`'s target, in the folder the journal's entry was found
// in: no name on the way is looked up again.
StagedFile currentVersion(FileSystem& files, const JournalEntry& entry) {
    return files.siblingOf(entry.newVersion, fileNameOf(entry.target));
}

// Whether `current` is the commit's new version of `entry`, as the journal records it,
// unchanged.
bool isNewVersion(FileSystem& files, const JournalEntry& entry, const StagedFile& current) {
    return files.factsOf(current) == entry.newFacts;
}

// Whether `current` is still the file `entry`'s kept version is a second name of: the target
// was never replaced (its new version never reached the disk) or has it back already.
bool isKeptVersion(FileSystem& files, const JournalEntry& entry, const StagedFile& current) {
    const std::optional<FileFacts> now = files.factsOf(current);
    return now && entry.keptFacts && now->identity == entry.keptFacts->identity;
}

// A commit that had replaced every target: the renames are made to last, then the kept versions
// and the journal are deleted. Each step can be done again.
Outcome finishRecovered(FileSystem& files, const std::string& journal,
                        const std::vector<JournalEntry>& entries) noexcept {
    std::vector<std::string> targets;
    targets.reserve(entries.size());
    for (const JournalEntry& entry : entries) {
        targets.push_back(entry.target);
    }
    if (!files.flushFolders(targets)) {
        return Outcome::CleanUpPending;
    }
    for (const JournalEntry& entry : entries) {
        if (entry.keptVersion) {
            files.discard(*entry.keptVersion);
        }
    }
    return removeJournal(files, journal) ? Outcome::Ended : Outcome::CleanUpPending;
}

// Whether `entry`'s target holds what its kept version holds, where that is a copy of its own
// (a file system without hard links, a read-only file on Windows): overwriting it loses nothing.
bool sameAsKept(FileSystem& files, const JournalEntry& entry) noexcept {
    try {
        if (!entry.keptVersion || !files.isStaged(*entry.keptVersion)) {
            return false;
        }
        const std::string beside = entry.target.substr(0, entry.target.find_last_of("\\/") + 1);
        return files.sameContent(entry.target, beside + nameOf(*entry.keptVersion));
    } catch (...) {
        return false;
    }
}

// A commit whose journal is carried forward: every new version still staged is moved over its
// target, then the commit is finished. A target that holds neither its kept version, unchanged,
// nor nothing where there was none (the player put a file there, or wrote into it, since) is
// moved aside first, so that nothing written since is lost. Every step can be done again.
Outcome carryForward(FileSystem& files, const std::string& journal,
                     const std::vector<JournalEntry>& entries) noexcept {
    for (const JournalEntry& entry : entries) {
        if (!files.isStaged(entry.newVersion)) {
            continue;  // in place already, or replaced since by the player
        }
        try {
            const StagedFile current = currentVersion(files, entry);
            const std::optional<FileFacts> now = files.factsOf(current);
            if (now && now != entry.keptFacts && !sameAsKept(files, entry)) {
                files.moveAside(current, FileTransaction::kUndoneSuffix);
            }
            files.moveOver(entry.newVersion, entry.target);
        } catch (...) {
            return Outcome::UndoPending;
        }
    }
    return finishRecovered(files, journal, entries);
}

// A commit cut short while replacing: every target gets back what it held before. Until every
// target is back, the new versions not yet in place stay where they are, so that a recovery
// that is itself cut short is seen by the next one as a commit still to undo, never as one
// that ended. Only then are the new and kept versions deleted.
Outcome undoRecovered(FileSystem& files, const std::string& journal,
                      const std::vector<JournalEntry>& entries) noexcept {
    std::vector<bool> replaced;
    std::vector<std::string> targets;
    replaced.reserve(entries.size());
    targets.reserve(entries.size());
    for (const JournalEntry& entry : entries) {
        replaced.push_back(!files.isStaged(entry.newVersion));
        targets.push_back(entry.target);
    }
    for (std::size_t i = entries.size(); i-- > 0;) {  // newest first
        const JournalEntry& entry = entries[i];
        if (!replaced[i]) {
            continue;  // the target still holds its old version
        }
        try {
            // Only the commit's own new version is deleted or replaced. A file put in its place
            // since is moved aside before the kept version comes back; with nothing to bring
            // back, it stays where it is.
            const StagedFile current = currentVersion(files, entry);
            if (entry.keptVersion && files.isStaged(*entry.keptVersion) &&
                !isKeptVersion(files, entry, current)) {
                if (files.isStaged(current) && !isNewVersion(files, entry, current)) {
                    files.moveAside(current, FileTransaction::kUndoneSuffix);
                }
                files.moveOver(*entry.keptVersion, entry.target);
            } else if (!entry.keptVersion && isNewVersion(files, entry, current)) {
                files.discard(current);  // it did not exist before
                if (files.isStaged(current)) {
                    return Outcome::UndoPending;
                }
            }
            // Otherwise the target holds its old version already.
        } catch (...) {
            return Outcome::UndoPending;
        }
    }
    if (!files.flushFolders(targets)) {
        return Outcome::UndoPending;
    }
    for (const JournalEntry& entry : entries) {
        if (entry.keptVersion) {
            files.discard(*entry.keptVersion);
        }
    }
    for (const JournalEntry& entry : entries) {
        files.discard(entry.newVersion);
    }
    return removeJournal(files, journal) ? Outcome::Ended : Outcome::CleanUpPending;
}

}  // namespace

bool FileTransaction::holdsCopyMadeBy(FileSystem& files, const redo_record::Record& lastChange,
                                      const std::string& target,
                                      const std::string& source) noexcept {
    if (lastChange.state != redo_record::State::Ended) {
        return false;
    }
    for (const Entry& entry : lastChange.entries) {
        if (entry.target == target && entry.source == source && entry.made) {
            try {
                return files.factsOfFile(target) == entry.made &&
                       files.factsOfFile(source) == entry.sourceFacts;
            } catch (...) {
                return false;
            }
        }
    }
    return false;
}

bool FileTransaction::journalSetAside(FileSystem& files, const std::string& journal) {
    // A later one is named ".unknown-2" and so on only while the first is there.
    return files.kindOf(journal + std::string(kSetAsideSuffix)) != EntryKind::Missing;
}

namespace {

// A pending redo record in `record`, made again; nothing to do for any other content.
FileTransaction::Recovery recoverRecord(FileSystem& files, const std::string& record,
                                        const std::vector<std::string>& knownTargets,
                                        const std::string& folder) noexcept {
    std::optional<Record> decoded;
    try {
        if (const std::optional<std::string> content = readRecordFile(files, record)) {
            decoded = redo_record::decode(*content, knownTargets);
        }
    } catch (...) {
        return {};  // no file of ours: nothing a commit wrote and answered from
    }
    if (!decoded) {
        return {};
    }
    if (decoded->state == redo_record::State::Ended) {
        return {Outcome::NoJournal, {}, std::move(decoded)};
    }
    const Outcome outcome = makeChange(files, record, *decoded, folder);
    if (outcome == Outcome::SetAside) {
        try {
            return {
                Outcome::SetAside, files.setAside(record, FileTransaction::kSetAsideSuffix), {}};
        } catch (...) {
            return {Outcome::UndoPending, {}, {}};
        }
    }
    if (outcome != Outcome::Ended) {
        decoded.reset();
    }
    return {outcome, {}, std::move(decoded)};
}

}  // namespace

FileTransaction::Recovery FileTransaction::recover(FileSystem& files, const std::string& journal,
                                                   const std::vector<std::string>& knownTargets,
                                                   const std::string& folder,
                                                   const std::string& record) noexcept {
    Recovery recovery = recoverJournal(files, journal, knownTargets, folder);
    if (recovery.outcome != Outcome::NoJournal || record.empty()) {
        return recovery;
    }
    return recoverRecord(files, record, knownTargets, folder);
}

FileTransaction::Recovery FileTransaction::recoverJournal(
    FileSystem& files, const std::string& journal, const std::vector<std::string>& knownTargets,
    const std::string& folder) noexcept {
    std::optional<std::vector<JournalEntry>> entries;
    JournalKind kind = JournalKind::Undo;
    try {
        std::string content;
        try {
            content = files.readFile(journal, kMostJournalBytes);
        } catch (const RuntimeError& error) {
            if (error.number() != error_number::FileNotFound &&
                error.number() != error_number::PathNotFound) {
                throw;  // a folder, a device, a file too long to be a journal: set aside below
            }
            switch (placeStagedJournal(files, journal, knownTargets, folder)) {
                case StagedJournal::None:
                    return {};  // no journal: the last commit ended, or replaced nothing
                case StagedJournal::CannotBePlaced:
                    return {Outcome::UndoPending, {}, {}};  // nothing may be swept or changed
                case StagedJournal::Placed:
                    break;
            }
            content = files.readFile(journal, kMostJournalBytes);
        }
        if (const auto decoded = decodeJournal(content, knownTargets, &kind)) {
            entries = locateEntries(files, *decoded, folder);
        }
    } catch (...) {
        entries.reset();  // unreadable, or naming a file that cannot be found safely
    }
    if (!entries) {
        try {
            return {Outcome::SetAside, files.setAside(journal, kSetAsideSuffix), {}};
        } catch (...) {
            return {Outcome::UndoPending, {}, {}};  // left alone; no change may be made over it
        }
    }
    if (kind == JournalKind::Forward) {
        return {carryForward(files, journal, *entries), {}, {}};
    }
    const bool allReplaced =
        std::none_of(entries->begin(), entries->end(),
                     [&](const JournalEntry& entry) { return files.isStaged(entry.newVersion); });
    return {allReplaced ? finishRecovered(files, journal, *entries)
                        : undoRecovered(files, journal, *entries),
            {},
            {}};
}

}  // namespace files
