// One switch of all three scripts and the state line, against copying the same four files with
// no safety at all (std::filesystem::copy_file over the targets, the state file rewritten in
// place, no flush to the disk, no way back). Both run in the same folder layout on the same
// disk, at three script sizes. Run by ./bench, which prints the ratio of the two.
//
// A third side shows what the disk's flushes cost by themselves: the same four files replaced
// durably with nothing else, in plain POSIX calls (each new file written beside its target,
// all flushed together, renamed, the four folders flushed together), without the switch's
// path lookup, journal or way back.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "files/native_file_system.h"
#include "files/redo_record.h"
#include "files/testing/temp_folder.h"
#include "switcher/core/switcher.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kKilobyte = std::size_t{1} << 10;
constexpr std::size_t kMegabyte = std::size_t{1} << 20;

// A Mods folder whose six scripts are `size` bytes each, both expansions ticked.
void LayOut(const files::test_support::TempWorkingFolder& folder, std::size_t size) {
    const std::string content(size, 'x');
    for (const char* script :
         {"purebf.con", "purex1.con", "purex2.con", "unbf.con", "unx1.con", "unx2.con"}) {
        folder.writeFile(std::string("cons/") + script, content);
    }
    for (const char* game : {"bf1942", "xpack1", "xpack2"}) {
        folder.writeFile(std::string(game) + "/init.con", content);
    }
    folder.writeFile("cons/stat.inf", "011\r\n");
}

// Each timed step starts with nothing waiting to be written: what the step before left in the
// page cache is written out, untimed, so that neither side pays for the other's writes.
void SettleDisk(benchmark::State& state) {
    state.PauseTiming();
    ::sync();
    state.ResumeTiming();
}

// What the player waits for: from the click until every file holds the new set. The switch's
// clean-up (flushing the folders, deleting the kept versions and the journal) goes on on its
// own thread, as in the program, and is waited for untimed before the next switch; with
// `withCleanUp`, the wait for it is timed too.
void BM_Switch(benchmark::State& state, std::size_t size, bool withCleanUp) {
    files::test_support::TempWorkingFolder folder;
    LayOut(folder, size);
    files::NativeFileSystem files;
    switcher::Switcher switcher(files, "");
    switcher.cleanUpInBackground();
    bool pure = true;
    for (auto _ : state) {
        if (withCleanUp) {
            switcher.finishPendingWork();
        }
        state.PauseTiming();
        switcher.finishPendingWork();
        state.ResumeTiming();
        SettleDisk(state);
        const switcher::SwitchResult result =
            pure ? switcher.switchToUnpure() : switcher.switchToPure();
        if (!result.switched) {
            state.SkipWithError("switch failed");
            break;
        }
        pure = !pure;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 3 *
                            static_cast<std::int64_t>(size));
}

void BM_RawCopy(benchmark::State& state, std::size_t size) {
    files::test_support::TempWorkingFolder folder;
    LayOut(folder, size);
    bool pure = true;
    for (auto _ : state) {
        SettleDisk(state);
        const std::string prefix = pure ? "cons/un" : "cons/pure";
        fs::copy_file(prefix + "bf.con", "bf1942/init.con", fs::copy_options::overwrite_existing);
        fs::copy_file(prefix + "x1.con", "xpack1/init.con", fs::copy_options::overwrite_existing);
        fs::copy_file(prefix + "x2.con", "xpack2/init.con", fs::copy_options::overwrite_existing);
        std::ofstream("cons/stat.inf", std::ios::binary | std::ios::trunc)
            << (pure ? "111\r\n" : "011\r\n");
        pure = !pure;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 3 *
                            static_cast<std::int64_t>(size));
}

// open(2) of an existing file or folder (no mode argument).
int OpenExisting(const std::string& path, int flags) {
    return ::open(path.c_str(), flags);  // NOLINT(cppcoreguidelines-pro-type-vararg): POSIX
}

