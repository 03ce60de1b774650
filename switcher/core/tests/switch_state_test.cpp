#include "switcher/core/switch_state.h"

#include <gtest/gtest.h>

#include "platform/testing/case_name.h"
#include "platform/testing/error_number_of.h"
#include "switcher/core/tests/mods_folder.h"

namespace switcher {
namespace {

using platform::testing::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL

using testing::State;
using Lines = std::vector<std::string>;

struct DecodeCase {
    const char* name;
    SwitchState before;
    Lines lines;
    SwitchState after;
};

class StateLines : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(StateLines, LastValidLineWins) {
    SwitchState state = GetParam().before;
    DecodeStateLines(state, GetParam().lines);
    EXPECT_EQ(state, GetParam().after);
}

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
    platform::testing::CaseName());

TEST(StateLine, EmptyFlagsAddNothing) {
    EXPECT_EQ(EncodeStateLine(State("0", "1", "1")), "011");
    EXPECT_EQ(EncodeStateLine(State("", "1", "")), "1");
    EXPECT_EQ(EncodeStateLine(State("", "", "")), "");
}

TEST(StateLine, ViewForMode) {
    EXPECT_EQ(ViewForMode("1"), ScriptSet::Unpure);
    EXPECT_EQ(ViewForMode("0"), ScriptSet::Pure);
    EXPECT_EQ(ViewForMode(""), ScriptSet::Pure);
}

TEST(StateFile, WritingLeavesExactlyOneLine) {
    testing::ModsFolder mods("011\r\n100\r\njunk\r\n");
    Switcher switcher(mods.files, "support");
    switcher.ReadSwitchState();
    EXPECT_EQ(switcher.state(), State("1", "0", "0"));
    switcher.WriteSwitchState();
    EXPECT_EQ(mods.stateFile(), "100\r\n");
}

TEST(StateFile, ReadingAMissingFileFailsWithItsNumber) {
    testing::ModsFolder mods;
    std::filesystem::remove(mods.folder.path() / "cons/stat.inf");
    Switcher switcher(mods.files, "support");
    EXPECT_EQ(platform::testing::errorNumberOf([&] { switcher.ReadSwitchState(); }),
              platform::error_number::FileNotFound);
    std::filesystem::remove_all(mods.folder.path() / "cons");
    EXPECT_EQ(platform::testing::errorNumberOf([&] { switcher.ReadSwitchState(); }),
              platform::error_number::PathNotFound);
}

}  // namespace
}  // namespace switcher
