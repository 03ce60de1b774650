#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "switcher/core/switch_state.h"

namespace switcher {

class Switcher;

// What the program's arguments ask for. Without arguments (or with arguments the switcher does
// not know, which the toolkit may take) it runs as usual, in the notification area.
struct CommandLine {
    enum class Action { Run, Switch, Help, Invalid };
    Action action = Action::Run;
    ScriptSet set = ScriptSet::Pure;  // for Switch
};

// Reads the arguments after the program's name: "--switch pure" or "--switch torvane" (also
// "/switch", the Windows spelling, and the set in any case) switches without a window;
// "--help" (also "-h" and "/?") asks for the usage; "--switch" with no set or another one is
// Invalid.
CommandLine parseCommandLine(const std::vector<std::string_view>& arguments);

// The usage text, for --help and for a switch asked for wrongly, with the program's name and
// the spelling of its platform: "kordex" and "--switch", or "kordex.exe" and "/switch".
struct UsageSpelling {
    std::string_view program;
    std::string_view switchOption;
};
inline constexpr UsageSpelling kLinuxUsage{"kordex", "--switch"};
inline constexpr UsageSpelling kWindowsUsage{"kordex.exe", "/switch"};
std::string usageText(const UsageSpelling& spelling);

// A switch asked for on the command line: the same switch as the popup menu's, in the working
// folder and under the same lock. `message` is what the menu would show (nothing when the
// switch went through), and `exitStatus` is 0 when the asked-for set is installed, also when
// it already was, and 1 otherwise.
struct CommandLineSwitch {
    std::optional<std::string> message;
    int exitStatus = 1;
};
CommandLineSwitch switchFromCommandLine(Switcher& switcher, ScriptSet set);

// The exit status of a usage error (an Invalid command line).
inline constexpr int kUsageExitStatus = 2;

}  // namespace switcher