// Calls `wait(i)` for i in [0, count) on threads of their own, all at the same time.
template <typename Wait>
void WaitForAll(int count, Wait wait) {
    std::vector<std::thread> threads;
    for (int i = 1; i < count; ++i) {
        threads.emplace_back(wait, i);
    }
    wait(0);
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void BM_DurableCopy(benchmark::State& state, std::size_t size) {
    files::test_support::TempWorkingFolder folder;
    LayOut(folder, size);
    const std::array<std::string, 4> targets = {"bf1942/init.con", "xpack1/init.con",
                                                "xpack2/init.con", "cons/stat.inf"};
    const std::array<std::string, 4> folders = {"bf1942", "xpack1", "xpack2", "cons"};
    bool pure = true;
    for (auto _ : state) {
        SettleDisk(state);
        const std::string prefix = pure ? "cons/un" : "cons/pure";
        const std::array<std::string, 4> sources = {prefix + "bf.con", prefix + "x1.con",
                                                    prefix + "x2.con", ""};
        std::array<int, 4> fds{};
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const std::string temp = targets.at(i) + ".new";
            if (sources.at(i).empty()) {
                std::ofstream(temp, std::ios::binary) << (pure ? "111\r\n" : "011\r\n");
            } else {
                fs::copy_file(sources.at(i), temp, fs::copy_options::overwrite_existing);
            }
            fds.at(i) = OpenExisting(temp, O_RDONLY);
            ::sync_file_range(fds.at(i), 0, 0, SYNC_FILE_RANGE_WRITE);
        }
        WaitForAll(4, [&](int i) { ::fdatasync(fds.at(static_cast<std::size_t>(i))); });
        for (std::size_t i = 0; i < targets.size(); ++i) {
            ::close(fds.at(i));
            fs::rename(targets.at(i) + ".new", targets.at(i));
        }
        WaitForAll(4, [&](int i) {
            const int fd =
                OpenExisting(folders.at(static_cast<std::size_t>(i)), O_RDONLY | O_DIRECTORY);
            ::fsync(fd);
            ::close(fd);
        });
        pure = !pure;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 3 *
                            static_cast<std::int64_t>(size));
}

// The floor of any switch that lasts through a power cut: one 4 KB write into a file and one
// fdatasync of it, in the same folder layout.
void BM_OneFlush(benchmark::State& state) {
    files::test_support::TempWorkingFolder folder;
    LayOut(folder, kKilobyte);
    const int fd = OpenExisting("cons/stat.inf", O_WRONLY);
    const std::string block(4 * kKilobyte, 'x');
    for (auto _ : state) {
        SettleDisk(state);
        if (::pwrite(fd, block.data(), block.size(), 0) != static_cast<ssize_t>(block.size()) ||
            ::fdatasync(fd) != 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
    ::close(fd);
}

// What a check box costs: the state line written over cons\stat.inf (replaceFile(): staged,
// flushed, renamed, the folder flushed), against the same floor.
void BM_FlagWrite(benchmark::State& state) {
    files::test_support::TempWorkingFolder folder;
    LayOut(folder, kKilobyte);
    files::NativeFileSystem files;
    bool ticked = true;
    for (auto _ : state) {
        SettleDisk(state);
        files::replaceFile(files, "cons\\stat.inf", ticked ? "011\r\n" : "010\r\n");
        ticked = !ticked;
    }
}

// The write a switch answers after, by itself: a record of a 1 KB switch written in place into
// the record's file and flushed (FileSystem::rewriteInPlace()).
void BM_RecordWrite(benchmark::State& state) {
    files::test_support::TempWorkingFolder folder;
    LayOut(folder, kKilobyte);
    folder.writeFile("cons/switch.rec", std::string(files::redo_record::kRecordFileSize, '\0'));
    files::NativeFileSystem files;
    const std::string record(3 * kKilobyte + 600, 'r');
    for (auto _ : state) {
        SettleDisk(state);
        if (!files.rewriteInPlace("cons\\switch.rec", record)) {
            state.SkipWithError("no record file");
            break;
        }
    }
}

// A typical script is a kilobyte or a few; the larger ones show the cost per byte. Each pair
// runs with the same counts, so both sides see the same disk; ./bench interleaves the
// repetitions at random and takes the medians. The disk is shared with whatever else the
// machine does, so the small sizes run as many short repetitions: a burst of someone else's
// writes then spoils a few of them on either side, not the median.
BENCHMARK_CAPTURE(BM_Switch, 1KB, kKilobyte, false)
    ->Iterations(100)
    ->Repetitions(15)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Switch, 1KBWithCleanUp, kKilobyte, true)
    ->Iterations(100)
    ->Repetitions(15)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RawCopy, 1KB, kKilobyte)
    ->Iterations(100)
    ->Repetitions(15)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DurableCopy, 1KB, kKilobyte)
    ->Iterations(100)
    ->Repetitions(15)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneFlush)->Iterations(100)->Repetitions(15)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlagWrite)->Iterations(100)->Repetitions(15)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordWrite)->Iterations(100)->Repetitions(15)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Switch, 1MB, kMegabyte, false)
    ->Iterations(25)
    ->Repetitions(15)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RawCopy, 1MB, kMegabyte)
    ->Iterations(25)
    ->Repetitions(15)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DurableCopy, 1MB, kMegabyte)
    ->Iterations(25)
    ->Repetitions(15)
    ->Unit(benchmark::kMicrosecond);
// Laying out 900 MB of scripts takes longer than a switch: few repetitions of a few switches.
BENCHMARK_CAPTURE(BM_Switch, 100MB, 100 * kMegabyte, false)
    ->Iterations(3)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawCopy, 100MB, 100 * kMegabyte)
    ->Iterations(3)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DurableCopy, 100MB, 100 * kMegabyte)
    ->Iterations(3)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
