/*
 * Tests the state file watcher on a real folder and a real message loop. Each test makes a watcher
 * whose callback counts in m_told; the first two then run the loop until the count is reached or
 * time runs out. The cons folder must exist before the watcher is made, or there is nothing to
 * wait for.
 */
#include "switcher/win32/state_file_watcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/testing/temp_folder.h"
#include "ui/win32/win32_ui.h"

namespace switcher::win32 {
namespace {

namespace fs = std::filesystem;

// Runs the message loop with the watcher until it has told `told` changes or `milliseconds`
// have passed (a thread timer wakes the loop to look).
int runUntilTold(StateFileWatcher& watcher, const int& told, int wanted, UINT milliseconds) {
    // The unsigned difference stays right when the tick count wraps to 0: 5 - 0xFFFFFFFB is 10.
    const DWORD start = GetTickCount();
    // Without a window the system picks the timer's id, and KillTimer needs that returned one.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
    ui::win32::runMessageLoop(
        [&] { return told >= wanted || GetTickCount() - start > milliseconds; }, watcher.waits());
    KillTimer(nullptr, timer);
    return told;
}

class StateFileWatch : public ::testing::Test {
  protected:
    void SetUp() override { m_folder.writeFile("cons/stat.inf", "000\r\n"); }

    fs::path file(const char* relative) const { return m_folder.path() / relative; }

    files::test_support::TempWorkingFolder m_folder;
    int m_told = 0;
};

TEST_F(StateFileWatch, IdleTellsNothing) {
    StateFileWatcher watcher([this] { ++m_told; });
    ASSERT_FALSE(watcher.waits().empty());
    // Nothing is told, so this runs for the full 300 ms.
    EXPECT_EQ(runUntilTold(watcher, m_told, 1, 300), 0);
}

TEST_F(StateFileWatch, AReplacementAndThenAnEditInPlaceAreTold) {
    StateFileWatcher watcher([this] { ++m_told; });
    // The temporary stream closes at the end of the statement, before the file is moved.
    std::ofstream(file("cons/stat.new"), std::ios::binary) << "100\r\n";
    ASSERT_TRUE(MoveFileExW(file("cons/stat.new").c_str(), file("cons/stat.inf").c_str(),
                            MOVEFILE_REPLACE_EXISTING));
    EXPECT_GE(runUntilTold(watcher, m_told, 1, 1000), 1);

    // One replacement may be told more than once, so the edit is counted from here.
    const int before = m_told;
    std::ofstream(file("cons/stat.inf"), std::ios::binary | std::ios::trunc) << "110\r\n";
    EXPECT_GT(runUntilTold(watcher, m_told, before + 1, 1000), before);
}

TEST_F(StateFileWatch, WithoutAConsFolderWatchesNothing) {
    fs::remove_all(file("cons"));
    StateFileWatcher watcher([this] { ++m_told; });
    EXPECT_TRUE(watcher.waits().empty());
}

}  // namespace
}  // namespace switcher::win32
