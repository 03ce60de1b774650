#pragma once

#ifndef _WIN32

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace platform::testing {

// Runs `body` in a child process, which shares the test's files and working directory, and
// returns the child's exit status: 0 when `body` returned, 1 when it threw, -1 when the child
// did not exit normally. For tests of what a process leaves behind when it is killed.
inline int exitStatusOfChild(const std::function<void()>& body) {
    (void)std::fflush(nullptr);  // what the test printed is not printed twice
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            body();
        } catch (...) {
            std::_Exit(1);
        }
        std::_Exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace platform::testing

#endif
