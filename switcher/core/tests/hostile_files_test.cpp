// cons\stat.inf or cons\settings.ini replaced by what a player's folder may hold instead of a
// small text file: a FIFO, a device, a link to /dev/zero, a socket, a folder, files of
// gigabytes, megabytes of bare CRs, NUL bytes. Start-up and a switch must neither hang nor
// abort nor use much memory, and must take the error path that fits. Each row runs in a child
// process, which SIGALRM ends if it hangs, and which measures its own peak memory.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "files/runtime_error.h"
#include "files/testing/case_name.h"
#include "switcher/core/messages.h"
#include "switcher/core/testing/mods_folder.h"

#ifndef _WIN32
#include "files/testing/child_process.h"
#include "files/testing/hostile_files.h"
#endif

namespace switcher {
namespace {

namespace fs = std::filesystem;
namespace error_number = files::error_number;
using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL
using test_support::State;

// How much more memory than at its start a row's child process may use at its peak. Reading
// whole files of the sizes below would take from 64 MiB to several GiB.
constexpr long kMemoryBoundKiB = 32L * 1024;
// How long a row may take before its child is ended as hung.
constexpr unsigned kHangSeconds = 120;

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kTwoGiB = std::size_t{2} << 30;

enum class Which { StateFile, SettingsFile, Journal };

struct HostileCase {
    const char* name;
    Which file;
    // Replaces the file at the given path; false when it cannot be made here.
    std::function<bool(const fs::path&)> make;
    // Start-up: the error number (0 for none), the state, whether the game folder is asked
    // for, and the game folder's length.
    int errorNumber = 0;
    SwitchState state{};
    bool asksForGameDir = false;
    std::size_t gameDirLength = 0;
    // A switch to the unpure set afterwards: its message (empty for none), the state file after
    // it (nullptr when the hostile state file stays as it was), the scripts it replaced.
    std::string_view switchMessage{};
    const char* stateFileAfter = nullptr;
    std::array<bool, 3> scriptsReplaced{};  // base game, RTR, SW
};

std::string FlagsOf(const SwitchState& state) {
    return "[" + state.ModeFlag + "|" + state.RtrFlag + "|" + state.SwFlag + "]";
}

// What start-up and the switch came to, as text that a child process can hand back.
std::string Describe(int errorNumber, const std::optional<StartupFailure>& failure,
                     const SwitchState& state, bool asks, std::size_t gameDirLength,
                     const SwitchResult& switchResult) {
    std::ostringstream out;
    out << "start-up error " << errorNumber;
    if (failure) {
        out << (failure->endsProgram ? ", ends the program" : ", goes on") << ", \""
            << failure->message << "\"";
    }
    out << "\nstate " << FlagsOf(state) << (asks ? ", asks for the game folder" : "")
        << ", game folder of " << gameDirLength << " bytes\nswitch: \""
        << switchResult.message.value_or("") << "\"" << (switchResult.switched ? ", switched" : "")
        << "\n";
    return out.str();
}

std::string Expected(const HostileCase& c) {
    std::optional<StartupFailure> failure;
    if (c.errorNumber != 0) {
        failure = StartupFailure{std::string(messages::kPleaseReportTo) + "support", false};
    }
    SwitchResult result;
    if (!c.switchMessage.empty()) {
        result.message = std::string(c.switchMessage);
    }
    result.switched = c.switchMessage.empty();
    return Describe(c.errorNumber, failure, c.state, c.asksForGameDir, c.gameDirLength, result);
}

// Start-up, then a switch to the unpure set, as the program does them; the description of what
// they came to, and the growth of peak memory in KiB on its last line.
std::string StartAndSwitch(test_support::ModsFolder& mods) {
#ifndef _WIN32
    const long before = files::test_support::peakMemoryKiB();
#endif
    Switcher switcher(mods.files, "support");
    int errorNumber = 0;
    bool asks = false;
    std::optional<StartupFailure> failure;
    try {
        asks = switcher.readStartupFiles();
    } catch (const files::RuntimeError& error) {
        errorNumber = error.number();
        failure = switcher.startupFailureFor(error);
    }
    const SwitchState state = switcher.state();
    const SwitchResult result = switcher.switchToUnpure();
    std::string description =
        Describe(errorNumber, failure, state, asks, switcher.gameDir().size(), result);
#ifndef _WIN32
    description += std::to_string(files::test_support::peakMemoryKiB() - before);
#else
    description += "0";
#endif
    return description;
}

const char* PathOf(Which file) {
    switch (file) {
        case Which::StateFile:
            return "cons/stat.inf";
        case Which::SettingsFile:
            return "cons/settings.ini";
        case Which::Journal:
            return "cons/switch.jnl";
    }
    return "";
}

class HostileFiles : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFiles, NeitherHangNorAbortAndTakeTheirErrorPath) {
    const HostileCase& c = GetParam();
    test_support::ModsFolder mods;
    const fs::path file = mods.folder.path() / PathOf(c.file);
    if (!c.make(file)) {
        GTEST_SKIP() << "cannot make this file here (device nodes need root)";
    }
    const fs::file_type madeType = fs::symlink_status(file).type();

#ifndef _WIN32
    const std::optional<std::string> outcome =
        files::test_support::resultOfChild([&] { return StartAndSwitch(mods); }, kHangSeconds);
    ASSERT_TRUE(outcome.has_value()) << "start-up or the switch hung, aborted or crashed";
#else
    const std::optional<std::string> outcome = StartAndSwitch(mods);
#endif
    const std::size_t lastLine = outcome->rfind('\n') + 1;
    EXPECT_EQ(outcome->substr(0, lastLine), Expected(c));
    EXPECT_LT(std::stol(outcome->substr(lastLine)), kMemoryBoundKiB) << "KiB more at the peak";

