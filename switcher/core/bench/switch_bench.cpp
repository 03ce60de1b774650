// One switch of all three scripts, against copying the same files with no safety at all
// (truncate-and-write in place, no flush to the disk, no way back). Run by tools/bench.sh.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/native_file_system.h"
#include "platform/testing/temp_folder.h"
#include "switcher/core/switcher.h"

namespace {

namespace fs = std::filesystem;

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

void BM_Switch(benchmark::State& state) {
    platform::testing::TempWorkingFolder folder;
    LayOut(folder, static_cast<std::size_t>(state.range(0)));
    platform::NativeFileSystem files;
    switcher::Switcher switcher(files, "");
    bool pure = true;
    for (auto _ : state) {
        const switcher::SwitchResult result =
            pure ? switcher.SwitchToUnpure() : switcher.SwitchToPure();
        if (!result.switched) {
            state.SkipWithError("switch failed");
            break;
        }
        pure = !pure;
    }
    state.SetBytesProcessed(state.iterations() * 3 * state.range(0));
}

void BM_UnsafeCopy(benchmark::State& state) {
    platform::testing::TempWorkingFolder folder;
    LayOut(folder, static_cast<std::size_t>(state.range(0)));
    bool pure = true;
    for (auto _ : state) {
        const char* prefix = pure ? "cons/un" : "cons/pure";
        fs::copy_file(std::string(prefix) + "bf.con", "bf1942/init.con",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(std::string(prefix) + "x1.con", "xpack1/init.con",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(std::string(prefix) + "x2.con", "xpack2/init.con",
                      fs::copy_options::overwrite_existing);
        std::ofstream("cons/stat.inf", std::ios::binary | std::ios::trunc)
            << (pure ? "111\r\n" : "011\r\n");
        pure = !pure;
    }
    state.SetBytesProcessed(state.iterations() * 3 * state.range(0));
}

// A typical script is a few kilobytes; the large one shows the cost per byte.
BENCHMARK(BM_Switch)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnsafeCopy)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
