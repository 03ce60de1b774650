// One deployment of the ten shipped files into a game folder, as setup's Copy button does it,
// against copying the same ten files with std::filesystem::copy_file. The data folder is a copy
// of the distribution's (KORDEX_BENCH_DATA_DIR: the switcher itself, stripped as players get it,
// the sample scripts, the state and settings files, the readme). Run by ./bench, which prints the
// ratio of the two.
//
// A third side shows what the disk's flushes cost by themselves: the same ten files put in place
// durably with nothing else, in plain POSIX calls (each written beside its target, all flushed
// together, renamed in the order of the table, the two folders flushed together), without the
// installer's look-ups, lock, decisions or clean-up of an interrupted run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/native_file_system.h"
#include "files/testing/slashed_path.h"
#include "files/testing/temp_folder.h"
#include "installer/core/deployment.h"

namespace {

namespace fs = std::filesystem;

using files::test_support::slashed;

// The installer's working directory: a copy of the distribution's data folder, and a game
// folder with an empty Mods folder.
class InstallerFolder final {
  public:
    InstallerFolder() {
        fs::copy(KORDEX_BENCH_DATA_DIR, m_folder.path() / "data", fs::copy_options::recursive);
        m_folder.makeFolder("game/Mods");
    }

    std::string gameFolder() const { return (m_folder.path() / "game").string(); }

    // Back to a game that has never been installed, untimed, with nothing left to write.
    void resetGame(benchmark::State& state) const {
        state.PauseTiming();
        fs::remove_all(m_folder.path() / "game/Mods");
        m_folder.makeFolder("game/Mods");
        ::sync();
        state.ResumeTiming();
    }

    std::int64_t shippedBytes() const {
        std::uintmax_t total = 0;
        for (const installer::CopyRow& row : installer::copyTable()) {
            total += fs::file_size(m_folder.path() / slashed(row.source));
        }
        return static_cast<std::int64_t>(total);
    }

  private:
    files::test_support::TempWorkingFolder m_folder;
};

void BM_DeployFiles(benchmark::State& state) {
    const InstallerFolder folder;
    files::NativeFileSystem files;
    for (auto _ : state) {
        folder.resetGame(state);
        if (installer::deployFiles(files, folder.gameFolder()).has_value()) {
            state.SkipWithError("deployment failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * folder.shippedBytes());
}

void BM_RawCopyOfTheTenFiles(benchmark::State& state) {
    const InstallerFolder folder;
    const fs::path mods = fs::path(folder.gameFolder()) / "Mods";
    for (auto _ : state) {
        folder.resetGame(state);
        fs::create_directory(mods / "cons");
        for (const installer::CopyRow& row : installer::copyTable()) {
            // "\mods\cons\stat.inf" -> "cons/stat.inf" in the Mods folder.
            const std::string target =
                slashed(row.targetSuffix).substr(std::string("/mods/").size());
            fs::copy_file(slashed(row.source), mods / target, fs::copy_options::overwrite_existing);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * folder.shippedBytes());
}

// open(2) of an existing file or folder (no mode argument).
int OpenExisting(const fs::path& path, int flags) {
    return ::open(path.c_str(), flags);  // NOLINT(cppcoreguidelines-pro-type-vararg): POSIX
}

// Calls `wait(i)` for i in [0, count) on threads of their own, all at the same time.
template <typename Wait>
void WaitForAll(std::size_t count, Wait wait) {
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < count; ++i) {
        threads.emplace_back(wait, i);
    }
    wait(0);
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void BM_DurableCopyOfTheTenFiles(benchmark::State& state) {
    const InstallerFolder folder;
    const fs::path mods = fs::path(folder.gameFolder()) / "Mods";
    const std::vector<installer::CopyRow>& table = installer::copyTable();
    const std::array<fs::path, 2> folders = {mods, mods / "cons"};
    for (auto _ : state) {
        folder.resetGame(state);
        fs::create_directory(mods / "cons");
        std::vector<fs::path> targets;
        std::vector<int> fds;
        for (const installer::CopyRow& row : table) {
            targets.push_back(mods /
                              slashed(row.targetSuffix).substr(std::string("/mods/").size()));
            fs::path staged = targets.back();
            staged += ".new";
            fs::copy_file(slashed(row.source), staged);
            fds.push_back(OpenExisting(staged, O_RDONLY));
            ::sync_file_range(fds.back(), 0, 0, SYNC_FILE_RANGE_WRITE);
        }
        WaitForAll(fds.size(), [&](std::size_t i) { ::fdatasync(fds.at(i)); });
        for (std::size_t i = 0; i < targets.size(); ++i) {
            ::close(fds.at(i));
            fs::path staged = targets.at(i);
            staged += ".new";
            fs::rename(staged, targets.at(i));
        }
        WaitForAll(folders.size(), [&](std::size_t i) {
            const int fd = OpenExisting(folders.at(i), O_RDONLY | O_DIRECTORY);
            ::fsync(fd);
            ::close(fd);
        });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * folder.shippedBytes());
}

// Many short repetitions, which ./bench interleaves at random: the disk is shared with whatever
// else the machine does, and a burst of someone else's writes then spoils a few repetitions on
// either side, not the medians.
BENCHMARK(BM_DeployFiles)->Iterations(20)->Repetitions(21)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCopyOfTheTenFiles)->Iterations(20)->Repetitions(21)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DurableCopyOfTheTenFiles)
    ->Iterations(20)
    ->Repetitions(21)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
