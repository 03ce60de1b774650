#include "switcher/core/switcher.h"

#include "platform/file_transaction.h"
#include "platform/runtime_error.h"
#include "platform/text_file.h"
#include "switcher/core/messages.h"

namespace switcher {
namespace {

using platform::RuntimeError;

struct SetScripts {
    const char* base;
    const char* rtr;
    const char* sw;
    const char* modeFlag;
    std::string_view alreadyInstalled;
};

const SetScripts& ScriptsOf(ScriptSet set) {
    static const SetScripts pure{"cons\\purebf.con", "cons\\purex1.con", "cons\\purex2.con", "0",
                                 messages::kAlreadyPure};
    static const SetScripts unpure{"cons\\unbf.con", "cons\\unx1.con", "cons\\unx2.con", "1",
                                   messages::kAlreadyUnpure};
    return set == ScriptSet::Pure ? pure : unpure;
}

std::string SwitchFailureMessage(const RuntimeError& error) {
    return std::string(error.number() == platform::error_number::PathNotFound
                           ? messages::kCheckYourOptions
                           : messages::kSwitchFailed);
}

}  // namespace

Switcher::Switcher(platform::FileSystem& files, std::string supportContact)
    : m_files(files), m_supportContact(std::move(supportContact)) {}

void Switcher::ReadSwitchState() {
    DecodeStateLines(m_state, platform::readLines(m_files, files::kStateFile));
}

void Switcher::WriteSwitchState() {
    platform::writeLines(m_files, files::kStateFile, {EncodeStateLine(m_state)});
}

void Switcher::WriteGameDir() {
    platform::writeLines(m_files, files::kSettingsFile, {m_gameDir});
}

bool Switcher::ReadStartupFiles() {
    platform::FileTransaction::recover(m_files, files::kSwitchJournal);
    for (const char* file : {files::kBaseScript, files::kRtrScript, files::kSwScript,
                             files::kStateFile, files::kSettingsFile, files::kSwitchJournal}) {
        m_files.discardLeftovers(file);
    }
    const std::string stateContent = m_files.readFile(files::kStateFile);
    std::string gameDir;
    try {
        gameDir = platform::readFirstLine(m_files, files::kSettingsFile);
    } catch (const RuntimeError& error) {
        // A settings file with no line at all means, like an empty first line, that no folder
        // has been chosen yet.
        if (error.number() != platform::error_number::InputPastEndOfFile) {
            throw;
        }
    }
    DecodeStateLines(m_state, platform::splitLines(stateContent));
    if (gameDir.empty()) {
        return true;
    }
    m_gameDir = std::move(gameDir);
    return false;
}

StartupFailure Switcher::StartupFailureFor(const RuntimeError& error) const {
    if (error.number() == platform::error_number::PathNotFound) {
        return {std::string(messages::kNotInModsFolder), true};
    }
    return {std::string(messages::kPleaseReportTo) + m_supportContact, false};
}

bool Switcher::OptionStartsSwitch(ScriptSet chosen) const {
    return m_state.ModeFlag != ScriptsOf(chosen).modeFlag;
}

SwitchResult Switcher::SwitchToPure() {
    return SwitchTo(ScriptSet::Pure);
}

SwitchResult Switcher::SwitchToUnpure() {
    return SwitchTo(ScriptSet::Unpure);
}

SwitchResult Switcher::SwitchTo(ScriptSet wanted) {
    const SetScripts& scripts = ScriptsOf(wanted);
    try {
        ReadSwitchState();
    } catch (const RuntimeError& error) {
        return {SwitchFailureMessage(error), ViewForMode(m_state.ModeFlag), false};
    }
    if (m_state.ModeFlag == scripts.modeFlag) {
        return {std::string(scripts.alreadyInstalled), wanted, false};
    }

    SwitchState next = m_state;
    next.ModeFlag = scripts.modeFlag;
    platform::FileTransaction change(m_files, files::kSwitchJournal);
    change.copy(scripts.base, files::kBaseScript);
    if (m_state.RtrFlag == "1") {
        change.copy(scripts.rtr, files::kRtrScript);
    }
    if (m_state.SwFlag == "1") {
        change.copy(scripts.sw, files::kSwScript);
    }
    change.write(files::kStateFile, platform::joinLines({EncodeStateLine(next)}));
    try {
        change.commit();
    } catch (const RuntimeError& error) {
        return {SwitchFailureMessage(error), ViewForMode(m_state.ModeFlag), false};
    }
    m_state = next;
    return {std::nullopt, wanted, true};
}

std::optional<std::string> Switcher::SetRtrFlag(bool checked) {
    return SetFlag(&SwitchState::RtrFlag, checked);
}

std::optional<std::string> Switcher::SetSwFlag(bool checked) {
    return SetFlag(&SwitchState::SwFlag, checked);
}

std::optional<std::string> Switcher::SetFlag(std::string SwitchState::*flag, bool checked) {
    std::string previous = m_state.*flag;
    m_state.*flag = checked ? "1" : "0";
    try {
        WriteSwitchState();
    } catch (const RuntimeError& error) {
        m_state.*flag = std::move(previous);
        return std::string(messages::kCannotSaveFlags) + error.what();
    }
    return std::nullopt;
}

std::string StartupTooltip(const SwitchState& state) {
    return std::string(state.ModeFlag == "0" ? messages::kTipStartPure : messages::kTipStartUnpure);
}

std::string TooltipFor(ScriptSet view) {
    return std::string(view == ScriptSet::Pure ? messages::kTipPure : messages::kTipUnpure);
}

}  // namespace switcher
