#include <gtest/gtest.h>

#include "files/testing/case_name.h"
#include "switcher/core/messages.h"
#include "switcher/core/testing/mods_folder.h"

namespace switcher {
namespace {

using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL

using test_support::ModsFolder;
using test_support::State;
using Operation = files::test_support::FaultyFileSystem::Operation;

enum class Box { Rtr, Sw };

struct FlagCase {
    const char* name;
    const char* stateFile;
    const char* rewrittenTo;  // by another program (a second switcher) after it was read
    Box box;
    bool checked;
    const char* written;
};

class ExpansionFlags : public ::testing::TestWithParam<FlagCase> {};

// The flags are those in memory, the mode the one the state file names when the box changes,
// so that a flag never undoes a switch that another switcher made meanwhile.
TEST_P(ExpansionFlags, AreStoredAtOnceWithTheModeTheStateFileNames) {
    const FlagCase& c = GetParam();
    ModsFolder mods(c.stateFile);
    const std::string base = mods.base();
    const std::string rtr = mods.rtr();
    Switcher switcher(mods.files, "support");
    switcher.readSwitchState();
    mods.folder.writeFile("cons/stat.inf", c.rewrittenTo);

    const auto message =
        c.box == Box::Rtr ? switcher.setRtrFlag(c.checked) : switcher.setSwFlag(c.checked);

    EXPECT_EQ(message, std::nullopt);
    EXPECT_EQ(mods.stateFile(), c.written);
    EXPECT_EQ(mods.base(), base);
    EXPECT_EQ(mods.rtr(), rtr);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ExpansionFlags,
    ::testing::Values(
        FlagCase{"TickRtr", "000\r\n", "000\r\n", Box::Rtr, true, "010\r\n"},
        FlagCase{"ClearSw", "101\r\n", "101\r\n", Box::Sw, false, "100\r\n"},
        FlagCase{"TickSwAgain", "001\r\n", "001\r\n", Box::Sw, true, "001\r\n"},
        FlagCase{"TickRtrAfterASwitchElsewhere", "000\r\n", "100\r\n", Box::Rtr, true, "110\r\n"},
        FlagCase{"OtherFlagsOnDiskAreNotReadBack", "000\r\n", "111\r\n", Box::Sw, false, "100\r\n"},
        FlagCase{"NoValidLineOnDiskKeepsTheModeInMemory", "000\r\n", "junk\r\n", Box::Rtr, true,
                 "010\r\n"},
        FlagCase{"UndeterminedModeWritesShortLine", "", "", Box::Rtr, true, "1\r\n"}),
    files::test_support::CaseName());

TEST(ExpansionFlags, TickedRtrTakesPartInTheNextSwitch) {
    ModsFolder mods("000\r\n");
    Switcher switcher(mods.files, "support");
    switcher.readSwitchState();
    ASSERT_EQ(switcher.setRtrFlag(true), std::nullopt);
    EXPECT_TRUE(switcher.switchToUnpure().switched);
    EXPECT_EQ(mods.base(), "unbf.con");
    EXPECT_EQ(mods.rtr(), "unx1.con");
    EXPECT_EQ(mods.sw(), "purex2.con");
    EXPECT_EQ(mods.stateFile(), "110\r\n");
}

TEST(ExpansionFlags, ClearedSwLeavesItsScriptAlone) {
    ModsFolder mods("101\r\n");
    // Starts with the unpure script in place, so that a switch to pure that wrongly included SW
    // would show as a changed file.
    mods.folder.writeFile("xpack2/init.con", "unx2.con");
    Switcher switcher(mods.files, "support");
    switcher.readSwitchState();
    ASSERT_EQ(switcher.setSwFlag(false), std::nullopt);
    EXPECT_TRUE(switcher.switchToPure().switched);
    EXPECT_EQ(mods.sw(), "unx2.con");
    EXPECT_EQ(mods.stateFile(), "000\r\n");
}

TEST(ExpansionFlags, BothTickedWithUnknownModeWriteShortLines) {
    ModsFolder mods("junk\r\n");
    Switcher switcher(mods.files, "support");
    switcher.readSwitchState();
    ASSERT_EQ(switcher.setRtrFlag(true), std::nullopt);
    EXPECT_EQ(mods.stateFile(), "1\r\n");
    // The line "1" written before names no mode, so the empty mode in memory is used again: "" +
    // "1" + "1" gives "11".
    ASSERT_EQ(switcher.setSwFlag(true), std::nullopt);
    EXPECT_EQ(mods.stateFile(), "11\r\n");
    EXPECT_EQ(switcher.state(), State("", "1", "1"));
}

TEST(ExpansionFlags, FailedWriteIsReportedAndForgotten) {
    ModsFolder mods("000\r\n");
    Switcher switcher(mods.files, "support");
    switcher.readSwitchState();
    mods.files.failOn(Operation::StageBytes, 1, files::error_number::DiskFull);
    const auto message = switcher.setRtrFlag(true);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->rfind(messages::kCannotSaveFlags, 0), 0u) << *message;
    EXPECT_NE(message->find("Disk full"), std::string::npos) << *message;
    EXPECT_EQ(switcher.state(), State("0", "0", "0"));
    EXPECT_EQ(mods.stateFile(), "000\r\n");
}

}  // namespace
}  // namespace switcher
