/*
 * Tests ShellTrayIcon against a fake notification area, so that no real icon is shown. The fake
 * keeps a byte copy of each record it is given and can be told to refuse adds or changes; the
 * tests then read the calls back in order. They follow the icon through add, tip change, renewed
 * add and removal, and check when the handle of the area's process is held. The remaining tests
 * feed in window messages and count the requests that reach the listener.
 */
#include "switcher/win32/shell_tray_icon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "files/testing/case_name.h"

namespace switcher::win32 {
namespace {

using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL

// Stands in for the shell: records each call with the record's bytes as they were then.
class FakeNotificationArea final : public NotificationArea {
  public:
    // The bytes are a copy because the icon goes on changing its record: a kept reference would
    // show the last tip in every call.
    struct Call {
        DWORD message;
        std::array<std::uint8_t, NOTIFYICONDATAA_V1_SIZE> bytes;  // what the shell reads
    };

    bool isAvailable() const override { return true; }
    bool Shell_NotifyIconA(DWORD message, const NOTIFYICONDATAA& record) override {
        Call call{message, {}};
        std::memcpy(call.bytes.data(), &record, call.bytes.size());
        calls.push_back(call);
        // A refused call has been recorded by now, so calls lists the attempts and not just the
        // successes. NIM_DELETE is never refused.
        return !((refusesIcons && message == NIM_ADD) || (refusesChanges && message == NIM_MODIFY));
    }
    bool SetForegroundWindow(HWND window) override {
        foreground.push_back(window);
        return true;
    }
    // An event stands in for the process: a handle of its own to close.
    HANDLE openAreaProcess() override {
        ++processesOpened;
        // Made unsignalled, as the handle of a process is while that process still runs.
        return CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }

