// One switch of all three scripts and the state line, against copying the same four files with
// no safety at all (std::filesystem::copy_file over the targets, the state file rewritten in
// place, no flush to the disk, no way back). Both run in the same folder layout on the same
// disk, at three script sizes. Run by ./bench, which prints the ratio of the two.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/native_file_system.h"
#include "platform/testing/temp_folder.h"
#include "switcher/core/switcher.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kKilobyte = std::size_t{1} << 10;
constexpr std::size_t kMegabyte = std::size_t{1} << 20;

// A Mods folder whose six scripts are `size` bytes each, both expansions ticked.
void LayOut(const platform::testing::TempWorkingFolder& folder, std::size_t size) {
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

void BM_Switch(benchmark::State& state, std::size_t size) {
    platform::testing::TempWorkingFolder folder;
    LayOut(folder, size);
    platform::NativeFileSystem files;
    switcher::Switcher switcher(files, "");
    bool pure = true;
    for (auto _ : state) {
        SettleDisk(state);
        const switcher::SwitchResult result =
            pure ? switcher.SwitchToUnpure() : switcher.SwitchToPure();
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
    platform::testing::TempWorkingFolder folder;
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

// A typical script is a kilobyte or a few; the larger ones show the cost per byte. Each pair
// runs with the same counts, so both sides see the same disk; ./bench interleaves the
// repetitions at random and takes the medians.
BENCHMARK_CAPTURE(BM_Switch, 1KB, kKilobyte)
    ->Iterations(200)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RawCopy, 1KB, kKilobyte)
    ->Iterations(200)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Switch, 1MB, kMegabyte)
    ->Iterations(50)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RawCopy, 1MB, kMegabyte)
    ->Iterations(50)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);
// Laying out 900 MB of scripts takes longer than a switch: few repetitions of a few switches.
BENCHMARK_CAPTURE(BM_Switch, 100MB, 100 * kMegabyte)
    ->Iterations(3)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawCopy, 100MB, 100 * kMegabyte)
    ->Iterations(3)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