    struct Script {
        std::string content;
        bool replaced;
        const char* unpure;
        const char* original;
    };
    for (const Script& script :
         {Script{mods.base(), c.scriptsReplaced[0], "unbf.con", "purebf.con"},
          Script{mods.rtr(), c.scriptsReplaced[1], "unx1.con", "purex1.con"},
          Script{mods.sw(), c.scriptsReplaced[2], "unx2.con", "purex2.con"}}) {
        EXPECT_EQ(script.content, script.replaced ? script.unpure : script.original);
    }
    if (c.stateFileAfter != nullptr) {
        EXPECT_EQ(mods.stateFile(), c.stateFileAfter);
    } else {
        EXPECT_EQ(fs::symlink_status(file).type(), madeType) << "the player's file was replaced";
    }
    for (const char* folder : {"cons", "bf1942", "xpack1", "xpack2"}) {
        EXPECT_EQ(mods.folder.hiddenEntries(folder), "") << "left-over files in " << folder;
    }
}

bool MakeFolder(const fs::path& file) {
    fs::remove(file);
    return fs::create_directory(file);
}

#ifndef _WIN32
// A row name made at run time, kept for as long as the test program runs.
const char* Named(std::string name) {
    static std::vector<std::unique_ptr<std::string>> names;
    names.push_back(std::make_unique<std::string>(std::move(name)));
    return names.back()->c_str();
}

std::function<bool(const fs::path&)> Special(files::test_support::SpecialFile kind) {
    return
        [kind](const fs::path& file) { return files::test_support::makeSpecialFile(file, kind); };
}

std::function<bool(const fs::path&)> Large(std::size_t size, char fill, const std::string& tail) {
    return [=](const fs::path& file) {
        files::test_support::makeLargeFile(file, size, fill, tail);
        return true;
    };
}
#endif

std::function<bool(const fs::path&)> Small(std::string content) {
    return [content = std::move(content)](const fs::path& file) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        return true;
    };
}

using Make = std::function<bool(const fs::path&)>;

// A state file that cannot be read: start-up fails with the general message, a switch with
// "opps", and the file stays as it is.
HostileCase UnreadableStateFile(const char* name, Make make) {
    HostileCase row{.name = name, .file = Which::StateFile, .make = std::move(make)};
    row.errorNumber = error_number::PathFileAccess;
    row.switchMessage = messages::kSwitchFailed;
    return row;
}

// A state file read to its end: start-up takes `line`, its last valid line, and the switch
// replaces the base game's script, the ticked expansions' scripts and the state file.
HostileCase ReadableStateFile(const char* name, Make make, const SwitchState& line,
                              const char* stateFileAfter) {
    HostileCase row{.name = name, .file = Which::StateFile, .make = std::move(make)};
    row.state = line;
    row.asksForGameDir = true;  // the settings file holds an empty line
    row.stateFileAfter = stateFileAfter;
    row.scriptsReplaced = {true, line.RtrFlag == "1", line.SwFlag == "1"};
    return row;
}

