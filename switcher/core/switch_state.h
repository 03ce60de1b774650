#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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
void decodeStateLines(SwitchState& state, const std::vector<std::string>& lines);

// Decodes the state file as it is read, piece by piece, in constant memory: of all its lines
// only the last valid one is kept, and of the line being read no more than its first three
// characters and whether it is longer. After any pieces it gives what decodeStateLines() makes
// of splitLines() of their concatenation: a line ends at CR LF or at a lone CR, a lone LF is
// part of the line, and a last line without an ending counts.
class StateFileDecoder final {
  public:
    // Takes the next piece of the file's content.
    void feed(std::string_view piece);
    // Sets all three flags from the last valid line of the content so far, as if it ended
    // here; a content without one leaves them as they are.
    void applyTo(SwitchState& state) const;

  private:
    static constexpr std::size_t kLineLength = 3;

    void endLine();
    bool lineIsValid() const;

    std::array<char, kLineLength> m_line{};
    std::size_t m_length = 0;  // of the line being read, counted only to kLineLength + 1
    bool m_afterCr = false;    // the last byte was a CR, so an LF now belongs to its ending
    std::optional<std::array<char, kLineLength>> m_lastValid;
};

// The state line as written: ModeFlag + RtrFlag + SwFlag, where an empty flag adds nothing.
std::string encodeStateLine(const SwitchState& state);

// The two script sets, and the two views of the main window that name them.
enum class ScriptSet { Pure, Unpure };

// The view that shows a mode: the unpure view for "1", the pure view otherwise.
ScriptSet viewForMode(const std::string& modeFlag);
// Whether a mode names an installed set ("0" or "1"); an empty one names none.
bool modeIsKnown(const std::string& modeFlag);

}  // namespace switcher
