#include "switcher/core/switcher.h"

#include <array>
#include <system_error>
#include <utility>
#include <vector>

#include "files/file_system.h"
#include "files/file_transaction.h"
#include "files/program_path.h"
#include "files/runtime_error.h"
#include "files/text_file.h"
#include "switcher/core/messages.h"

namespace switcher {
namespace {

using files::RuntimeError;

struct SetScripts {
    const std::array<const char*, 3>& copies;  // in the order of kScripts
    const char* modeFlag;
    std::string_view alreadyInstalled;
};

const SetScripts& scriptsOf(ScriptSet set) {
    static const SetScripts pure{game_files::kPureSet, "0", messages::kAlreadyPure};
    static const SetScripts unpure{game_files::kUnpureSet, "1", messages::kAlreadyUnpure};
    return set == ScriptSet::Pure ? pure : unpure;
}

ScriptSet otherSet(ScriptSet set) {
    return set == ScriptSet::Pure ? ScriptSet::Unpure : ScriptSet::Pure;
}

// The scripts a switch replaces, with the flag that lets it (none for the base game's).
struct Script {
    const char* target;
    std::string SwitchState::*flag;
};
constexpr std::array<Script, 3> kScripts = {Script{game_files::kBaseScript, nullptr},
                                            Script{game_files::kRtrScript, &SwitchState::RtrFlag},
                                            Script{game_files::kSwScript, &SwitchState::SwFlag}};

// How an installed script compares with a set's copy of it.
enum class Comparison { Same, Differs, NoCopy };

Comparison compare(files::FileSystem& files, const char* script, const char* copy) {
    try {
        return files.sameContent(script, copy) ? Comparison::Same : Comparison::Differs;
    } catch (const RuntimeError& error) {
        // The script was found a moment ago: what is missing is the set's copy.
        if (error.number() == files::error_number::FileNotFound ||
            error.number() == files::error_number::PathNotFound) {
            return Comparison::NoCopy;
        }
        throw;
    }
}

// A script the player changed where the game reads it, and where a switch keeps it.
struct KeptScript {
    std::string script;
    std::string keptAs;
    std::optional<std::string> earlierCopy;  // where the copy it replaces is kept, if any
};

// Queues on `change` what keeps the installed script `index` before a switch to `wanted`
// replaces it, when it is a version of the player's: with a set known to be installed (the
// other one), one that differs from both sets' copies
// becomes the installed set's copy, whose earlier copy is kept beside it; with no set known,
// one that is neither set's copy is kept under a name of its own. A file that is not there, or
// is no file of its own (a link, a folder), is left to the switch as before.
std::optional<KeptScript> keepChangedScript(
    files::FileSystem& files, files::FileTransaction& change, std::size_t index, bool setKnown,
    ScriptSet wanted, const std::optional<files::redo_record::Record>& lastSwitch) {
    const char* script = kScripts.at(index).target;
    // A script the last switch copied from the set installed, neither changed since, is that
    // set's copy: nothing to keep, and nothing to look at.
    if (setKnown && lastSwitch &&
        files::FileTransaction::holdsCopyMadeBy(files, *lastSwitch, script,
                                                scriptsOf(otherSet(wanted)).copies.at(index))) {
        return std::nullopt;
    }
    if (files.kindOf(script) != files::EntryKind::File) {
        return std::nullopt;
    }
    if (setKnown) {
        const char* copy = scriptsOf(otherSet(wanted)).copies.at(index);
        const Comparison withInstalled = compare(files, script, copy);
        if (withInstalled == Comparison::Same ||
            compare(files, script, scriptsOf(wanted).copies.at(index)) == Comparison::Same) {
            return std::nullopt;
        }
        KeptScript kept{script, copy, std::nullopt};
        if (withInstalled == Comparison::Differs) {
            kept.earlierCopy = std::string(copy) + std::string(game_files::kEarlierCopySuffix);
            change.copy(copy, *kept.earlierCopy);
        }
        change.copy(script, copy);
        return kept;
    }
    for (const ScriptSet set : {ScriptSet::Pure, ScriptSet::Unpure}) {
        if (compare(files, script, scriptsOf(set).copies.at(index)) == Comparison::Same) {
            return std::nullopt;
        }
    }
    const char* keptAs = game_files::kKeptScripts.at(index);
    change.copy(script, keptAs);
    return KeptScript{script, keptAs, std::nullopt};
}

// The line that tells the player where their changed scripts were kept.
std::string keptScriptsLine(const std::vector<KeptScript>& kept) {
    std::string line(messages::kKeptChangedScripts);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        line += (i == 0 ? "" : "; ") + files::shownPath(kept[i].script) + " as " +
                files::shownPath(kept[i].keptAs);
        if (kept[i].earlierCopy) {
            line += " (its earlier copy as " + files::shownPath(*kept[i].earlierCopy) + ")";
        }
    }
    return line + ".";
}

// What the player is told of the journal or the record set aside as `setAsideAs`.
std::string setAsideMessage(const std::string& setAsideAs) {
    const std::string file =
        setAsideAs.substr(0, setAsideAs.rfind(files::FileTransaction::kSetAsideSuffix));
    return "The file " + files::shownPath(file) + std::string(messages::kJournalSetAside) +
           files::shownPath(setAsideAs) + ".";
}

std::string switchFailureMessage(const RuntimeError& error) {
    if (dynamic_cast<const files::FolderNotWritable*>(&error) != nullptr) {
        return std::string(messages::kFolderNotWritable) + error.what() +
               std::string(messages::kFolderNotWritableRemedy);
    }
    if (dynamic_cast<const files::LinkRefusal*>(&error) != nullptr) {
        return std::string(messages::kScriptOutsideGameFolder) + error.what();
    }
    return std::string(error.number() == files::error_number::PathNotFound
                           ? messages::kCheckYourOptions
                           : messages::kSwitchFailed);
}

// The state file, read in one pass in constant memory, however long it is.
StateFileDecoder readStateFile(files::FileSystem& files) {
    StateFileDecoder decoder;
    files.readChunks(game_files::kStateFile, [&](std::string_view piece) {
        decoder.feed(piece);
        return true;
    });
    return decoder;
}

}  // namespace

