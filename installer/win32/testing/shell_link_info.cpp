// shell_link_info.exe <shortcut.lnk>: what a shell link holds, as the shell reads it, for
// setup_e2e.sh: the lines "target <path>", "folder <path>" and "description <text>". Exit
// status 1 when the file is no shell link.
#include <cstdio>

#include "installer/win32/testing/shell_link_reader.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: shell_link_info.exe <shortcut.lnk>\n", stderr);
        return 2;
    }
    const auto fields = installer::win32::test_support::readShellLink(argv[1]);
    if (!fields) {
        std::fprintf(stderr, "%s is no shell link\n", argv[1]);
        return 1;
    }
    std::printf("target %s\nfolder %s\ndescription %s\n", fields->target.c_str(),
                fields->workingFolder.c_str(), fields->description.c_str());
    return 0;
}
