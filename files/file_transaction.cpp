#include "files/file_transaction.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "files/native_text.h"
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

std::string hex(std::uint64_t value) {
    std::array<char, 16> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16).ptr;
    return std::string(digits.data(), end);
}

std::string encodeNumbers(std::initializer_list<std::uint64_t> numbers) {
    std::string text;
    for (const std::uint64_t number : numbers) {
        if (!text.empty()) {
            text.push_back(':');
        }
        text += hex(number);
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

// A number written by hex(): 1 to 16 lower-case hexadecimal digits; nothing for anything else.
std::optional<std::uint64_t> decodeHex(std::string_view digits) {
    if (digits.empty() || digits.size() > 16) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a') + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

// The numbers of a field written by encodeNumbers(), exactly `count` of them; nothing for
// anything else.
std::optional<std::vector<std::uint64_t>> decodeNumbers(std::string_view field, std::size_t count) {
    std::vector<std::uint64_t> numbers;
    for (;;) {
        const std::size_t end = std::min(field.find(':'), field.size());
        const std::optional<std::uint64_t> number = decodeHex(field.substr(0, end));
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
    Commit(FileSystem& files, std::string journal, std::vector<Step> steps)
        : m_files(files), m_journal(std::move(journal)), m_steps(std::move(steps)) {}

    // Writes every new version and the journal beside their targets, keeps every target's
    // current version, and flushes what was written. Touches no target.
    void prepare() {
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

  private:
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

    FileSystem& m_files;
    std::string m_journal;  // its own copy: the clean-up may outlive the transaction
    std::vector<Step> m_steps;
    std::vector<StagedFile> m_newVersions;
    std::vector<std::optional<StagedFile>> m_keptVersions;  // nothing where the target is new
    std::vector<JournalEntry> m_entries;                    // what the journal records
    std::optional<StagedFile> m_stagedJournal;
    bool m_journalInPlace = false;
    std::size_t m_replaced = 0;  // targets replaced so far, in order
};

void FileTransaction::commit() {
    commitLeavingCleanUp().finish();
}

FileTransaction::CleanUp FileTransaction::commitLeavingCleanUp() {
    auto commit = std::make_unique<Commit>(m_files, m_journal, std::exchange(m_steps, {}));
    try {
        commit->prepare();
        commit->replace();
    } catch (...) {
        commit->undo();
        throw;
    }
    return CleanUp(std::move(commit));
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

bool FileTransaction::journalSetAside(FileSystem& files, const std::string& journal) {
    // A later one is named ".unknown-2" and so on only while the first is there.
    return files.kindOf(journal + std::string(kSetAsideSuffix)) != EntryKind::Missing;
}

FileTransaction::Recovery FileTransaction::recover(FileSystem& files, const std::string& journal,
                                                   const std::vector<std::string>& knownTargets,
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
                    return {Outcome::UndoPending, {}};  // nothing may be swept or changed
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
            return {Outcome::SetAside, files.setAside(journal, kSetAsideSuffix)};
        } catch (...) {
            return {Outcome::UndoPending, {}};  // left alone; no change may be made over it
        }
    }
    if (kind == JournalKind::Forward) {
        return {carryForward(files, journal, *entries), {}};
    }
    const bool allReplaced =
        std::none_of(entries->begin(), entries->end(),
                     [&](const JournalEntry& entry) { return files.isStaged(entry.newVersion); });
    return {allReplaced ? finishRecovered(files, journal, *entries)
                        : undoRecovered(files, journal, *entries),
            {}};
}

}  // namespace files