Switcher::Switcher(files::FileSystem& files, std::string supportContact)
    : m_files(files), m_supportContact(std::move(supportContact)) {}

void Switcher::readSwitchState() {
    readStateFile(m_files).applyTo(m_state);
}

void Switcher::writeSwitchState() {
    files::writeLines(m_files, game_files::kStateFile, {encodeStateLine(m_state)});
}

void Switcher::writeGameDir() {
    finishPendingWork();
    files::writeLines(m_files, game_files::kSettingsFile, {m_gameDir});
}

bool Switcher::journalSetAside() {
    try {
        return files::FileTransaction::journalSetAside(m_files, game_files::kSwitchJournal);
    } catch (const RuntimeError&) {
        return true;  // not known: nothing is swept
    }
}

files::FileTransaction::Recovery Switcher::endEarlierSwitch() {
    return files::FileTransaction::recover(m_files, game_files::kSwitchJournal,
                                           game_files::switchTargets(), {},
                                           game_files::kSwitchRecord);
}

void Switcher::endEarlierRuns() {
    // Each folder is looked up once. Recovery renames only files, with one exception: a folder
    // in place of the journal is set aside. That folder is always the last name of its path, and
    // the last name is looked up afresh each time.
    const std::unique_ptr<files::FolderLookups> lookups = m_files.lookUpFoldersOnce();
    endEarlierRunsUnderLookups();
}