    bool refusesIcons = false;
    bool refusesChanges = false;  // as one that no longer holds the icon
    int processesOpened = 0;
    std::vector<Call> calls;
    std::vector<HWND> foreground;
};

// The tip starts at byte 24, after six four-byte fields, and ends at its first zero; the padding
// behind it is dropped.
std::string Tip(const FakeNotificationArea::Call& call) {
    std::string tip(call.bytes.begin() + 24, call.bytes.end());
    return tip.substr(0, tip.find('\0'));
}

// Reads the four-byte field number index, low byte first. For field 4 the bytes 00 02 00 00 are
// taken from the last to the first and give 0x200, which is 512.
std::uint32_t Field(const FakeNotificationArea::Call& call, std::size_t index) {
    std::uint32_t value = 0;
    // The test comes before the decrement, so the body sees 3, 2, 1, 0 and the unsigned counter
    // ends the loop without being used after it wraps.
    for (std::size_t i = 4; i-- > 0;) {
        value = (value << 8) | call.bytes.at(index * 4 + i);
    }
    return value;
}

class CountingRequests final : public switcher::TrayRequests {
  public:
    void restoreAsked() override { ++restores; }
    void menuAsked() override { ++menus; }
    int restores = 0;
    int menus = 0;
};

// NOLINTBEGIN(performance-no-int-to-ptr): handles the fake shell only compares
const HWND kWindow = reinterpret_cast<HWND>(0x1234);
const HICON kIcon = reinterpret_cast<HICON>(0x0BAD);
// NOLINTEND(performance-no-int-to-ptr)

std::uint32_t handleNumber(const void* handle) {
    // Cut to 32 bits to match what Field() returns.
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
}

TEST(ShellTrayIcon, AddFillsTheRecordAndLaterCallsChangeOnlyTheTip) {
    FakeNotificationArea area;
    ShellTrayIcon icon(area, kWindow, kIcon);

    EXPECT_TRUE(icon.add("pure"));
    icon.setTooltip("Unpure");
    icon.remove();

    ASSERT_EQ(area.calls.size(), 3u);
    const auto& add = area.calls[0];
    EXPECT_EQ(add.message, NIM_ADD);
    EXPECT_EQ(Field(add, 0), 88u);  // cbSize
    EXPECT_EQ(Field(add, 1), handleNumber(kWindow));
    EXPECT_EQ(Field(add, 2), 1u);    // uID
    EXPECT_EQ(Field(add, 3), 7u);    // NIF_MESSAGE | NIF_ICON | NIF_TIP
    EXPECT_EQ(Field(add, 4), 512u);  // WM_MOUSEMOVE
    EXPECT_EQ(Field(add, 5), handleNumber(kIcon));
    EXPECT_EQ(Tip(add), "pure");
    // Byte 28 is the zero right after the four letters of "pure"; the last byte of the record is
    // padding.
    EXPECT_EQ(add.bytes.at(24 + 4), 0u);
    EXPECT_EQ(add.bytes.back(), std::uint8_t{' '});

    const auto& modify = area.calls[1];
    EXPECT_EQ(modify.message, NIM_MODIFY);
    EXPECT_EQ(Tip(modify), "Unpure");
    // The change repeats all 24 bytes of fields, flags included; only the tip differs.
    EXPECT_TRUE(std::equal(add.bytes.begin(), add.bytes.begin() + 24, modify.bytes.begin()));
    EXPECT_EQ(area.calls[2].message, NIM_DELETE);
    // The removal sends the record just as the last tip change left it.
    EXPECT_EQ(area.calls[2].bytes, modify.bytes);
}

TEST(ShellTrayIcon, ReportsAnIconTheShellRefused) {
    FakeNotificationArea area;
    area.refusesIcons = true;
    ShellTrayIcon icon(area, kWindow, kIcon);
    EXPECT_FALSE(icon.add("pure"));
}

// After TaskbarCreated: the same record again; a notification area that still holds the icon
// refuses the add and takes the change, one that holds no icon and refuses it is told.
TEST(ShellTrayIcon, AddsTheSameIconAgainAndTellsWhenTheAreaHoldsIt) {
    FakeNotificationArea area;
    ShellTrayIcon icon(area, kWindow, kIcon);
    ASSERT_TRUE(icon.add("pure"));
    EXPECT_TRUE(icon.addAgain());
    // With adds refused, addAgain() falls back to NIM_MODIFY; if the area accepts that, it still
    // holds the icon and the answer is true.
    area.refusesIcons = true;
    EXPECT_TRUE(icon.addAgain());
    area.refusesChanges = true;
    EXPECT_FALSE(icon.addAgain());

    ASSERT_EQ(area.calls.size(), 6U);
    // add() and the first addAgain() make one call each, the two refused adds a pair each: 1 + 1 +
    // 2 + 2 = 6.
    const std::vector<DWORD> messages{NIM_ADD, NIM_ADD, NIM_ADD, NIM_MODIFY, NIM_ADD, NIM_MODIFY};
    for (std::size_t i = 0; i < area.calls.size(); ++i) {
        EXPECT_EQ(area.calls[i].message, messages[i]) << "call " << i;
        EXPECT_EQ(area.calls[i].bytes, area.calls[0].bytes) << "call " << i;
    }
}

// The process of the area that holds the icon is known for as long as that area holds it.
TEST(ShellTrayIcon, KnowsTheProcessOfTheAreaThatHoldsTheIcon) {
    FakeNotificationArea area;
    ShellTrayIcon icon(area, kWindow, kIcon);
    area.refusesIcons = true;
    ASSERT_FALSE(icon.add("pure"));
    // A refused add leaves no process to know.
    EXPECT_EQ(icon.areaProcess(), nullptr);
    area.refusesIcons = false;

    ASSERT_TRUE(icon.add("pure"));
    const HANDLE first = icon.areaProcess();
    EXPECT_NE(first, nullptr);
    ASSERT_TRUE(icon.addAgain());  // a new area after TaskbarCreated
    EXPECT_NE(icon.areaProcess(), nullptr);
    // One open for each of the two adds that succeeded; the refused add and the areaProcess()
    // calls opened nothing.
    EXPECT_EQ(area.processesOpened, 2);
    // The handle is given up here, yet the icon can be added again afterwards and gets a new one.
    icon.areaEnded();
    EXPECT_EQ(icon.areaProcess(), nullptr);
    ASSERT_TRUE(icon.addAgain());
    area.refusesIcons = true;
    area.refusesChanges = true;
    // Add and change are both refused, so no area holds the icon and the handle from the previous
    // add must go too.
    ASSERT_FALSE(icon.addAgain());
    EXPECT_EQ(icon.areaProcess(), nullptr);
    area.refusesIcons = false;
    ASSERT_TRUE(icon.add("pure"));
    icon.remove();
    EXPECT_EQ(icon.areaProcess(), nullptr);
}

// One window message and what must come of it: isCallback is the answer of windowMessage(),
// restores and menus are the requests counted.
struct MessageCase {
    const char* name;
    UINT message;
    LPARAM lParam;
    bool isCallback;
    int restores;
    int menus;
};

class ShellTrayMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ShellTrayMessages, LeftReleaseAndDoubleClickRestoreRightReleaseOpensTheMenu) {
    FakeNotificationArea area;
    ShellTrayIcon icon(area, kWindow, kIcon);
    CountingRequests requests;
    icon.listen(requests);

