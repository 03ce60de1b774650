/*
 * Turns the program's arguments into an action and carries out a switch without a window.
 * parseCommandLine() only decides what is asked for, and switchFromCommandLine() does it on a
 * Switcher and returns a message with an exit code. usageText() builds the help from the spelling
 * its caller prefers.
 */
#include "switcher/core/command_line.h"

#include <algorithm>
#include <cctype>

#include "switcher/core/switcher.h"

namespace switcher {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // tolower() is undefined for negative values other than EOF, which a plain char above 127
        // may be, hence the casts.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool isOneOf(std::string_view argument, std::initializer_list<std::string_view> spellings) {
    return std::any_of(spellings.begin(), spellings.end(),
                       [argument](std::string_view spelling) { return argument == spelling; });
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string_view>& arguments) {
    // The first argument recognised decides and the rest is not looked at: "--switch pure --help"
    // switches. Unknown arguments before it are skipped.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (isOneOf(argument, {"--help", "-h", "/?"})) {
            return {CommandLine::Action::Help};
        }
        if (!isOneOf(argument, {"--switch", "/switch"})) {
            continue;
        }
        if (i + 1 < arguments.size()) {
            const std::string_view set = arguments[i + 1];
            if (equalsIgnoringCase(set, "pure")) {
                return {CommandLine::Action::Switch, ScriptSet::Pure};
            }
            if (equalsIgnoringCase(set, "torvane")) {
                return {CommandLine::Action::Switch, ScriptSet::Unpure};
            }
        }
        // Reached when the set is missing or unknown; the option itself is matched exactly, the
        // set in any case.
        return {CommandLine::Action::Invalid};
    }
    return {};
}

std::string usageText(const UsageSpelling& spelling) {
    const std::string program(spelling.program);
    const std::string option(spelling.switchOption);
    const std::string other = option == "--switch" ? "/switch" : "--switch";
    return "Usage: " + program + " [" + option +
           " pure|torvane]\n"
           "\n"
           "Without arguments the switcher starts in the notification area. Started in the\n"
           "game's Mods folder, \"" +
           option + " pure\" or \"" + option + " torvane\" (also \"" + other +
           "\")\ninstalls that set of scripts without a window, as the tray's menu does, and "
           "ends:\n"
           "with 0 when the set is installed, also when it already was, 1 otherwise, and 2\n"
           "for a set it does not know.";
}

CommandLineSwitch switchFromCommandLine(Switcher& switcher, ScriptSet set) {
    // As a start of the program would: what a killed run left is cleaned up first. A journal
    // set aside is told instead of switching, as the menu's switch answers one.
    switcher.endEarlierRuns();
    if (switcher.startupNotice()) {
        return {switcher.startupNotice(), 1};
    }
    const SwitchResult result =
        set == ScriptSet::Pure ? switcher.switchToPure() : switcher.switchToUnpure();
    // The code follows the state afterwards, not whether files were switched, so asking for the
    // set already installed also gives 0.
    const bool installed = modeIsKnown(switcher.state().ModeFlag) && result.view == set;
    return {result.message, installed ? 0 : 1};
}

}  // namespace switcher
