// A start of the switcher ends a switch cut short while another process swaps the base game's
// folder for a link to a folder outside the game and back, as fast as it can (an atomic
// exchange of the two names in a loop), as an ordinary user who may write in Mods could. The
// folder outside holds an init.con and files under the very names the switch staged, planted
// by someone who can list the game's folder. Whatever the recovery does, nothing outside
// changes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>  // renameat2
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <thread>

#include "files/native_file_system.h"
#include "files/testing/child_process.h"
#include "files/testing/faulty_file_system.h"
#include "switcher/core/switcher.h"
#include "switcher/core/testing/mods_folder.h"

namespace {

namespace fs = std::filesystem;
using files::test_support::FaultyFileSystem;
using Operation = FaultyFileSystem::Operation;

// Every file of a folder and its bytes.
std::map<std::string, std::string> contentOf(const files::test_support::TempWorkingFolder& folder,
                                             const std::string& relative) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path() / relative)) {
        const std::string name = entry.path().filename().string();
        std::string file = relative;
        file += '/';
        file += name;
        files[name] = entry.is_symlink() ? "<link>" : folder.readFile(file);
    }
    return files;
}

// Swaps two names again and again until told to stop.
class Exchanger final {
  public:
    Exchanger(std::string first, std::string second)
        : m_first(std::move(first)), m_second(std::move(second)), m_thread([this] { run(); }) {}
    Exchanger(const Exchanger&) = delete;
    Exchanger& operator=(const Exchanger&) = delete;
    // Stops, with the names as they were at the start.
    ~Exchanger() {
        m_stop = true;
        m_thread.join();
        if (m_exchanges % 2 != 0) {
            exchange();
        }
    }
    long exchanges() const { return m_exchanges; }

  private:
    bool exchange() {
        return ::renameat2(AT_FDCWD, m_first.c_str(), AT_FDCWD, m_second.c_str(),
                           RENAME_EXCHANGE) == 0;
    }
    void run() {
        while (!m_stop) {
            if (exchange()) {
                ++m_exchanges;
            }
        }
    }

    std::string m_first;
    std::string m_second;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_exchanges{0};
    std::thread m_thread;
};

// The switch is cut short at each of these steps: with the journal placed and nothing
// replaced, with the base game's script replaced, and with everything replaced.
struct CutCase {
    const char* name;
    Operation operation;  // the switch is killed before the `nth` call of it
    int nth;
};

void PrintTo(const CutCase& cut, std::ostream* out) {
    *out << cut.name;
}

class FolderSwappedForALink : public ::testing::TestWithParam<CutCase> {};

TEST_P(FolderSwappedForALink, AtAnyMomentOfARecoveryReachesNothingOutside) {
    constexpr int kRounds = 40;
    long exchanges = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        switcher::test_support::ModsFolder mods("011\r\n");
        const int status = files::test_support::exitStatusOfChild([&] {
            mods.files.killOn(GetParam().operation, GetParam().nth);
            switcher::Switcher killed(mods.files, "support");
            killed.switchToUnpure();
        });
        ASSERT_EQ(status, FaultyFileSystem::kKilledExitStatus);
        // Outside: the base game's folder as it is now, names and all, with files of its own.
        fs::create_directory(mods.folder.path() / "outside");
        for (const fs::directory_entry& entry :
             fs::directory_iterator(mods.folder.path() / "bf1942")) {
            mods.folder.writeFile("outside/" + entry.path().filename().string(), "not the game's");
        }
        fs::create_directory_symlink(mods.folder.path() / "outside", mods.folder.path() / "link");
        const std::map<std::string, std::string> before = contentOf(mods.folder, "outside");
        {
            const Exchanger swapping("bf1942", "link");
            files::NativeFileSystem files;
            switcher::Switcher nextStart(files, "support");
            try {
                nextStart.readStartupFiles();
            } catch (const files::RuntimeError&) {
                // A start that finds no folder of the game's fails; that is not the question.
            }
            exchanges += swapping.exchanges();
        }
        ASSERT_TRUE(fs::is_directory(fs::symlink_status(mods.folder.path() / "bf1942")));
        EXPECT_EQ(contentOf(mods.folder, "outside"), before);
    }
    EXPECT_GT(exchanges, kRounds);  // the folder was swapped while recoveries ran
}

INSTANTIATE_TEST_SUITE_P(
    CutShort, FolderSwappedForALink,
    ::testing::Values(CutCase{"WithTheJournalPlaced", Operation::MoveOver, 2},
                      CutCase{"WithTheBaseScriptReplaced", Operation::MoveOver, 3},
                      CutCase{"WithEveryFileReplaced", Operation::FlushFolders, 1}),
    [](const ::testing::TestParamInfo<CutCase>& row) { return std::string(row.param.name); });

}  // namespace