    // The answer says whether the message was the icon's callback, not whether it led to a
    // request: a button press is a callback that asks for nothing.
    EXPECT_EQ(icon.windowMessage(GetParam().message, GetParam().lParam), GetParam().isCallback);

    EXPECT_EQ(requests.restores, GetParam().restores);
    EXPECT_EQ(requests.menus, GetParam().menus);
    // A click only passes a request on; bringing the window to the front is left to a separate
    // call of bringWindowToFront().
    EXPECT_TRUE(area.foreground.empty());
}

// The callback arrives as WM_MOUSEMOVE, the uCallbackMessage of the record, with the real mouse
// message in lParam. The last row carries 514 as well, but under another message, so it must be
// left alone.
INSTANTIATE_TEST_SUITE_P(
    MouseMessages, ShellTrayMessages,
    ::testing::Values(MessageCase{"LeftButtonUp514", WM_MOUSEMOVE, 514, true, 1, 0},
                      MessageCase{"LeftDoubleClick515", WM_MOUSEMOVE, 515, true, 1, 0},
                      MessageCase{"RightButtonUp517", WM_MOUSEMOVE, 517, true, 0, 1},
                      MessageCase{"LeftButtonDown513", WM_MOUSEMOVE, 513, true, 0, 0},
                      MessageCase{"RightButtonDown516", WM_MOUSEMOVE, 516, true, 0, 0},
                      MessageCase{"MiddleButtonUp520", WM_MOUSEMOVE, WM_MBUTTONUP, true, 0, 0},
                      MessageCase{"MouseMove512", WM_MOUSEMOVE, 512, true, 0, 0},
                      MessageCase{"OtherMessage", WM_LBUTTONUP, 514, false, 0, 0}),
    files::test_support::CaseName());

TEST(ShellTrayIcon, BringsTheWindowToTheFrontAndAnswersAWatchOnce) {
    FakeNotificationArea area;
    ShellTrayIcon icon(area, kWindow, kIcon);
    icon.bringWindowToFront();
    EXPECT_EQ(area.foreground, std::vector<HWND>{kWindow});

    int appeared = 0;
    icon.watchForArea([&] { ++appeared; });
    // The first call uses up the watch, so the second finds nothing to tell and the count stays at
    // 1.
    icon.areaAppeared();
    icon.areaAppeared();
    EXPECT_EQ(appeared, 1);
}

}  // namespace
}  // namespace switcher::win32