// A settings file that cannot be read: start-up fails with the general message before it takes
// the state; a switch, which does not read the file, works.
HostileCase UnreadableSettingsFile(const char* name, Make make) {
    HostileCase row{.name = name, .file = Which::SettingsFile, .make = std::move(make)};
    row.errorNumber = error_number::PathFileAccess;
    row.stateFileAfter = "100\r\n";
    row.scriptsReplaced = {true, false, false};
    return row;
}

// A settings file whose first line is read: an empty one asks for the game folder, any other
// (of `gameDirLength` bytes) is the game folder.
HostileCase ReadableSettingsFile(const char* name, Make make, std::size_t gameDirLength) {
    HostileCase row{.name = name, .file = Which::SettingsFile, .make = std::move(make)};
    row.state = State("0", "0", "0");
    row.asksForGameDir = gameDirLength == 0;
    row.gameDirLength = gameDirLength;
    row.stateFileAfter = "100\r\n";
    row.scriptsReplaced = {true, false, false};
    return row;
}

#ifndef _WIN32
// A journal of an unfinished switch that is no journal: start-up finds nothing to finish or
// undo and goes on, and a switch works.
HostileCase UnreadableJournal(const char* name, Make make) {
    HostileCase row = ReadableSettingsFile(name, std::move(make), 0);
    row.file = Which::Journal;
    return row;
}

#endif

std::vector<HostileCase> Rows() {
    using namespace std::string_literals;
    std::vector<HostileCase> rows = {
        UnreadableStateFile("StateFileFolder", MakeFolder),
        UnreadableSettingsFile("SettingsFileFolder", MakeFolder),
        ReadableStateFile("StateFileNulBytes", Small("\0\0\0\r\n01\0\r\n001"s),
                          State("0", "0", "1"), "101\r\n"),
        ReadableSettingsFile("SettingsFileNulBytes", Small("C:\\B\0F\r\nmore"s), 6),
        ReadableSettingsFile("SettingsFileLongestFirstLine",
                             Small(std::string(game_files::kMaxSettingsLine, 'C') + "\r\n"),
                             game_files::kMaxSettingsLine),
        UnreadableSettingsFile("SettingsFileFirstLineOneByteTooLong",
                               Small(std::string(game_files::kMaxSettingsLine + 1, 'C') + "\r\n")),
    };
#ifndef _WIN32
    using files::test_support::SpecialFile;
    for (const SpecialFile kind : {SpecialFile::Fifo, SpecialFile::NullDevice,
                                   SpecialFile::SymlinkToDevZero, SpecialFile::Socket}) {
        const std::string name = files::test_support::nameOf(kind);
        rows.push_back(UnreadableStateFile(Named("StateFile" + name), Special(kind)));
        rows.push_back(UnreadableSettingsFile(Named("SettingsFile" + name), Special(kind)));
    }
    rows.push_back(ReadableStateFile("StateFile2GiBSparseThenAValidLine",
                                     Large(kTwoGiB, '\0', "\r\n011\r\n"), State("0", "1", "1"),
                                     "111\r\n"));
    rows.push_back(ReadableStateFile("StateFile64MiBOfBareCrThenAValidLine",
                                     Large(64 * kMiB, '\r', "000"), State("0", "0", "0"),
                                     "100\r\n"));
    rows.push_back(ReadableStateFile("StateFile500MBFirstLineThenAValidLine",
                                     Large(500'000'000, '\0', "\r\n010"), State("0", "1", "0"),
                                     "110\r\n"));
    rows.push_back(UnreadableSettingsFile("SettingsFile2GiBSparse", Large(kTwoGiB, '\0', "")));
    rows.push_back(UnreadableSettingsFile("SettingsFile500MBFirstLine",
                                          Large(500'000'000, '\0', "\r\nC:\\BF\r\n")));
    rows.push_back(
        ReadableSettingsFile("SettingsFile64MiBOfBareCr", Large(64 * kMiB, '\r', ""), 0));
    rows.push_back(UnreadableJournal("JournalFifo", Special(SpecialFile::Fifo)));
    rows.push_back(
        UnreadableJournal("JournalLinkToDevZero", Special(SpecialFile::SymlinkToDevZero)));
    rows.push_back(UnreadableJournal("Journal2GiBSparse", Large(kTwoGiB, '\0', "")));
#endif
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFiles, ::testing::ValuesIn(Rows()),
                         files::test_support::CaseName());

}  // namespace
}  // namespace switcher
