#pragma once

#include <gtest/gtest.h>

#include "files/testing/temp_folder.h"

namespace files::test_support {

// A game's Mods folder as a switch to the unpure set finds it, in a temporary working folder:
// the unpure base and RTR scripts in cons, the state file naming the pure set with RTR ticked,
// the pure base script installed and an xpack1 folder without a script yet. A fixture for the
// file layer's tests, with the file system `Files` they go through.
template <typename Files>
class SwitchFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.writeFile("cons/unbf.con", "unpure base");
        folder.writeFile("cons/unx1.con", "unpure rtr");
        folder.writeFile("cons/stat.inf", "010\r\n");
        folder.writeFile("bf1942/init.con", "pure base");
        folder.makeFolder("xpack1");
    }

    // The folder as SetUp() left it, with no staged or kept file beside any target.
    void expectUntouched() {
        EXPECT_EQ(folder.readFile("bf1942/init.con"), "pure base");
        EXPECT_EQ(folder.readFile("xpack1/init.con"), "<missing>");
        EXPECT_EQ(folder.readFile("cons/stat.inf"), "010\r\n");
        expectNoLeftovers();
    }

    void expectNoLeftovers() {
        EXPECT_EQ(folder.hiddenEntries("bf1942"), "");
        EXPECT_EQ(folder.hiddenEntries("xpack1"), "");
        EXPECT_EQ(folder.hiddenEntries("cons"), "");
    }

    TempWorkingFolder folder;
    Files files;
};

}  // namespace files::test_support
