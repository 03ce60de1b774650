#pragma once

#ifndef _WIN32

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace files::test_support {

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

// Runs `body` in a child process that SIGALRM ends after `seconds`, and returns the text
// `body` returned; nothing when the child did not finish in time, crashed or threw. For tests
// of operations that must never hang: a hang fails the test instead of stopping the suite.
inline std::optional<std::string> resultOfChild(const std::function<std::string()>& body,
                                                unsigned seconds) {
    std::array<int, 2> channel{};
    if (::pipe(channel.data()) != 0) {
        return std::nullopt;
    }
    (void)std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(seconds);
        int status = 0;
        try {
            const std::string text = body();
            std::string_view rest = text;
            while (!rest.empty()) {
                const ssize_t written = ::write(channel[1], rest.data(), rest.size());
                if (written <= 0) {
                    std::_Exit(1);
                }
                rest.remove_prefix(static_cast<std::size_t>(written));
            }
        } catch (...) {
            status = 1;
        }
        std::_Exit(status);
    }
    ::close(channel[1]);
    std::string result;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = ::read(channel[0], buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        result.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return result;
}

}  // namespace files::test_support

#endif