void Switcher::endEarlierRunsUnderLookups() {
    finishPendingWork();
    m_startupNotice.reset();
    std::unique_ptr<files::FileLock> lock;
    try {
        lock = m_files.lock(game_files::kSwitchLock);
    } catch (const RuntimeError&) {
        // No cons folder (reading the state file reports it), or another switcher is in the
        // middle of a switch for longer than the lock is waited for: its files are left alone.
    }
    if (lock) {
        using Outcome = files::FileTransaction::Outcome;
        const files::FileTransaction::Recovery recovery = endEarlierSwitch();
        if (recovery.outcome == Outcome::SetAside) {
            m_startupNotice = setAsideMessage(recovery.setAsideAs);
        }
        // What a killed run left beside the files, unless a journal still names some of it.
        // A journal set aside may name a target's only old version: then nothing is swept
        // while it is there.
        if (recovery.outcome != Outcome::CleanUpPending &&
            recovery.outcome != Outcome::UndoPending && recovery.outcome != Outcome::SetAside &&
            !journalSetAside()) {
            for (const std::string& file : game_files::switchTargets()) {
                m_files.discardLeftovers(file);
            }
            for (const char* file : {game_files::kSettingsFile, game_files::kSwitchJournal,
                                     game_files::kSwitchRecord}) {
                m_files.discardLeftovers(file);
            }
        }
    }
}

bool Switcher::readStartupFiles() {
    const std::unique_ptr<files::FolderLookups> lookups = m_files.lookUpFoldersOnce();
    endEarlierRunsUnderLookups();
    const StateFileDecoder stateFile = readStateFile(m_files);
    std::string gameDir;
    try {
        gameDir =
            files::readFirstLine(m_files, game_files::kSettingsFile, game_files::kMaxSettingsLine);
    } catch (const RuntimeError& error) {
        // A settings file with no line at all means, like an empty first line, that no folder
        // has been chosen yet.
        if (error.number() != files::error_number::InputPastEndOfFile) {
            throw;
        }
    }
    stateFile.applyTo(m_state);
    if (gameDir.empty()) {
        return true;
    }
    m_gameDir = std::move(gameDir);
    return false;
}

StartupFailure Switcher::startupFailureFor(const RuntimeError& error) const {
    if (error.number() == files::error_number::PathNotFound) {
        return {std::string(messages::kNotInModsFolder), true};
    }
    return {std::string(messages::kPleaseReportTo) + m_supportContact, false};
}

bool Switcher::optionStartsSwitch(ScriptSet chosen) const {
    return m_state.ModeFlag != scriptsOf(chosen).modeFlag;
}

SwitchResult Switcher::switchToPure() {
    return switchTo(ScriptSet::Pure);
}

SwitchResult Switcher::switchToUnpure() {
    return switchTo(ScriptSet::Unpure);
}

SwitchResult Switcher::switchTo(ScriptSet wanted) {
    finishPendingWork();
    std::variant<SwitchResult, CommittedSwitch> outcome = [&] {
        // Until the answer no folder is made or removed: each is looked up once. The clean-up
        // looks them up afresh on its own thread.
        const std::unique_ptr<files::FolderLookups> lookups = m_files.lookUpFoldersOnce();
        return commitSwitch(wanted);
    }();
    if (const auto* answer = std::get_if<SwitchResult>(&outcome)) {
        return *answer;
    }
    auto& committed = std::get<CommittedSwitch>(outcome);
    finishLater(std::move(committed.cleanUp), std::move(committed.lock));
    return {std::move(committed.keptScripts), wanted, true};
}

