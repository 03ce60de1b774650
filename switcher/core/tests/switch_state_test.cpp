/*
 * Checks how the three flags of a SwitchState are read from and written to the state file. A line
 * counts when it is exactly three digits of 0 or 1, the last such line wins, and without one the
 * state in memory stays as it was. decodeStateLines() works on lines already split,
 * StateFileDecoder on raw pieces of the file, and both must agree on the same content. The last
 * tests take the same rules through a Switcher and a real file.
 */
#include "switcher/core/switch_state.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "files/testing/case_name.h"
#include "files/testing/error_number_of.h"
#include "files/text_file.h"
#include "switcher/core/testing/mods_folder.h"

namespace switcher {
namespace {

using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL

using test_support::State;
using Lines = std::vector<std::string>;

// The state before matters because decoding changes it in place, and has to leave it alone when no
// line is valid.
struct DecodeCase {
    const char* name;
    SwitchState before;
    Lines lines;
    SwitchState after;
};

class StateLines : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(StateLines, LastValidLineWins) {
    SwitchState state = GetParam().before;
    decodeStateLines(state, GetParam().lines);
    EXPECT_EQ(state, GetParam().after);
}

// NoValidLineKeepsMemory holds near misses: a space before or after, two or four digits, a line
// feed inside. The explicit length of 3 keeps the NUL in the last one, so it has the right length
// and still fails as it is not all digits.
INSTANTIATE_TEST_SUITE_P(
    Files, StateLines,
    ::testing::Values(
        DecodeCase{"EachValidLine111", {}, {"111"}, State("1", "1", "1")},
        DecodeCase{"EachValidLine010", {}, {"010"}, State("0", "1", "0")},
        DecodeCase{"EachValidLine101", {}, {"101"}, State("1", "0", "1")},
        DecodeCase{"EachValidLine000", {}, {"000"}, State("0", "0", "0")},
        DecodeCase{"InvalidLinesSkipped", {}, {"011", "1", "100"}, State("1", "0", "0")},
        DecodeCase{"EmptyFileAtStartUp", {}, {}, State("", "", "")},
        DecodeCase{"NoValidLineKeepsMemory",
                   State("1", "0", "1"),
                   {"011 ", "01", "0110", "abc", " 011", "0\n11", std::string("01\0", 3)},
                   State("1", "0", "1")},
        DecodeCase{
            "ValidAfterJunk", State("1", "1", "1"), {"\xff\xfe", "", "001"}, State("0", "0", "1")}),
    files::test_support::CaseName());

struct StreamCase {
    const char* name;
    std::string content;
    SwitchState after;  // from the state "101" in memory
};

class StateFileInPieces : public ::testing::TestWithParam<StreamCase> {};

// The decoder gives what decodeStateLines() makes of the file's lines, however the content is
// cut into pieces.
TEST_P(StateFileInPieces, AgreesWithTheLinesOfTheWholeFile) {
    // The whole-file result is checked against the row first, so that a wrong row is not mistaken
    // for a fault of the decoder.
    const std::string& content = GetParam().content;
    SwitchState whole = State("1", "0", "1");
    decodeStateLines(whole, files::splitLines(content));
    EXPECT_EQ(whole, GetParam().after);
    // Small sizes cut inside a code and between CR and LF; the last size hands over everything in
    // one piece.
    for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4},
                                   std::size_t{7}, content.size() + 1}) {
        StateFileDecoder decoder;
        // For empty content feed() is not called at all, and applyTo() must still work. substr()
        // shortens the last piece to what is left.
        for (std::size_t at = 0; at < content.size(); at += size) {
            decoder.feed(std::string_view(content).substr(at, size));
        }
        SwitchState state = State("1", "0", "1");
        // A last line without an ending counts as well: "junk\r\n110" gives 110, though nothing
        // after the digits has closed the line.
        decoder.applyTo(state);
        EXPECT_EQ(state, GetParam().after) << "pieces of " << size;
    }
}

using namespace std::string_literals;

