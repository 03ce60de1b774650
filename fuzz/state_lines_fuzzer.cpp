// Fuzzes the reading of the state file cons\stat.inf: any bytes as the file's content are split
// into lines with the CR LF rules and decoded into a SwitchState, and also decoded as the
// switcher reads the file, piece by piece in one pass (StateFileDecoder), with the content cut
// into pieces in several ways. Each property below must hold for every content; a violation
// stops the program with a trap, which libFuzzer reports with the input that caused it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/text_file.h"
#include "switcher/core/switch_state.h"

namespace {

using switcher::SwitchState;
using Lines = std::vector<std::string>;

void require(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// The only eight lines that name a state, written out rather than derived.
constexpr std::array<std::string_view, 8> kValidLines = {"000", "001", "010", "011",
                                                         "100", "101", "110", "111"};

bool isValidLine(std::string_view line) {
    return std::find(kValidLines.begin(), kValidLines.end(), line) != kValidLines.end();
}

bool isFlag(const std::string& flag) {
    return flag.empty() || flag == "0" || flag == "1";
}

SwitchState stateOfLine(std::string_view line) {
    return SwitchState{std::string(1, line[0]), std::string(1, line[1]), std::string(1, line[2])};
}

// The lines, put back end to end with the endings they were split at, give the content again:
// each line is followed by CR LF or a lone CR, except a last line that runs to the end.
void checkSplit(std::string_view content, const Lines& lines) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        require(line.find('\r') == std::string::npos);
        require(content.substr(at, line.size()) == line);
        at += line.size();
        if (at == content.size()) {
            require(i + 1 == lines.size() && !line.empty());
            break;
        }
        require(content[at] == '\r');
        at += (at + 1 < content.size() && content[at + 1] == '\n') ? 2 : 1;
    }
    require(at == content.size());
    require(content.empty() == lines.empty());

    // Writing the lines (each with CR LF) and reading them back gives the same lines.
    const std::string written = files::joinLines(lines);
    require(files::splitLines(written) == lines);
}

// The state that StateFileDecoder gives for `content` cut into pieces of the lengths that
// `nextLength()` returns, starting from `state`.
template <typename NextLength>
SwitchState decodeInPieces(std::string_view content, SwitchState state, NextLength nextLength) {
    switcher::StateFileDecoder decoder;
    while (!content.empty()) {
        const std::size_t length = std::min(nextLength(), content.size());
        decoder.feed(content.substr(0, length));
        content.remove_prefix(length);
    }
    decoder.applyTo(state);
    return state;
}

// The streaming decoder agrees with the lines of the whole content, however it is cut: into
// pieces of one, two or three bytes, into one piece, and into pieces whose lengths the content's
// own bytes choose (so that the fuzzer steers the cuts).
void checkPieces(std::string_view content, const SwitchState& start, const SwitchState& expected) {
    for (const std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        require(decodeInPieces(content, start, [=] { return length; }) == expected);
    }
    require(decodeInPieces(content, start, [&] { return content.size(); }) == expected);
    std::size_t at = 0;
    require(decodeInPieces(content, start, [&] {
                const auto byte = static_cast<unsigned char>(content[at++ % content.size()]);
                return std::size_t{1} + byte % 16;
            }) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): libFuzzer hands over bytes
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const Lines lines = files::splitLines(content);
    checkSplit(content, lines);

    std::optional<std::string_view> lastValid;
    for (const std::string& line : lines) {
        if (isValidLine(line)) {
            lastValid = line;
        }
    }

    // At start-up the state is empty; the last valid line wins, or it stays empty.
    SwitchState state;
    switcher::decodeStateLines(state, lines);
    require(isFlag(state.ModeFlag) && isFlag(state.RtrFlag) && isFlag(state.SwFlag));
    require(state == (lastValid ? stateOfLine(*lastValid) : SwitchState{}));

    // A state already in memory is kept when the file names none.
    const SwitchState inMemory{"1", "0", "1"};
    SwitchState reread = inMemory;
    switcher::decodeStateLines(reread, lines);
    require(reread == (lastValid ? state : inMemory));

    // Read in one pass, piece by piece, the file gives the same state in both cases.
    checkPieces(content, SwitchState{}, state);
    checkPieces(content, inMemory, reread);

    // The state line written for the state is a valid line (or nothing for the empty state),
    // and the file written with it reads back as the same state.
    const std::string encoded = switcher::encodeStateLine(state);
    require(lastValid ? encoded == *lastValid : encoded.empty());
    SwitchState roundTrip;
    switcher::decodeStateLines(roundTrip, files::splitLines(files::joinLines({encoded})));
    require(roundTrip == state);

    // The view follows the mode: unpure for "1" only.
    require((switcher::viewForMode(state.ModeFlag) == switcher::ScriptSet::Unpure) ==
            (state.ModeFlag == "1"));
    return 0;
}
