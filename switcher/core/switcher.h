#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "files/file_system.h"
#include "files/file_transaction.h"
#include "files/runtime_error.h"
#include "switcher/core/clean_up_thread.h"
#include "switcher/core/switch_state.h"
#include "switcher/layout/game_files.h"

namespace switcher {

// What a switch came to: the message to show first (if any), then the view to show.
struct SwitchResult {
    std::optional<std::string> message;
    ScriptSet view = ScriptSet::Pure;
    bool switched = false;  // the scripts and the state file now hold the asked-for set

    bool operator==(const SwitchResult&) const = default;
};

// How start-up ends after a failure: the message, and whether the program ends at once.
struct StartupFailure {
    std::string message;
    bool endsProgram = false;
};

// The switcher's state and everything it does with its files. The windows call these and show
// what they return; nothing here knows about widgets.
class Switcher final {
  public:
    Switcher(files::FileSystem& files, std::string supportContact);
    // Waits for the clean-up of the last switch, if it is still going on.
    ~Switcher();
    Switcher(const Switcher&) = delete;
    Switcher& operator=(const Switcher&) = delete;
    Switcher(Switcher&&) = delete;
    Switcher& operator=(Switcher&&) = delete;

    // From now on a switch answers as soon as every file holds the new set, and what is left of
    // it (flushing the folders, deleting the kept versions and the journal) goes on on a thread
    // of its own, under the lock, until it is done; the next switch, flag, start-up read or
    // settings write, and the end of the program, wait for it. Without this, the clean-up is done
    // before the switch returns.
    void cleanUpInBackground() { m_cleanUpInBackground = true; }
    // Waits until the last switch's clean-up is done.
    void finishPendingWork() noexcept;

    const SwitchState& state() const { return m_state; }
    const std::string& gameDir() const { return m_gameDir; }

    // Sets all three flags from the state file's last valid line; a file without one leaves
    // them as they are. Throws files::RuntimeError.
    void readSwitchState();
    // Replaces the state file with the one line made from the flags in memory. Throws.
    void writeSwitchState();
    // Replaces the settings file with the one line GameDir. Throws.
    void writeGameDir();
    void setGameDir(std::string folder) { m_gameDir = std::move(folder); }

    // Start-up's reading: the state file into the flags, and the settings file's first line
    // into GameDir. Returns true when that line is empty, so the player must be asked for the
    // game folder. Throws files::RuntimeError; see startupFailureFor().
    // A switch that an earlier run left unfinished (the process was killed, the machine lost
    // power) is first undone, or finished if only its clean-up was missing, so the scripts and
    // the state file agree again.
    // A journal that names anything but the switcher's own files is never acted on: it is set
    // aside, and startupNotice() tells the player.
    bool readStartupFiles();
    // The first part of readStartupFiles(), for a program that switches without reading the
    // rest (the command line): under the lock, ends a switch that an earlier run left
    // unfinished and deletes what a killed run left beside the files. Sets startupNotice()
    // when a journal was set aside. Fails only to take the lock, which then leaves the files
    // as they are.
    void endEarlierRuns();
    StartupFailure startupFailureFor(const files::RuntimeError& error) const;
    // What the player must be told once readStartupFiles() has returned, before start-up goes
    // on: that a journal was set aside. Nothing otherwise.
    const std::optional<std::string>& startupNotice() const { return m_startupNotice; }

    // Whether turning an option button on starts a switch to its set: it does unless the state
    // in memory already names that set.
    bool optionStartsSwitch(ScriptSet chosen) const;

    // Installs a script set: the base game's script always, an expansion's when its flag is
    // "1", and the new state line, as one all-or-nothing change. Refuses when the state file
    // already names that set. A failure leaves every file as it was.
    // An installed script the player changed is kept in the same change: where it differs from
    // both sets' copies it becomes the installed set's copy (whose earlier copy is kept as
    // game_files::kEarlierCopySuffix), or, with no set known, is kept as game_files::kKeptScripts;
    // the answer's message then names where. Switching back thus brings back what was installed.
    SwitchResult switchToPure();
    SwitchResult switchToUnpure();

    // A check box changed: stores the flag and writes the state file with the flags in memory
    // and the mode that the state file names at that moment (another switcher may have switched
    // since this one read it; without a valid line, the mode in memory). On failure the flags
    // go back to what they were and the message for the player is returned.
    std::optional<std::string> setRtrFlag(bool checked);
    std::optional<std::string> setSwFlag(bool checked);

  private:
    // A switch committed to the disk: what is left to clean up after the answer, under the
    // lock, which is held until then.
    struct CommittedSwitch {
        files::FileTransaction::CleanUp cleanUp;
        std::unique_ptr<files::FileLock> lock;
        std::optional<std::string> keptScripts;  // the line that says where they were kept
    };

    SwitchResult switchTo(ScriptSet wanted);
    // Everything a switch does before its answer: takes the lock, ends an earlier switch,
    // re-reads the state file and commits the change. Returns the committed switch, or the
    // answer when the switch ends there (a failure, the set already there).
    std::variant<SwitchResult, CommittedSwitch> commitSwitch(ScriptSet wanted);
    // Whether a journal set aside earlier is still in cons (FileTransaction::journalSetAside),
    // true when that cannot be told.
    bool journalSetAside();
    // endEarlierRuns() while the caller looks each folder up once.
    void endEarlierRunsUnderLookups();
    // Under the lock: ends a switch that an earlier run, or this one, left unfinished.
    files::FileTransaction::Recovery endEarlierSwitch();
    void finishLater(files::FileTransaction::CleanUp cleanUp,
                     std::unique_ptr<files::FileLock> lock);
    std::optional<std::string> setFlag(std::string SwitchState::*flag, bool checked);

    files::FileSystem& m_files;
    std::string m_supportContact;
    SwitchState m_state;
    std::string m_gameDir;
    std::optional<std::string> m_startupNotice;
    bool m_cleanUpInBackground = false;
    CleanUpThread m_cleanUpThread;
};

// The tray tooltip at start-up: "pure" when the pure set is installed, "unpure" otherwise.
std::string startupTooltip(const SwitchState& state);
// The tray tooltip after a switch command: the set its view shows ("Pure" or "Unpure").
std::string tooltipFor(ScriptSet view);

}  // namespace switcher
