#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/testing/model_file_system.h"

namespace files::test_support {

// Every disk a power cut could leave while an operation runs on a ModelFileSystem: at the start
// and after each call that changes the files or what lasts of them, each choice of the changes
// not yet made to last that reached the disk (ModelFileSystem::forEachCrashState). The same
// disk seen at several moments is kept once, with the first and the last moment it was seen at.
class CrashExplorer final {
  public:
    struct State {
        ModelTree disk;
        std::size_t firstMoment = 0;
        std::size_t lastMoment = 0;
        // A moment and a choice of the pending changes that leave it: the first and the last
        // seen.
        std::string firstSeen;
        std::string lastSeen;
    };

    // Looks at `files` from now on (as its observer) until destroyed; now is moment 0.
    // `choicesPerMoment`: how many choices to look at, at most, at a moment that allows more;
    // those are drawn from a generator seeded with `seed`, so every run sees the same.
    CrashExplorer(ModelFileSystem& files, std::size_t choicesPerMoment, std::uint32_t seed = 1942);
    ~CrashExplorer();
    CrashExplorer(const CrashExplorer&) = delete;
    CrashExplorer& operator=(const CrashExplorer&) = delete;
    CrashExplorer(CrashExplorer&&) = delete;
    CrashExplorer& operator=(CrashExplorer&&) = delete;

    // The latest moment: 0 before the first change, then one more after each changing call.
    std::size_t moment() const;
    // The crash states looked at, each counted at every moment it was seen at.
    std::size_t choicesSeen() const { return m_choicesSeen; }
    // The moments that allowed more choices than were looked at.
    std::size_t sampledMoments() const { return m_sampledMoments; }
    // Every different disk, in the order first seen. For after the operation.
    const std::vector<State>& states() const { return m_states; }
    // "after call 3 (moveOver bf1942\init.con)", or "before the first call" for moment 0.
    std::string momentName(std::size_t moment) const;

  private:
    void look(std::string_view call);

    ModelFileSystem& m_files;
    std::size_t m_choicesPerMoment;
    std::mt19937 m_random;
    std::size_t m_firstCall;  // the file system's changing calls before moment 0
    std::vector<std::string> m_calls;
    std::size_t m_choicesSeen = 0;
    std::size_t m_sampledMoments = 0;
    std::vector<State> m_states;
    std::unordered_map<std::string, std::size_t> m_stateOfKey;
};

}  // namespace files::test_support
