// switch_cut_short.exe <call>: run in a game's Mods folder, a switch to the Torvane set whose
// process ends at its <call>th file call, at once and without any clean-up, as a process that
// is killed there; what it leaves is what the next program to run must end. With
// "replace:<n>" instead, it ends before the switch's <n>th replacement of a file (its
// moveOver), whatever calls come before. For the end-to-end tests of the real programs
// (kordex_e2e.sh, setup_e2e.sh).
//
// Exit status: 137 when the switch was cut short, 0 when it got through first, 1 when it
// failed, 2 for a wrong command line.
#include <cstdlib>
#include <string>

#include "files/testing/faulty_file_system.h"
#include "switcher/core/switcher.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::string argument = argv[1];
    const std::string replace = "replace:";
    const bool byReplacement = argument.rfind(replace, 0) == 0;
    // NOLINTNEXTLINE(cert-err34-c): a test tool's own argument
    const int call = std::atoi(argument.c_str() + (byReplacement ? replace.size() : 0));
    if (call < 1) {
        return 2;
    }
    files::test_support::FaultyFileSystem files;
    if (byReplacement) {
        files.killOn(files::test_support::FaultyFileSystem::Operation::MoveOver, call);
    } else {
        files.killAtCall(call);
    }
    switcher::Switcher switcher(files, "");
    return switcher.switchToUnpure().switched ? 0 : 1;
}
