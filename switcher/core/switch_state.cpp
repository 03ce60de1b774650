/*
 * Turns the state file's text into three one-character flags and back. StateFileDecoder carries a
 * line's prefix, its capped length and a pending CR from one feed() to the next, so a piece may
 * end anywhere in a line. applyTo() then prefers the unfinished line if valid, else the last
 * finished valid one.
 */
#include "switcher/core/switch_state.h"

#include <algorithm>

namespace switcher {
namespace {

bool IsValidStateLine(const std::string& line) {
    if (line.size() != 3) {
        return false;
    }
    return std::ranges::all_of(line, [](char c) { return c == '0' || c == '1'; });
}

}  // namespace

void decodeStateLines(SwitchState& state, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (IsValidStateLine(line)) {
            state.ModeFlag = line.substr(0, 1);
            state.RtrFlag = line.substr(1, 1);
            state.SwFlag = line.substr(2, 1);
        }
    }
}

void StateFileDecoder::feed(std::string_view piece) {
    while (!piece.empty()) {
        if (m_afterCr && piece.front() == '\n') {
            piece.remove_prefix(1);
        }
        m_afterCr = false;
        if (m_length == 0) {
            // A run of bare CRs is a run of empty lines, none of them valid.
            const std::size_t run = std::min(piece.find_first_not_of('\r'), piece.size());
            if (run > 0) {
                piece.remove_prefix(run);
                m_afterCr = true;
                continue;
            }
        }
        const std::size_t ending = piece.find('\r');
        const std::string_view part = piece.substr(0, ending);
        if (m_length < kLineLength) {
            const std::size_t taken = std::min(part.size(), kLineLength - m_length);
            std::copy_n(part.begin(), taken,
                        m_line.begin() + static_cast<std::ptrdiff_t>(m_length));
        }
        // Stopping at 4 is enough to mark a line too long: "0110" stores 011 but is not valid.
        m_length = std::min(m_length + part.size(), kLineLength + 1);
        if (ending == std::string_view::npos) {
            return;
        }
        endLine();
        m_afterCr = true;
        piece.remove_prefix(ending + 1);
    }
}

void StateFileDecoder::applyTo(SwitchState& state) const {
    // After "011\r10" the open line has length 2, so 011 applies; one more "0" makes it 100.
    const std::optional<std::array<char, kLineLength>> last =
        lineIsValid() ? std::optional(m_line) : m_lastValid;
    if (last) {
        state.ModeFlag.assign(1, (*last)[0]);
        state.RtrFlag.assign(1, (*last)[1]);
        state.SwFlag.assign(1, (*last)[2]);
    }
}

void StateFileDecoder::endLine() {
    if (lineIsValid()) {
        m_lastValid = m_line;
    }
    m_length = 0;
}

bool StateFileDecoder::lineIsValid() const {
    // The length must be tested too, as m_line keeps characters of earlier lines beyond m_length.
    return m_length == kLineLength &&
           std::ranges::all_of(m_line, [](char c) { return c == '0' || c == '1'; });
}

std::string encodeStateLine(const SwitchState& state) {
    // An empty flag makes the line shorter than three characters, so decoding skips it.
    return state.ModeFlag + state.RtrFlag + state.SwFlag;
}

ScriptSet viewForMode(const std::string& modeFlag) {
    return modeFlag == "1" ? ScriptSet::Unpure : ScriptSet::Pure;
}

bool modeIsKnown(const std::string& modeFlag) {
    return modeFlag == "0" || modeFlag == "1";
}

}  // namespace switcher
