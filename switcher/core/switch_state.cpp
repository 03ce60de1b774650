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

void DecodeStateLines(SwitchState& state, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (IsValidStateLine(line)) {
            state.ModeFlag = line.substr(0, 1);
            state.RtrFlag = line.substr(1, 1);
            state.SwFlag = line.substr(2, 1);
        }
    }
}

std::string EncodeStateLine(const SwitchState& state) {
    return state.ModeFlag + state.RtrFlag + state.SwFlag;
}

ScriptSet ViewForMode(const std::string& modeFlag) {
    return modeFlag == "1" ? ScriptSet::Unpure : ScriptSet::Pure;
}

}  // namespace switcher
