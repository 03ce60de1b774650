/*
 * Collects, without repeats, the disks a crash could leave at each step of an operation. The
 * constructor looks once at the files as they are, then the observer runs look() for each call
 * reported, which files every crash state under its key. The destructor takes off the observer,
 * which captures `this`, so the file system must outlive this object.
 */
#include "files/testing/crash_explorer.h"

#include <utility>

namespace files::test_support {

CrashExplorer::CrashExplorer(ModelFileSystem& files, std::size_t choicesPerMoment,
                             std::uint32_t seed)
    : m_files(files),
      m_choicesPerMoment(choicesPerMoment),
      m_random(seed),
      m_firstCall(files.changingCalls()) {
    // Moment 0 gets an empty call name, so that m_calls[n] names the call that led to moment n.
    look({});
    m_files.setObserver([this](std::string_view call) { look(call); });
}

CrashExplorer::~CrashExplorer() {
    m_files.setObserver({});
}

std::size_t CrashExplorer::moment() const {
    return m_files.changingCalls() - m_firstCall;
}

std::string CrashExplorer::momentName(std::size_t moment) const {
    if (moment == 0) {
        return "before the first call";
    }
    return "after call " + std::to_string(moment) + " (" + m_calls.at(moment) + ")";
}

void CrashExplorer::look(std::string_view call) {
    m_calls.emplace_back(call);
    const std::size_t now = m_calls.size() - 1;
    if (m_files.crashChoices() > m_choicesPerMoment) {
        ++m_sampledMoments;
    }
    m_files.forEachCrashState(
        m_choicesPerMoment, m_random, [&](const ModelTree& disk, const std::string& reached) {
            ++m_choicesSeen;
            std::string key = disk.key();
            // The size offered is the index push_back gives a new disk below; a known key keeps
            // its old one.
            const auto [at, isNew] = m_stateOfKey.try_emplace(std::move(key), m_states.size());
            std::string seen = momentName(now) + ", " + reached;
            if (isNew) {
                m_states.push_back(State{disk, now, now, seen, seen});
            } else {
                m_states[at->second].lastMoment = now;
                m_states[at->second].lastSeen = std::move(seen);
            }
        });
}

}  // namespace files::test_support