std::variant<SwitchResult, Switcher::CommittedSwitch> Switcher::commitSwitch(ScriptSet wanted) {
    const SetScripts& scripts = scriptsOf(wanted);
    std::unique_ptr<files::FileLock> lock;
    std::optional<files::redo_record::Record> lastSwitch;
    try {
        lock = m_files.lock(game_files::kSwitchLock);
        using Outcome = files::FileTransaction::Outcome;
        files::FileTransaction::Recovery recovery = endEarlierSwitch();
        lastSwitch = std::move(recovery.lastChange);
        if (recovery.outcome == Outcome::SetAside) {
            return SwitchResult{setAsideMessage(recovery.setAsideAs), viewForMode(m_state.ModeFlag),
                                false};
        }
        if (recovery.outcome == Outcome::UndoPending) {
            throw RuntimeError(files::error_number::PathFileAccess,
                               "an earlier switch could not be undone");
        }
        readSwitchState();
    } catch (const RuntimeError& error) {
        return SwitchResult{switchFailureMessage(error), viewForMode(m_state.ModeFlag), false};
    }
    if (m_state.ModeFlag == scripts.modeFlag) {
        return SwitchResult{std::string(scripts.alreadyInstalled), wanted, false};
    }

    SwitchState next = m_state;
    next.ModeFlag = scripts.modeFlag;
    const bool setKnown = modeIsKnown(m_state.ModeFlag);
    files::FileTransaction change(m_files, game_files::kSwitchJournal, game_files::kSwitchRecord);
    std::vector<KeptScript> kept;
    try {
        for (std::size_t i = 0; i < kScripts.size(); ++i) {
            const Script& part = kScripts.at(i);
            if (part.flag != nullptr && m_state.*part.flag != "1") {
                continue;
            }
            if (std::optional<KeptScript> keeping =
                    keepChangedScript(m_files, change, i, setKnown, wanted, lastSwitch)) {
                kept.push_back(std::move(*keeping));
            }
            change.copy(scripts.copies.at(i), part.target);
        }
        change.write(game_files::kStateFile, files::joinLines({encodeStateLine(next)}));
        // A switch whose clean-up is waited for has its scripts replaced before it answers, so
        // that a script that cannot be replaced is told of; one whose clean-up goes on on its
        // own thread answers once its record is on the disk.
        CommittedSwitch committed{
            m_cleanUpInBackground ? change.commitLeavingCleanUp() : change.commitReplacingTargets(),
            std::move(lock),
            kept.empty() ? std::nullopt : std::optional<std::string>(keptScriptsLine(kept))};
        m_state = next;
        return committed;
    } catch (const RuntimeError& error) {
        return SwitchResult{switchFailureMessage(error), viewForMode(m_state.ModeFlag), false};
    }
}

void Switcher::finishLater(files::FileTransaction::CleanUp cleanUp,
                           std::unique_ptr<files::FileLock> lock) {
    if (m_cleanUpInBackground) {
        try {
            m_cleanUpThread.start(std::move(cleanUp), std::move(lock));
            return;
        } catch (const std::system_error&) {
            // No thread to be had: done now, as without the background.
        }
    }
    cleanUp.finish();
}

void Switcher::finishPendingWork() noexcept {
    m_cleanUpThread.wait();
}

Switcher::~Switcher() {
    finishPendingWork();
}

std::optional<std::string> Switcher::setRtrFlag(bool checked) {
    return setFlag(&SwitchState::RtrFlag, checked);
}

std::optional<std::string> Switcher::setSwFlag(bool checked) {
    return setFlag(&SwitchState::SwFlag, checked);
}

std::optional<std::string> Switcher::setFlag(std::string SwitchState::*flag, bool checked) {
    finishPendingWork();
    const SwitchState before = m_state;
    try {
        const std::unique_ptr<files::FileLock> lock = m_files.lock(game_files::kSwitchLock);
        try {
            readSwitchState();
        } catch (const RuntimeError&) {
            m_state = before;  // nothing to learn from the file: the mode in memory stands
        }
        const std::string mode = m_state.ModeFlag;
        m_state = before;
        m_state.ModeFlag = mode;
        m_state.*flag = checked ? "1" : "0";
        writeSwitchState();
    } catch (const RuntimeError& error) {
        m_state = before;
        return std::string(messages::kCannotSaveFlags) + error.what();
    }
    return std::nullopt;
}

std::string startupTooltip(const SwitchState& state) {
    return std::string(state.ModeFlag == "0" ? messages::kTipStartPure : messages::kTipStartUnpure);
}

std::string tooltipFor(ScriptSet view) {
    return std::string(view == ScriptSet::Pure ? messages::kTipPure : messages::kTipUnpure);
}

}  // namespace switcher
