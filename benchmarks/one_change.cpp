// One change made once, for a system-call trace (benchmarks/trace.sh runs it under strace):
//
//   one_change deploy GAME_FOLDER   in the installer's folder (beside its data folder): one
//                                   deployment of the ten files into GAME_FOLDER, as setup's
//                                   Copy button makes it
//   one_change switch               in a game's Mods folder: one switch to the unpure set, its
//                                   clean-up on a thread of its own, as kordex makes it
//
// It writes "start" to standard output before the change, "answer" once the player would have
// the answer, and for a switch "cleaned up" once the clean-up is done, so that the trace shows
// which calls come before the answer. The exit status is 1 when the change failed.
#include <unistd.h>

#include <cstddef>
#include <span>
#include <string_view>

#include "files/native_file_system.h"
#include "installer/core/deployment.h"
#include "switcher/core/switcher.h"

namespace {

void mark(std::string_view line) {
    if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) {
        ::_exit(2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::span<char*> args(argv, static_cast<std::size_t>(argc));
    const std::string_view change = args.size() > 1 ? args[1] : "";
    files::NativeFileSystem files;
    if (change == "deploy" && args.size() == 3) {
        mark("start\n");
        const bool failed = installer::deployFiles(files, args[2]).has_value();
        mark("answer\n");
        return failed ? 1 : 0;
    }
    if (change == "switch" && args.size() == 2) {
        switcher::Switcher switcher(files, "");
        switcher.cleanUpInBackground();
        mark("start\n");
        const bool switched = switcher.switchToUnpure().switched;
        mark("answer\n");
        switcher.finishPendingWork();
        mark("cleaned up\n");
        return switched ? 0 : 1;
    }
    mark("usage: one_change deploy GAME_FOLDER | one_change switch\n");
    return 2;
}