// In "000\r\n111" pieces of 4 end right after the CR. The decoder has to remember that CR and drop
// the LF that opens the next piece, or the line would be "\n111", four bytes and invalid, and 000
// would win over 111. In "000\r\n\n111" the second LF does belong to the next line, so 000 stands.
// The long lines check that neither the first nor the last three digits of a longer line are taken
// for a code.
INSTANTIATE_TEST_SUITE_P(
    Contents, StateFileInPieces,
    ::testing::Values(
        StreamCase{"Empty", "", State("1", "0", "1")},
        StreamCase{"OneLine", "011\r\n", State("0", "1", "1")},
        StreamCase{"LastValidLineWins", "011\r\n1\r\n100\r\n", State("1", "0", "0")},
        StreamCase{"LastLineWithoutEnding", "junk\r\n110", State("1", "1", "0")},
        StreamCase{"CrLfCutBetweenItsBytes", "000\r\n111", State("1", "1", "1")},
        StreamCase{"LoneCrEndsALine", "011\r100\r", State("1", "0", "0")},
        StreamCase{"LoneLfDoesNotEndALine", "000\n111\r\n", State("1", "0", "1")},
        StreamCase{"LfAfterCrLfStartsTheNextLine", "000\r\n\n111", State("0", "0", "0")},
        StreamCase{"CrBeforeCrLf", "111\r\r\n000\r\n", State("0", "0", "0")},
        StreamCase{"RunOfBareCrsThenLf", "010" + std::string(1000, '\r') + "\n001",
                   State("0", "0", "1")},
        StreamCase{"FourDigitsAndTwo", "0110\r\n01\r\n", State("1", "0", "1")},
        StreamCase{"LongLineOfDigits", std::string(100'000, '1') + "\r\n", State("1", "0", "1")},
        StreamCase{"LongLineEndingInAValidCode", std::string(10'000, 'x') + "000\r\n",
                   State("1", "0", "1")},
        StreamCase{"ValidAfterALongLine", std::string(10'000, '0') + "\r010", State("0", "1", "0")},
        StreamCase{"NulBytes", "01\0\r\n\0\0\0\r\n011\0"s, State("1", "0", "1")},
        StreamCase{"BinaryAroundAValidLine", "\xff\xfe\r\n\r\n001\r\x01"s, State("0", "0", "1")}),
    files::test_support::CaseName());

// The flags are simply joined, so an unknown one leaves a shorter line: "1" for the second state,
// which the decoder would skip as invalid.
TEST(StateLine, EmptyFlagsAddNothing) {
    EXPECT_EQ(encodeStateLine(State("0", "1", "1")), "011");
    EXPECT_EQ(encodeStateLine(State("", "1", "")), "1");
    EXPECT_EQ(encodeStateLine(State("", "", "")), "");
}

// An unknown mode is shown as Pure, so the view cannot tell it from an installed pure set;
// modeIsKnown() is there for that.
TEST(StateLine, viewForMode) {
    EXPECT_EQ(viewForMode("1"), ScriptSet::Unpure);
    EXPECT_EQ(viewForMode("0"), ScriptSet::Pure);
    EXPECT_EQ(viewForMode(""), ScriptSet::Pure);
    EXPECT_TRUE(modeIsKnown("0"));
    EXPECT_TRUE(modeIsKnown("1"));
    EXPECT_FALSE(modeIsKnown(""));
}

TEST(StateFile, WritingLeavesExactlyOneLine) {
    test_support::ModsFolder mods("011\r\n100\r\njunk\r\n");
    Switcher switcher(mods.files, "support");
    switcher.readSwitchState();
    EXPECT_EQ(switcher.state(), State("1", "0", "0"));
    switcher.writeSwitchState();
    EXPECT_EQ(mods.stateFile(), "100\r\n");
}

// The same missing file has two numbers, depending on whether its folder is still there.
TEST(StateFile, ReadingAMissingFileFailsWithItsNumber) {
    test_support::ModsFolder mods;
    std::filesystem::remove(mods.folder.path() / "cons/stat.inf");
    Switcher switcher(mods.files, "support");
    EXPECT_EQ(files::test_support::errorNumberOf([&] { switcher.readSwitchState(); }),
              files::error_number::FileNotFound);
    std::filesystem::remove_all(mods.folder.path() / "cons");
    EXPECT_EQ(files::test_support::errorNumberOf([&] { switcher.readSwitchState(); }),
              files::error_number::PathNotFound);
}

}  // namespace
}  // namespace switcher
