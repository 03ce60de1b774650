#pragma once

#include <string>
#include <vector>

namespace switcher {

// Which script set is installed and which expansions take part in a switch, as the state file
// cons\stat.inf records them. Each flag is "0", "1" or empty; every test on a flag is an exact
// comparison with "0" or "1", so an empty flag is neither.
struct SwitchState {
    std::string ModeFlag;  // "0": the pure set is installed; "1": the unpure ("Torvane") set
    std::string RtrFlag;   // "1": a switch also rewrites xpack1\init.con (RTR)
    std::string SwFlag;    // "1": a switch also rewrites xpack2\init.con (SW)

    bool operator==(const SwitchState&) const = default;
};

// Sets all three flags from each valid line in turn, so the last valid line wins. A valid line
// is exactly three characters, each "0" or "1"; any other line is skipped and leaves the
// state as it was.
void DecodeStateLines(SwitchState& state, const std::vector<std::string>& lines);

// The state line as written: ModeFlag + RtrFlag + SwFlag, where an empty flag adds nothing.
std::string EncodeStateLine(const SwitchState& state);

// The two script sets, and the two views of the main window that name them.
enum class ScriptSet { Pure, Unpure };

// The view that shows a mode: the unpure view for "1", the pure view otherwise.
ScriptSet ViewForMode(const std::string& modeFlag);

}  // namespace switcher
